#include "foundation/Foundation.h"

#include "foundation/Audio.h"
#include "foundation/CDAudio.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"
#include "foundation/Timer.h"
#include "platform/Platform.h"

#include <new>

Timer* gTimer = nullptr;
KeyboardHandler* gKeyboard = nullptr;
MouseHandler* gMouse = nullptr;
CDAudio* gCDAudio = nullptr;
Audio* gAudio = nullptr;
Display* gDisplay = nullptr;

namespace {

FoundationClient client = {nullptr, nullptr, nullptr};

template <class T> void destroy(T*& object) {
    delete object;
    object = nullptr;
}

// Creates one foundation object; without it, shows the failure.
template <class T> bool create(T*& object, const char* failure) {
    object = new (std::nothrow) T;
    if (!object) errorBox("%s", failure);
    return object != nullptr;
}

} // namespace

void foundationSetClient(const FoundationClient& newClient) {
    client = newClient;
}

bool foundationInit() {
    if (!create(gTimer, "Failed to create timer object")) return false;
    if (!create(gKeyboard, "Failed to create keyboard handler object")) return false;
    if (!create(gMouse, "Failed to create mouse handler object")) return false;
    if (!create(gCDAudio, "Failed to create CD Audio object")) return false;
    // A machine without a drive starts normally; "cdAudio init" can try again later.
    gCDAudio->init();
    gAudio = new (std::nothrow) Audio;
    if (gAudio && !gAudio->init()) destroy(gAudio);
    if (!gAudio) {
        errorBox("Failed to create audio object");
        return false;
    }
    // Published before InitDisplay: the window procedure reads it while the window is made.
    gDisplay = new (std::nothrow) Display;
    if (gDisplay && !gDisplay->InitDisplay()) destroy(gDisplay);
    if (!gDisplay) {
        errorBox("Failed to create display object");
        return false;
    }
    gDisplay->clearBuffers();
    gDisplay->attachKeyboard(gKeyboard);
    gDisplay->attachMouse(gMouse);
    gDisplay->attachCDAudio(gCDAudio);
    if (client.init && !client.init()) {
        errorBox("Foundation level failed to initialize");
        return false;
    }
    return true;
}

void foundationFrame() {
    // The drive's notices (end of play, read failures, discs coming and going) are picked up
    // here rather than from a message queue; this never waits for the drive.
    if (gCDAudio) gCDAudio->poll();
    gMouse->update();
    gKeyboard->update();
    gDisplay->clearBuffers();
    if (client.frame) client.frame();
    gDisplay->swapBuffers();
    gKeyboard->endFrame();
}

void foundationShutdown() {
    if (client.shutdown) client.shutdown();
    destroy(gDisplay);
    destroy(gAudio);
    destroy(gCDAudio);
    destroy(gMouse);
    destroy(gKeyboard);
    destroy(gTimer);
}

void foundationRun() {
    while (!quitRequested) {
        if (platEventsPending())
            platDispatchEvents();
        else
            foundationFrame();
    }
}

int foundationMain() {
    if (!foundationInit()) {
        foundationShutdown();
        return 1;
    }
    foundationRun();
    foundationShutdown();
    // Nothing posts a quit message whose parameter could be returned: a quit is a success.
    return 0;
}
