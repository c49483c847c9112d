// The Application3D layer and the scene on the null platform: frame rate, commands, key
// bindings, console input and the camera keys.
#include "AppFixture.h"

#include "engine/CvarOrder.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"
#include "modeller/ScriptRunner.h"

TEST_F(AppTest, FrameRateIsOneAfterTheFirstFrameThenReportedEachSecond) {
    frame();
    EXPECT_EQ(currentFPS, 1.0f);
    EXPECT_EQ(run("displayFPS 1"), "displayFPS := 1\n");
    std::string printed;
    for (int i = 0; i < 8; ++i) { // 0.25 s a frame: two whole seconds crossed
        nullPlatformAdvanceCounter(250000000);
        frame();
        printed += capture.take();
    }
    EXPECT_EQ(printed, "FPS: 4.000000\nFPS: 4.000000\n");
}

TEST_F(AppTest, ListcmdsNamesAllInOrder) {
    std::string want;
    for (std::string_view name : kCvarOrder)
        want += std::string(name) + "\n";
    EXPECT_EQ(run("listcmds"), want);
    EXPECT_EQ(run("listcmds *FPS"), "displayFPS\ncurrentFPS\n");
}

TEST_F(AppTest, BoundKeyRunsItsLineInItsState) {
    EXPECT_EQ(run("bind q"), "usage: Bind <key><state> <func>\n");
    run("bind xd displayFPS");
    key('X', true);
    frame(); // pressed: the down binding does not run yet
    EXPECT_EQ(capture.take(), "");
    frame();
    frame();
    EXPECT_EQ(capture.take(), "displayFPS := 0\ndisplayFPS := 0\n");
    run("bind q quit");
    key('Q', true);
    frame();
    EXPECT_EQ(quitRequested, 1);
}

TEST_F(AppTest, TapsBetweenTwoFramesFireTheirBindingOnceEach) {
    run("bind c CamZNear");
    tap('C'); // down and up before the next frame: never seen as pressed, still a press
    frame();
    EXPECT_EQ(capture.take(), "CamZNear := 1.000000\n");
    EXPECT_EQ(gKeyboard->keyState('C'), KEY_UP); // the camera keys' view stays per frame
    tap('C');
    tap('C');
    frame();
    EXPECT_EQ(capture.take(), "CamZNear := 1.000000\nCamZNear := 1.000000\n");
    frame();
    EXPECT_EQ(capture.take(), "");
}

TEST_F(AppTest, ShiftPressedAndReleasedBetweenFramesStillTypesTheCapital) {
    tap(VK_OEM_3);
    frame();
    ASSERT_TRUE(gConsole->isDown);
    // The whole of "Cp" arrives between two frames: by the frame Shift is up again.
    Event e{EV_KEYDOWN};
    key(VK_SHIFT, true);
    e.key = 'C';
    e.ch = 'C';
    e.buttons = MK_SHIFT;
    nullPlatformPostEvent(e);
    key('C', false);
    key(VK_SHIFT, false);
    e.key = 'P';
    e.ch = 'p';
    e.buttons = 0;
    nullPlatformPostEvent(e);
    key('P', false);
    frame();
    EXPECT_STREQ(gConsole->lines[0], "Cp");
}

TEST_F(AppTest, LosingTheKeyboardReleasesHeldKeys) {
    key('E', true);
    frame();
    EXPECT_EQ(gCamera->position.x, 0.5f);
    // The key-up goes to the window that took the keyboard.
    nullPlatformPostEvent(Event{EV_KILLFOCUS});
    frame();
    EXPECT_EQ(gKeyboard->keyState('E'), KEY_RELEASED);
    const float x = gCamera->position.x;
    frame();
    frame();
    EXPECT_EQ(gKeyboard->keyState('E'), KEY_UP);
    EXPECT_EQ(gCamera->position.x, x); // stopped, with no key-up ever seen
}

TEST_F(AppTest, SetModeReportsAndARefusedModeChangesNothing) {
    EXPECT_EQ(run("setMode"), "SetMode: sucessfully set to windows mode\n");
    EXPECT_EQ(run("setMode 1280 1024"), "SetMode: failed\n");
    EXPECT_EQ(appErrorBoxes(),
              (std::vector<std::string>{"Could not change video mode to 1280x1024x0"}));
    EXPECT_FALSE(gDisplay->fullScreen);
    EXPECT_EQ(gDisplay->clientWidth, 640);
    EXPECT_EQ(run("setMode 800"), "SetMode: sucessfully set to 800x0x0\n");
    EXPECT_EQ(gDisplay->clientWidth, 800);
    EXPECT_EQ(run("setMode"), "SetMode: sucessfully set to windows mode\n");
    EXPECT_EQ(nullPlatformCurrentMode().width, 1024);
}

TEST_F(AppTest, CdAudioWithoutADriveAndErrorBoxes) {
    EXPECT_EQ(run("cdAudio init"), "CD Audio Init() failed\n");
    EXPECT_EQ(run("cdAudio PLAY 2"), "CD Audio : Unable To Play Track 2\n");
    EXPECT_EQ(run("cdAudio play"), "");
    EXPECT_EQ(run("cdAudio spin 1"), "");
    EXPECT_EQ(run("error"), "");
    EXPECT_EQ(run("error disk_on_fire"), "");
    EXPECT_EQ(appErrorBoxes(), (std::vector<std::string>{"disk_on_fire"}));
}

TEST_F(AppTest, ConsoleTakesTypedLinesAndHidesKeysFromTheCamera) {
    tap(VK_OEM_3);
    frame();
    ASSERT_TRUE(gConsole->isDown);
    type("bgcolor 1 0.5 0 1");
    tap(VK_RETURN);
    frame();
    EXPECT_EQ(bgcolor[0], 1.0f);
    EXPECT_EQ(bgcolor[1], 0.5f);
    EXPECT_NE(std::string(gConsole->text()).find("]bgcolor 1 0.5 0 1\nbgcolor := "),
              std::string::npos);
    type("ed"); // camera keys while the console is open: typed, not flown
    EXPECT_EQ(gCamera->position.x, 0.0f);
    tap(VK_UP);
    frame();
    EXPECT_STREQ(gConsole->lines[0], "bgcolor 1 0.5 0 1");
    tap(VK_DOWN);
    frame();
    tap(VK_OEM_3);
    frame();
    EXPECT_FALSE(gConsole->isDown);
    key('E', true);
    frame();
    EXPECT_EQ(gCamera->position.x, 0.5f);
}

TEST_F(AppTest, HoldingEMovesTheCameraAlongItsOwnX) {
    EXPECT_EQ(cameraKeys, 1);
    run("CamAngle 0 0 0.7071068 0.7071068"); // turned 90 degrees: its x is the world's y
    key('E', true);
    for (int i = 0; i < 10; ++i)
        frame();
    key('E', false);
    frame(); // released this frame: still moves
    frame();
    EXPECT_NEAR(gCamera->position.x, 0.0f, 1e-4);
    EXPECT_NEAR(gCamera->position.y, 11 * 0.5f, 1e-4);
    key('U', true);
    frame();
    EXPECT_NEAR(gCamera->orientation.w * gCamera->orientation.w +
                    gCamera->orientation.x * gCamera->orientation.x +
                    gCamera->orientation.y * gCamera->orientation.y +
                    gCamera->orientation.z * gCamera->orientation.z,
                1.0f, 1e-5);
}

TEST_F(AppTest, MinimisedViewDrawsNothingAndDividesByNothing) {
    Event e{EV_SIZE};
    nullPlatformSendEvent(e);
    frame();
    float hw, hh;
    gCamera->effectiveHalves(hw, hh);
    EXPECT_EQ(hw, 1.0f);
    EXPECT_EQ(hh, 1.0f);
    EXPECT_EQ(gMouse->fx, 0.0f);
    EXPECT_EQ(gMouse->fy, 0.0f);
}
