// The foundation on the real platform, in this process, under the test's own X server:
// input through the X server (xdotool), what reaches the screen, display modes, the
// message box.
#include "../support/XPixels.h"
#include "../support/XServer.h"

#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"
#include "platform/Keys.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects the text of each error box sent to the sink that SetUp installs, so tests can check
// messages without a modal box appearing.
std::vector<std::string> boxes;
std::vector<int> keysSeen; // every queued key of every frame
// recordKeys reads this on each call as the clear colour's red part; FramesReachTheScreen sets it
// to 1 to paint the view red.
float clearRed = 0.0f;

// Installed as the client's middle callback: sets the clear colour, then copies the keys held in
// the keyboard queue.
void recordKeys() {
    glClearColor(clearRed, 0.0f, 0.0f, 1.0f);
    // The walk goes from the read index to the write index and wraps modulo KEY_QUEUE_SIZE, so an
    // empty queue (read equals write) adds nothing.
    for (int i = gKeyboard->queueReadIndex(); i != gKeyboard->queueWriteIndex();
         i = (i + 1) % KEY_QUEUE_SIZE)
        keysSeen.push_back(gKeyboard->queuedKey(i));
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        quitRequested = 0;
        boxes.clear();
        keysSeen.clear();
        clearRed = 0.0f;
        // Installed before foundationInit so that any error box raised during start-up is captured
        // here too.
        errorBoxSetSink([](const char* text) {
            boxes.emplace_back(text);
            return 1;
        });
        foundationSetClient({nullptr, recordKeys, nullptr});
        ASSERT_TRUE(foundationInit());
        // Finds the program's window by its exact title. An empty result means no such window is
        // visible to xdotool, and the test stops.
        window = commandOutput("xdotool search --name '^D_Adarar3E$' | head -n 1");
        ASSERT_FALSE(window.empty());
    }
    void TearDown() override {
        foundationShutdown();
        // Clearing the client and the sink after shutdown stops later code from calling this
        // fixture's callbacks.
        foundationSetClient({nullptr, nullptr, nullptr});
        errorBoxSetSink(nullptr);
    }

    // Runs the main loop's passes until done() holds or seconds pass.
    bool runUntil(const std::function<bool()>& done, double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // Pending X events are handled before any frame, so input reaches the handlers before
            // the next frame is drawn.
            if (platEventsPending())
                platDispatchEvents();
            else
                foundationFrame();
            if (done()) return true;
        }
        return false;
    }
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) {
            platDispatchEvents();
            foundationFrame();
        }
    }
    // Points the X server's cursor into the view, where typed keys go.
    void pointIntoView() {
        commandOutput("xdotool mousemove --window " + window + " 100 100");
        // Three passes let the pointer motion be dispatched before any keys are typed.
        runFrames(3);
    }

    std::string window;
};

TEST_F(WindowTest, KeysTypedThroughTheXServerReachTheKeyboard) {
    pointIntoView();
    commandOutput("xdotool keydown e");
    ASSERT_TRUE(runUntil([] { return gKeyboard->keyState('E') == KEY_DOWN; }));
    commandOutput("xdotool keyup e");
    ASSERT_TRUE(runUntil([] { return gKeyboard->keyState('E') == KEY_RELEASED; }));
    commandOutput("xdotool key grave shift+a");
    // Four entries: 'E' from the earlier keydown, then grave as VK_OEM_3, then Shift and 'A' from
    // shift+a.
    ASSERT_TRUE(runUntil([] { return keysSeen.size() >= 4; }));
    EXPECT_EQ(keysSeen, (std::vector<int>{'E', VK_OEM_3, VK_SHIFT, 'A'}));
}

TEST_F(WindowTest, CursorIsPolledRelativeToTheViewWithYUp) {
    commandOutput("xdotool mousemove --window " + window + " 10 " +
                  std::to_string(25 + 400)); // 25: the menu bar above the view
    ASSERT_TRUE(runUntil([] { return gMouse->x == 10; }));
    EXPECT_EQ(gMouse->y, gDisplay->clientHeight - 400 - 1);
    commandOutput("xdotool mousedown 1");
    EXPECT_TRUE(runUntil([] { return gMouse->buttonStates[0] == KEY_DOWN; }));
    commandOutput("xdotool mouseup 1");
    EXPECT_TRUE(runUntil([] { return gMouse->buttonStates[0] == KEY_RELEASED; }));
}

TEST_F(WindowTest, FramesReachTheScreen) {
    // 455 is the 480-high window minus the 25-pixel menu bar, so pixel (639, 479) below is the
    // view's bottom-right corner.
    EXPECT_EQ(gDisplay->clientWidth, 640);
    EXPECT_EQ(gDisplay->clientHeight, 455);
    clearRed = 1.0f;
    runFrames(5);
    EXPECT_EQ(windowPixel(window, 320, 25 + 200), "255,0,0");
    EXPECT_EQ(windowPixel(window, 639, 479), "255,0,0");
}

TEST_F(WindowTest, UnlistedModeIsRefusedAndTheWindowStays) {
    EXPECT_FALSE(gDisplay->setDisplayMode(true, 800, 600, 0));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Could not change video mode to 800x600x0"}));
    runFrames(3);
    EXPECT_FALSE(gDisplay->fullScreen);
    EXPECT_EQ(gDisplay->clientWidth, 640);
    EXPECT_EQ(commandOutput("xdotool search --onlyvisible --name '^D_Adarar3E$' | head -n 1"),
              window);
}

TEST_F(WindowTest, FullScreenAtTheCurrentSizeAndBack) {
    // Zero width and height ask for full screen at the current size, which this X server reports
    // as 1024 wide.
    ASSERT_TRUE(gDisplay->setDisplayMode(true, 0, 0, 0));
    EXPECT_TRUE(runUntil([] { return gDisplay->clientWidth == 1024; }));
    EXPECT_TRUE(gDisplay->setDisplayMode(false, 0, 0, 0));
    EXPECT_TRUE(runUntil([] { return gDisplay->clientWidth == 640; }));
    EXPECT_EQ(gDisplay->clientHeight, 455);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, RealMessageBoxWaitsForTheUser) {
    // With no sink, errorBox shows the real modal box.
    errorBoxSetSink(nullptr);
    // Dismissed from outside, as a user would: the box is modal and blocks this thread.
    std::thread user([] {
        // Waits up to 10 seconds for a window titled Error, then presses Return in it.
        commandOutput("id=$(timeout 10 xdotool search --sync --name '^Error$' | head -n 1); "
                      "xdotool mousemove --window $id 20 20 key --window $id Return");
    });
    const auto start = std::chrono::steady_clock::now();
    errorBox("Could not change video mode to %dx%dx%d", 1, 2, 3);
    user.join();
    // Passes only if the box returned after being dismissed, not after the helper's time limit ran
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
