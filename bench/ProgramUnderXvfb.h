// The whole windowed program, started for a benchmark under a private Xvfb in a folder of its
// own whose tree.script is the given text, and shut down with this object.
#pragma once

#include "../tests/support/SceneDir.h"
#include "../tests/support/Xvfb.h"
#include "app/Scene.h"
#include "app3d/Application3D.h"
#include "engine/gl/TextureGL.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"

#include <cstdio>
#include <memory>

class ProgramUnderXvfb {
public:
    explicit ProgramUnderXvfb(const char* script) {
        if (!server_.start()) {
            std::printf("Xvfb did not start\n");
            return;
        }
        dir_ = std::make_unique<SceneDir>(script);
        errorBoxSetSink([](const char* text) {
            std::printf("%s\n", text);
            return 1;
        });
        textureInstallOpenGL(&hasTextureCubeMap);
        app3dSetApplication({appInit, appFrame, appShutdown});
        foundationSetClient({app3dInit, app3dFrame, app3dShutdown});
        started_ = foundationInit();
    }
    ~ProgramUnderXvfb() {
        if (server_.display().empty()) return;
        foundationShutdown();
    }
    ProgramUnderXvfb(const ProgramUnderXvfb&) = delete;
    ProgramUnderXvfb& operator=(const ProgramUnderXvfb&) = delete;

    bool started() const { return started_; }

private:
    Xvfb server_;
    std::unique_ptr<SceneDir> dir_;
    bool started_ = false;
};
