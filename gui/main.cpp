// fernwick: the windowed program. It takes no command-line options; main only wires the
// layers together and runs the foundation's loop.
#include "app/Scene.h"
#include "app3d/Application3D.h"
#include "engine/gl/TextureGL.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"

int main() {
    // Textures load through OpenGL once the window's context exists.
    textureInstallOpenGL(&hasTextureCubeMap);
    app3dSetApplication({appInit, appFrame, appShutdown});
    foundationSetClient({app3dInit, app3dFrame, app3dShutdown});
    return foundationMain();
}
