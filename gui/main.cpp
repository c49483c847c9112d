// fernwick: the windowed program. It takes no command-line options; main only wires the
// layers together and runs the foundation's loop.
#include "app/Scene.h"
#include "app3d/Application3D.h"
#include "engine/gl/TextureGL.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"
#include "platform/Platform.h"

#include <csignal>
#include <cstdio>

int main() {
    // A save or export past a file-size limit is then a failed write that the writer reports
    // and cleans up after, instead of a signal that ends the program halfway through.
    std::signal(SIGXFSZ, SIG_IGN);
    // Textures load through OpenGL once the window's context exists.
    textureInstallOpenGL(&hasTextureCubeMap);
    app3dSetApplication({appInit, appFrame, appShutdown});
    foundationSetClient({app3dInit, app3dFrame, app3dShutdown});
    const int status = foundationMain();
    // Someone who started the window program on a machine without one learns where to go.
    if (status != 0 && !platOpenDisplay(nullptr, 0))
        std::fputs("fernwick needs a display; fernwick-cli works without one\n", stderr);
    return status;
}
