// The foundation's start, frame, loop and shutdown over the null platform.
#include "foundation/Foundation.h"
#include "NullFixture.h"
#include "foundation/Audio.h"
#include "foundation/CDAudio.h"
#include "foundation/Display.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"
#include "foundation/Timer.h"

#include <string>
#include <vector>

namespace {

// Each client callback appends one entry here, so a test checks the whole order of init, frames
// and shutdown in a single comparison.
std::vector<std::string> calls;
// clientInit returns this value; false makes foundationMain end with 1 after one error box.
bool clientStarts = true;
int frameLimit = 0; // the client quits after this many frames (0: never)
// frames counts calls to clientFrame and is compared against frameLimit there.
int frames = 0;

bool clientInit() {
    calls.push_back("init");
    return clientStarts;
}
void clientFrame() {
    // Inside a frame the input is already updated and the swap is still to come.
    calls.push_back("frame " + std::to_string(nullPlatformWindow().swaps));
    // The count is raised before the comparison, so with frameLimit 3 the quit is requested during
    // the third frame and no fourth frame follows.
    if (++frames == frameLimit) requestQuit();
}
void clientShutdown() {
    // The suffix shows whether gDisplay still exists when the client's shutdown runs, which tells
    // whether the foundation tears the display down before or after it.
    calls.push_back(std::string("shutdown") + (gDisplay ? " with display" : ""));
}

class FoundationTest : public NullPlatformTest {
protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        // These are namespace-scope globals that outlive a single test, so each test starts from
        // the same values.
        calls.clear();
        clientStarts = true;
        frameLimit = 0;
        frames = 0;
        foundationSetClient({clientInit, clientFrame, clientShutdown});
    }
    void TearDown() override {
        // No callbacks are left pointing at this file's globals once the test is over.
        foundationSetClient({nullptr, nullptr, nullptr});
        NullPlatformTest::TearDown();
    }
};

} // namespace

// The recorded frames read swaps 0, 1 and 2, so each frame's buffer swap follows the client's
// frame call, and after shutdown every global the test checks is null.
TEST_F(FoundationTest, StartsRunsFramesAndQuitsWithZero) {
    frameLimit = 3;
    EXPECT_EQ(foundationMain(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "frame 0", "frame 1", "frame 2",
                                               "shutdown with display"}));
    EXPECT_EQ(gDisplay, nullptr);
    EXPECT_EQ(gTimer, nullptr);
    EXPECT_EQ(gKeyboard, nullptr);
    EXPECT_FALSE(nullPlatformWindow().exists);
}

// Both events are queued before foundationMain runs; the close is handled before the first frame,
// yet the run still ends with 0.
TEST_F(FoundationTest, EventsWaitingAreHandledBeforeAnyFrame) {
    Event down{EV_KEYDOWN};
    down.key = 'Q';
    nullPlatformPostEvent(down);
    Event close{EV_CLOSE};
    nullPlatformPostEvent(close);
    EXPECT_EQ(foundationMain(), 0);
    EXPECT_EQ(frames, 0); // the close came first: no frame was drawn
}

TEST_F(FoundationTest, FrameUpdatesInputFirstAndDropsUnreadKeysLast) {
    ASSERT_TRUE(foundationInit());
    Event down{EV_KEYDOWN};
    down.key = 'E';
    nullPlatformSendEvent(down);
    nullPlatformSetCursor(10, 0);
    foundationFrame();
    // The key reads PRESSED while the queue is already empty, which shows input is updated before
    // the client runs and queued keys are dropped after it.
    EXPECT_EQ(gKeyboard->keyState('E'), KEY_PRESSED);
    EXPECT_EQ(gKeyboard->queueReadIndex(), gKeyboard->queueWriteIndex());
    EXPECT_EQ(gMouse->x, 10);
    // The cursor's top row, 0, reads as clientHeight - 1 because mouse y counts upwards from the
    // bottom row.
    EXPECT_EQ(gMouse->y, gDisplay->clientHeight - 1);
    EXPECT_EQ(nullPlatformWindow().swaps, 1);
    foundationShutdown();
}

TEST_F(FoundationTest, NoDisplayEndsWithOneAndNoClient) {
    nullPlatformSetFailures(NULL_FAIL_DISPLAY);
    EXPECT_EQ(foundationMain(), 1);
    // The window failure is reported first and the display failure last, so the last two boxes are
    // checked from the end.
    ASSERT_GE(errorBoxes().size(), 2u);
    EXPECT_EQ(errorBoxes().back(), "Failed to create display object");
    EXPECT_EQ(errorBoxes()[errorBoxes().size() - 2],
              "InitDisplay() displayWnd failed to be created");
    // The client never started, but its shutdown runs and finds no display.
    EXPECT_EQ(calls, (std::vector<std::string>{"shutdown"}));
    EXPECT_EQ(gTimer, nullptr);
    EXPECT_EQ(gAudio, nullptr);
}

TEST_F(FoundationTest, FailedClientStartEndsWithOne) {
    clientStarts = false;
    EXPECT_EQ(foundationMain(), 1);
    EXPECT_EQ(errorBoxes(), (std::vector<std::string>{"Foundation level failed to initialize"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "shutdown with display"}));
    // When the client fails to start, the display is still torn down and the window is gone.
    EXPECT_FALSE(nullPlatformWindow().exists);
}

TEST_F(FoundationTest, StartsWithoutACdDrive) {
    ASSERT_TRUE(foundationInit());
    ASSERT_NE(gCDAudio, nullptr);
    // Without a drive the CD object is still created, playTrack returns false, and no error box
    // appears.
    EXPECT_FALSE(gCDAudio->playTrack(1));
    EXPECT_TRUE(errorBoxes().empty());
    foundationShutdown();
}
