// The Display over the null platform: the window, the window procedure and display modes.
#include "foundation/Display.h"
#include "NullFixture.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"
#include "platform/Keys.h"

namespace {

// Fixture over the null platform with three listed modes; the tests below expect the first,
// 1024x768x24, to be the current desktop mode once the Display is up.
class DisplayTest : public NullPlatformTest {
protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        // The 800x768 entry is what lets a width-only request of 800 succeed while keeping the
        // desktop height of 768.
        nullPlatformSetModes({{1024, 768, 24}, {800, 600, 24}, {800, 768, 24}});
    }
    // Sends one event of the given type with default fields and returns the window procedure's
    // result.
    long send(EventType type) {
        Event e{type};
        return nullPlatformSendEvent(e);
    }
};

// Counts calls to the hooks below; as file globals they outlive each test, so the test that reads
// them resets them first.
int commands = 0;
// Accepts only code 0 with id 40064; any other command is declined, which is what lets a command
// fall through to the message hook.
bool acceptCommand(int code, int id, void*) {
    ++commands;
    return code == 0 && id == 40064;
}
int messages = 0;
bool acceptMessage(const Event&) {
    ++messages;
    return true;
}

} // namespace

// Centred on the 1024x768 desktop: x = 1024/2 - 640/2 = 192 and y = 768/2 - 480/2 = 144; the
// client area loses the menu bar's height while the viewport keeps the full 640 width.
TEST_F(DisplayTest, OpensA640By480WindowCentredWithItsClientSize) {
    Display d;
    ASSERT_TRUE(d.InitDisplay());
    const NullWindowState& w = nullPlatformWindow();
    EXPECT_TRUE(w.shown);
    EXPECT_TRUE(w.hasContext);
    EXPECT_EQ(w.x, 512 - 320);
    EXPECT_EQ(w.y, 384 - 240);
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 480);
    EXPECT_EQ(d.clientWidth, 640);
    EXPECT_EQ(d.clientHeight, 480 - kNullMenuBarHeight);
    EXPECT_EQ(d.openGL().getViewportWidth(), 640);
    EXPECT_FALSE(d.fullScreen);
    EXPECT_TRUE(errorBoxes().empty());
}

// An EV_SIZE with default fields, as a minimised window reports, carries a 0x0 size, and Display
// stores it as given.
TEST_F(DisplayTest, MinimisedViewRecordsZeroSize) {
    Display d;
    ASSERT_TRUE(d.InitDisplay());
    Event e{EV_SIZE};
    nullPlatformSendEvent(e);
    EXPECT_EQ(d.clientWidth, 0);
    EXPECT_EQ(d.clientHeight, 0);
}

// Returning 0 marks the close as handled; the window is left in place and only the quit flag is
// raised.
TEST_F(DisplayTest, CloseRequestsQuitAndKeepsTheWindow) {
    Display d;
    ASSERT_TRUE(d.InitDisplay());
    EXPECT_EQ(send(EV_CLOSE), 0);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_TRUE(nullPlatformWindow().exists);
}

// 'A' arrives before any handler is attached, so it is lost and reads KEY_UP; the wheel delta
// passes through unscaled, and MK_RBUTTON lands in buttonStates[1].
TEST_F(DisplayTest, InputReachesOnlyAttachedHandlers) {
    Display d;
    ASSERT_TRUE(d.InitDisplay());
    KeyboardHandler keyboard;
    MouseHandler mouse;
    Event key{EV_KEYDOWN};
    key.key = 'A';
    nullPlatformSendEvent(key); // dropped: nothing attached yet
    d.attachKeyboard(&keyboard);
    d.attachMouse(&mouse);
    key.key = 'B';
    nullPlatformSendEvent(key);
    keyboard.update();
    EXPECT_EQ(keyboard.keyState('A'), KEY_UP);
    EXPECT_EQ(keyboard.keyState('B'), KEY_PRESSED);
    Event wheel{EV_WHEEL};
    wheel.wheel = -240;
    wheel.buttons = MK_RBUTTON;
    nullPlatformSendEvent(wheel);
    mouse.update();
    EXPECT_EQ(mouse.wheel, -240);
    EXPECT_EQ(mouse.buttonStates[1], KEY_PRESSED);
}

// A result of 1 means default handling, 0 means a hook took the event; 40078 is declined by the
// command hook and then accepted by the message hook, giving 2 command calls and 1 message call.
TEST_F(DisplayTest, DeclinedCommandsGoOnToTheMessageHook) {
    Display d;
    ASSERT_TRUE(d.InitDisplay());
    commands = messages = 0;
    Event e{EV_COMMAND};
    e.command = 40064;
    EXPECT_EQ(nullPlatformSendEvent(e), 1); // no hooks: default handling
    d.commandHook = acceptCommand;
    EXPECT_EQ(nullPlatformSendEvent(e), 0);
    EXPECT_EQ(messages, 0);
    d.messageHook = acceptMessage;
    e.command = 40078; // declined by the command hook
    EXPECT_EQ(nullPlatformSendEvent(e), 0);
    EXPECT_EQ(commands, 2);
    EXPECT_EQ(messages, 1);
}

// A request matching no listed mode fails with an error box that echoes the requested fields as
// given, zeros included, and leaves the window, the desktop mode and the client size as they were.
TEST_F(DisplayTest, UnlistedModeIsRefusedAndNothingChanges) {
    Display d;
    ASSERT_TRUE(d.InitDisplay());
    EXPECT_FALSE(d.setDisplayMode(true, 1280, 0, 0));
    EXPECT_FALSE(d.setDisplayMode(true, 0, 0, 16)); // another colour depth
    EXPECT_EQ(errorBoxes(), (std::vector<std::string>{"Could not change video mode to 1280x0x0",
                                                      "Could not change video mode to 0x0x16"}));
    EXPECT_FALSE(d.fullScreen);
    EXPECT_TRUE(nullPlatformWindow().shown);
    EXPECT_FALSE(nullPlatformWindow().fullscreen);
    EXPECT_EQ(nullPlatformCurrentMode().width, 1024);
    EXPECT_EQ(d.clientWidth, 640);
}

// Asking for windowed while already windowed succeeds as a no-op, and a width of 800 with height 0
// picks 800x768.
TEST_F(DisplayTest, FullScreenAndBackRestoresTheDesktop) {
    Display d;
    ASSERT_TRUE(d.InitDisplay());
    EXPECT_TRUE(d.setDisplayMode(false, 0, 0, 0));  // already windowed
    ASSERT_TRUE(d.setDisplayMode(true, 800, 0, 0)); // width alone: the height stays
    EXPECT_TRUE(d.fullScreen);
    EXPECT_EQ(nullPlatformCurrentMode().width, 800);
    EXPECT_EQ(nullPlatformCurrentMode().height, 768);
    ASSERT_TRUE(d.setDisplayMode(true, 800, 600, 0)); // from one full-screen mode to another
    EXPECT_EQ(nullPlatformCurrentMode().height, 600);
    EXPECT_EQ(d.clientWidth, 800);
    EXPECT_TRUE(nullPlatformWindow().fullscreen);
    // Leaving full screen puts the desktop back to 1024 and re-centres the 640-wide window at x =
    // 192.
    ASSERT_TRUE(d.setDisplayMode(false, 0, 0, 0));
    EXPECT_EQ(nullPlatformCurrentMode().width, 1024);
    EXPECT_FALSE(nullPlatformWindow().fullscreen);
    EXPECT_EQ(nullPlatformWindow().x, 512 - 320);
    EXPECT_EQ(nullPlatformWindow().width, 640);
    EXPECT_TRUE(nullPlatformWindow().shown);
}

// The inner scope ends while the Display is full screen; its destruction restores the 1024 mode
// and destroys the window.
TEST_F(DisplayTest, DestructionLeavesFullScreen) {
    {
        Display d;
        ASSERT_TRUE(d.InitDisplay());
        ASSERT_TRUE(d.setDisplayMode(true, 800, 600, 24));
    }
    EXPECT_EQ(nullPlatformCurrentMode().width, 1024);
    EXPECT_FALSE(nullPlatformWindow().exists);
}

// A null-platform failure flag paired with the exact error boxes expected, in order.
struct FailCase {
    int failure;
    std::vector<std::string> boxes;
};
class DisplayFailure : public NullPlatformTest, public ::testing::WithParamInterface<FailCase> {};

// Each message from the failing step and from every caller above it appears in order, and no GL
// context is left behind.
TEST_P(DisplayFailure, ShowsEveryMessageOfTheFailingStep) {
    nullPlatformSetFailures(GetParam().failure);
    Display d;
    EXPECT_FALSE(d.InitDisplay());
    EXPECT_EQ(errorBoxes(), GetParam().boxes);
    EXPECT_FALSE(nullPlatformWindow().hasContext);
}

// Window failures give a chain of messages from the innermost call outward, ending in
// InitDisplay's own; each GL step failure gives exactly one message.
INSTANTIATE_TEST_SUITE_P(
    Steps, DisplayFailure,
    ::testing::Values(
        FailCase{NULL_FAIL_DISPLAY,
                 {"My_RegisterClass(): RegisterClass() failed:  ",
                  "My_CreateWindow(): My_RegisterClass() failed",
                  "InitDisplay() displayWnd failed to be created"}},
        FailCase{NULL_FAIL_WINDOW,
                 {"My_CreateWindow():  hWnd failed to be created",
                  "InitDisplay() displayWnd failed to be created"}},
        FailCase{NULL_FAIL_GL_SURFACE, {"OpenGLHandler::Init() : GetDC() failed"}},
        FailCase{NULL_FAIL_GL_FORMAT, {"OpenGLHandler::Init() : ChoosePixelFormat() failed"}},
        FailCase{NULL_FAIL_GL_SET_FORMAT, {"OpenGLHandler::Init() : SetPixelFormat() failed"}},
        FailCase{NULL_FAIL_GL_CONTEXT, {"OpenGLHandler::Init() : wglCreateContext() failed"}},
        FailCase{NULL_FAIL_GL_CURRENT, {"OpenGLHandler::Init() : wglMakeCurrent() failed"}}));
