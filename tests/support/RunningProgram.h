// The whole windowed program in the test's process, under an X server of its own, started
// once before the first test of a program and shut down after the last: it works in a
// folder whose tree.script holds the given text, and message boxes are answered at once.
// Questions are answered from programAnswers (indices, in order; once they run out, the
// last answer, which changes nothing) and recorded in programQuestions.
#pragma once

#include "Process.h"
#include "SceneDir.h"
#include "Xvfb.h"

#include "app/Scene.h"
#include "app3d/Application3D.h"
#include "engine/gl/TextureGL.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <vector>

inline std::vector<int>& programAnswers() {
    static std::vector<int> answers;
    return answers;
}
inline std::vector<std::string>& programQuestions() {
    static std::vector<std::string> questions;
    return questions;
}

class RunningProgram : public ::testing::Environment {
public:
    // beforeStart runs just before the program starts, for replacements of its own.
    RunningProgram(std::string script, std::string screen, std::function<void()> beforeStart = {})
        : script_(std::move(script)), screen_(std::move(screen)),
          beforeStart_(std::move(beforeStart)) {}

    void SetUp() override {
        ASSERT_TRUE(server_.start(screen_.c_str()));
        dir_ = std::make_unique<SceneDir>(script_);
        errorBoxSetSink([](const char*) { return 1; });
        questionBoxSetSink([](const char* text, const char* const*, int count) {
            programQuestions().emplace_back(text);
            if (programAnswers().empty()) return count - 1;
            const int answer = programAnswers().front();
            programAnswers().erase(programAnswers().begin());
            return answer;
        });
        if (beforeStart_) beforeStart_();
        textureInstallOpenGL(&hasTextureCubeMap);
        app3dSetApplication({appInit, appFrame, appShutdown});
        foundationSetClient({app3dInit, app3dFrame, app3dShutdown});
        ASSERT_TRUE(foundationInit());
        mainWindow_ = commandOutput("xdotool search --name '^D_Adarar3E$' | head -n 1");
        ASSERT_FALSE(mainWindow_.empty());
    }
    void TearDown() override {
        foundationShutdown();
        dir_.reset();
        server_.stop();
    }

    // The X id of the main window.
    const std::string& mainWindow() const { return mainWindow_; }

private:
    std::string script_, screen_;
    std::function<void()> beforeStart_;
    Xvfb server_;
    std::unique_ptr<SceneDir> dir_;
    std::string mainWindow_;
};

// Registers the program as the test program's environment.
inline RunningProgram* runProgramForTests(const std::string& script, const std::string& screen,
                                          std::function<void()> beforeStart = {}) {
    return static_cast<RunningProgram*>(::testing::AddGlobalTestEnvironment(
        new RunningProgram(script, screen, std::move(beforeStart))));
}
