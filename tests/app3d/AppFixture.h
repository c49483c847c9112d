// The whole windowed program on the null platform: foundation, Application3D layer and the
// modeller's scene, with events injected as records and the counter set by the test.
// Shutdown discards the command registry, so each test keeps a copy and puts it back.
#pragma once

#include "../modeller/Capture.h"
#include "app/Scene.h"
#include "app3d/Application3D.h"
#include "app3d/Camera.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "platform/Keys.h"
#include "platform/null/NullPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string>& appErrorBoxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        nullPlatformReset();
        nullPlatformSetModes({{1024, 768, 24}, {800, 768, 24}});
        quitRequested = 0;
        displayFPS = 0; // the layer's variables live for the whole process
        appErrorBoxes().clear();
        errorBoxSetSink([](const char* text) {
            appErrorBoxes().emplace_back(text);
            return 1;
        });
        registry = *cvarRegistry();
        app3dSetApplication({appInit, appFrame, appShutdown});
        foundationSetClient({app3dInit, app3dFrame, app3dShutdown});
        ASSERT_TRUE(foundationInit());
        capture.take();
    }
    void TearDown() override {
        foundationShutdown();
        foundationSetClient({nullptr, nullptr, nullptr});
        errorBoxSetSink(nullptr);
        delete cvarRegistryExchange(new CvarRegistry(registry));
    }

    // One pass of the main loop with every waiting event handled first.
    void frame() {
        platDispatchEvents();
        foundationFrame();
    }
    void key(int vk, bool down) {
        Event e{down ? EV_KEYDOWN : EV_KEYUP};
        e.key = vk;
        nullPlatformPostEvent(e);
    }
    void tap(int vk) {
        key(vk, true);
        key(vk, false);
    }
    // Types text into the console as key presses, with Shift where the layout needs it and
    // the character each key typed, as the window system reports them.
    void type(const std::string& text) {
        for (char c : text) {
            const int scan = vkKeyScan(c);
            if (scan & VKSCAN_SHIFT) key(VK_SHIFT, true);
            Event e{EV_KEYDOWN};
            e.key = scan & 0xFF;
            e.ch = static_cast<unsigned char>(c);
            e.buttons = scan & VKSCAN_SHIFT ? MK_SHIFT : 0;
            nullPlatformPostEvent(e);
            key(scan & 0xFF, false);
            if (scan & VKSCAN_SHIFT) key(VK_SHIFT, false);
            frame();
        }
    }
    std::string run(const char* line) {
        capture.take();
        conExecute(line);
        return capture.take();
    }

    CvarRegistry registry;
    ConsoleCapture capture;
};
