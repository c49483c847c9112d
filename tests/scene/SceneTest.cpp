// The whole program in this process under the test's own X server, started once for all
// tests in a folder of the test's own: a small scene (a textured tube standing in front of
// the start camera) instead of the demo tree, so the pixels are known. What is drawn is
// read back from the X server; keys go through it with xdotool.
#include "../support/MainLoop.h"
#include "../support/RunningProgram.h"
#include "../support/XPixels.h"

#include "app/Scene.h"
#include "app3d/Application3D.h"
#include "app3d/Camera.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/gl/TextureGL.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"
#include "modeller/ScriptRunner.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// A tube of twelve sides, 8 high and 8 wide, 15 units ahead of the camera.
constexpr char kSceneScript[] = R"(
void ring(int r, float z) {
    int i;
    for (i = 0; i < 12; i = i + 1;) {
        float a;
        a = itof(i) * 6.2831853 / 12.0;
        setRangeVtx(r, i, 15.0 + cos(a) * 4.0, sin(a) * 4.0, z, itof(i) / 12.0, z * 0.125);
    }
}

void main() {
    int a; int b;
    setTexture("bark.tga");
    a = vertexRangeAlloc(12);
    b = vertexRangeAlloc(12);
    ring(a, -4.0);
    ring(b, 4.0);
    BindRange(a, b);
}
)";

RunningProgram* const gProgram = runProgramForTests(kSceneScript, "1024x768x24");

constexpr int kMenu = 25; // the menu bar above the view

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        conExecute("bgcolor 0 0 0 1");
        conExecute("useTexture 1");
        conExecute("polygonMode 2");
        if (gConsole->isDown) toggleConsole();
        frames(2);
    }

    void frames(int n) { loopFrames(n); }
    bool runUntil(const std::function<bool()>& done, double seconds = 5) {
        return loopUntil(done, seconds);
    }
    void toggleConsole() {
        const bool was = gConsole->isDown;
        xdotool("key grave");
        ASSERT_TRUE(runUntil([&] { return gConsole->isDown != was; }));
        frames(40); // the opening wipe
    }
    void xdotool(const std::string& args) {
        commandOutput("xdotool mousemove --window " + gProgram->mainWindow() + " 600 300 " + args);
    }
    // View pixels that are not the background colour, in a box around the view's centre.
    int objectPixels(uint8_t r, uint8_t g, uint8_t b) {
        const std::vector<uint8_t> rgb = windowRegion(gProgram->mainWindow(), 220, kMenu + 130, 200, 200);
        int count = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] != r || rgb[i + 1] != g || rgb[i + 2] != b) ++count;
        return count;
    }
    std::string centre() { return windowPixel(gProgram->mainWindow(), 320, kMenu + 227); }
};

TEST_F(SceneTest, TheSceneStandsInTheMiddleOfTheView) {
    EXPECT_NE(centre(), "0,0,0");
    EXPECT_GT(objectPixels(0, 0, 0), 10000);
    EXPECT_EQ(windowPixel(gProgram->mainWindow(), 20, kMenu + 440), "0,0,0");
}

TEST_F(SceneTest, BgcolorIsTheBackgroundFromTheNextFrame) {
    conExecute("bgcolor 1 0 0 1");
    frames(2);
    EXPECT_EQ(windowPixel(gProgram->mainWindow(), 20, kMenu + 440), "255,0,0");
    EXPECT_EQ(windowPixel(gProgram->mainWindow(), 630, kMenu + 440), "255,0,0");
    EXPECT_NE(centre(), "255,0,0");
}

TEST_F(SceneTest, UntexturedTubeLooksDifferent) {
    const std::vector<uint8_t> textured = windowRegion(gProgram->mainWindow(), 280, kMenu + 190, 80, 80);
    conExecute("useTexture 0");
    frames(2);
    const std::vector<uint8_t> plain = windowRegion(gProgram->mainWindow(), 280, kMenu + 190, 80, 80);
    ASSERT_EQ(textured.size(), plain.size());
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(textured, plain);
}

TEST_F(SceneTest, PolygonModeOneDrawsLines) {
    const int filled = objectPixels(0, 0, 0);
    conExecute("polygonMode 1");
    frames(2);
    const int lines = objectPixels(0, 0, 0);
    EXPECT_GT(lines, 100);
    EXPECT_LT(lines * 4, filled);
}

TEST_F(SceneTest, ConsoleTypingThroughTheXServer) {
    toggleConsole();
    ASSERT_TRUE(gConsole->isDown);
    xdotool("type 'bgcolor 0 0 1 1'");
    ASSERT_TRUE(runUntil([] { return std::string(gConsole->lines[0]) == "bgcolor 0 0 1 1"; }));
    xdotool("key Return");
    ASSERT_TRUE(runUntil([] { return bgcolor[2] == 1.0f; }));
    EXPECT_STREQ(gConsole->lines[0], "");
    xdotool("key Up");
    ASSERT_TRUE(runUntil([] { return std::string(gConsole->lines[0]) == "bgcolor 0 0 1 1"; }));
    xdotool("key Down");
    frames(3);
    toggleConsole();
    EXPECT_FALSE(gConsole->isDown);
    frames(2);
    EXPECT_EQ(windowPixel(gProgram->mainWindow(), 630, kMenu + 440), "0,0,255");
    // The echo and the variable's answer are on screen, in the rows kept while closed.
    EXPECT_NE(std::string(gConsole->text()).find("]bgcolor 0 0 1 1\nbgcolor := 0.000000 "),
              std::string::npos);
}

TEST_F(SceneTest, HoldingEFliesTheCameraForward) {
    conExecute("CamPos 0 0 0");
    xdotool("keydown e");
    ASSERT_TRUE(runUntil([] { return gCamera->position.x >= 3.0f; }));
    xdotool("keyup e");
    frames(3);
    const float x = gCamera->position.x;
    frames(3);
    EXPECT_EQ(gCamera->position.x, x); // stopped with the key
    EXPECT_EQ(gCamera->position.y, 0.0f);
    conExecute("CamPos 0 0 0");
}

} // namespace
