// The whole program in this process under the test's own X server, started once for all
// tests in a folder of the test's own: a small scene (a textured tube standing in front of
// the start camera) instead of the demo tree, so the pixels are known. What is drawn is
// read back from the X server; keys go through it with xdotool.
#include "../support/MainLoop.h"
#include "../support/RunningProgram.h"
#include "../support/XPixels.h"
#include "../editorwin/CloseRequest.h"

#include "app/Scene.h"
#include "app/ViewNavigation.h"
#include "app3d/Application3D.h"
#include "app3d/Camera.h"
#include "engine/Console.h"
#include "engine/ConsoleGlyphs.h"
#include "engine/Cvar.h"
#include "engine/Texture.h"
#include "engine/gl/TextureGL.h"
#include "editor/ScriptWindow.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "modeller/mesh.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <chrono>
#include <fstream>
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
        // The opening wipe.
        if (!was) {
            ASSERT_TRUE(runUntil([] { return gConsole->dropFraction >= 1.0f; }));
        }
        frames(2);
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

TEST_F(SceneTest, TypingFasterThanTheFramesKeepsEveryCapital) {
    toggleConsole();
    // xdotool types the whole line before the loop runs again: every key, Shift's presses
    // and releases among them, arrives between the same two frames, as on a loaded machine.
    xdotool("type --delay 1 'CamPos 1 2 3'");
    xdotool("key Return");
    ASSERT_TRUE(runUntil([] { return gCamera->position.x == 1.0f; }));
    EXPECT_EQ(gCamera->position.y, 2.0f);
    EXPECT_EQ(gCamera->position.z, 3.0f);
    xdotool("type --delay 1 'help CamPos'");
    xdotool("key Return");
    ASSERT_TRUE(runUntil([] {
        const std::string text = gConsole->text();
        return text.size() > 40 &&
               text.substr(text.size() - 50) ==
                   "]help CamPos\nCamPos X Y Z - the camera's position\n";
    }));
    conExecute("CamPos 0 0 0");
    toggleConsole();
}

TEST_F(SceneTest, PageUpShowsOlderRowsThatNewOutputLeavesAlone) {
    for (int i = 0; i < 500; ++i)
        conPrintf("scrollback line %d\n", i);
    toggleConsole();
    const std::vector<uint8_t> bottom = windowRegion(gProgram->mainWindow(), 0, kMenu, 640, 420);
    xdotool("key Prior");
    ASSERT_TRUE(runUntil([] { return gConsole->scrolledRows() > 0; }));
    frames(2);
    const int rows = gConsole->scrolledRows();
    commandOutput("import -silent -window " + gProgram->mainWindow() + " " FW_BINARY_DIR
                  "/console-scrolled.png");
    const std::vector<uint8_t> scrolled = windowRegion(gProgram->mainWindow(), 0, kMenu, 640, 420);
    EXPECT_NE(bottom, scrolled);
    conPrintf("output while scrolled\n");
    frames(2);
    EXPECT_EQ(windowRegion(gProgram->mainWindow(), 0, kMenu, 640, 420), scrolled);
    EXPECT_EQ(gConsole->scrolledRows(), rows + 1);
    xdotool("key End");
    ASSERT_TRUE(runUntil([] { return gConsole->scrolledRows() == 0; }));
    toggleConsole();
}

// Without a font file the console draws the glyphs it carries: each cell of a typed capital
// shows that capital's design, not a solid block.
TEST_F(SceneTest, WithoutAFontFileTheBuiltInGlyphsAreDrawn) {
    conExecute("ConsoleFont no-such-font.bmp");
    conExecute("Console width 40"); // cells of 16 pixels across, as the glyph pictures are
    conExecute("Console height 25");
    conExecute("Console backdrop 0");
    toggleConsole();
    xdotool("type --delay 1 'HMW'");
    ASSERT_TRUE(runUntil([] { return std::string(gConsole->lines[0]) == "HMW"; }));
    frames(2);
    const float cellH = 455.0f / 25.0f;
    const std::vector<uint8_t> row =
        windowRegion(gProgram->mainWindow(), 0, kMenu + 455 - 19, 640, 19);
    int agree = 0, samples = 0;
    for (int k = 1; k <= 3; ++k) {
        const char* design = consolefont::kGlyphs["]HMW"[k] - 32];
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c) {
                const int x = k * 16 + 3 + 2 * c + 1;
                const int y = static_cast<int>(24 * cellH + (2 * r + 1) * cellH / 16.0f) - (455 - 19);
                const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
                ASSERT_LT(at + 2, row.size());
                const bool lit = row[at] > 100;
                agree += lit == (design[r * 6 + c] == '#');
                ++samples;
            }
    }
    EXPECT_GE(agree, samples * 9 / 10) << agree << " of " << samples;
    commandOutput("import -silent -window " + gProgram->mainWindow() + " " FW_BINARY_DIR
                  "/console-builtin-font.png");
    conExecute("ConsoleFont font.bmp");
    conExecute("Console width 80");
    conExecute("Console height 50");
    conExecute("Console backdrop 0.6");
    toggleConsole();
}

std::string consoleAnswer(const char* line) {
    conExecute(line);
    const std::string text = gConsole->text();
    const size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

TEST_F(SceneTest, LeftDragOrbitsTheView) {
    conExecute("CamPos 0 0 0");
    conExecute("CamAngle 0 0 0 1");
    frames(2);
    const std::vector<uint8_t> before = windowRegion(gProgram->mainWindow(), 0, kMenu, 640, 455);
    const std::string w = gProgram->mainWindow();
    commandOutput("xdotool mousemove --window " + w + " 200 240 mousedown 1");
    frames(3);
    for (int x = 220; x <= 400; x += 20) {
        commandOutput("xdotool mousemove --window " + w + " " + std::to_string(x) + " 240");
        frames(2);
    }
    commandOutput("xdotool mouseup 1");
    frames(3);
    EXPECT_NE(windowRegion(gProgram->mainWindow(), 0, kMenu, 640, 455), before);
    EXPECT_NE(consoleAnswer("CamPos"), "CamPos := 0.000000 0.000000 0.000000\n");
    // Dragged to the right: the camera went round to its left, +Y.
    EXPECT_GT(gCamera->position.y, 1.0f);
    commandOutput("import -silent -window " + w + " " FW_BINARY_DIR "/orbit-drag.png");
}

TEST_F(SceneTest, HomeFramesTheMeshAndResetRestoresTheStartCamera) {
    conExecute("CamAngle 0 0 0 1");
    conExecute("CamPos -400 250 120"); // the tube far off to the side, out of the middle
    frames(3);
    EXPECT_EQ(centre(), "0,0,0");
    xdotool("key Home");
    ASSERT_TRUE(runUntil([] { return gCamera->position.y < 1.0f; }, 5));
    frames(30);
    EXPECT_NE(centre(), "0,0,0");
    EXPECT_GT(objectPixels(0, 0, 0), 10000);
    ASSERT_TRUE(gDisplay->commandHook(0, ID_VIEW_RESET, nullptr));
    ASSERT_TRUE(runUntil([] { return gCamera->position.x == 0.0f && gCamera->position.y == 0.0f; }));
    EXPECT_EQ(consoleAnswer("CamPos"), "CamPos := 0.000000 0.000000 0.000000\n");
    EXPECT_EQ(consoleAnswer("CamAngle"), "CamAngle := 0.000000 0.000000 0.000000 1.000000\n");
}

// The README's language example and the scripts of data/examples/: each stands in front of
// the start camera, so it shows in the middle of the view without any framing.
class ExampleTest : public SceneTest, public ::testing::WithParamInterface<const char*> {};

// The code block of the README that holds the language example.
std::string readmeExample() {
    std::ifstream in(FW_SOURCE_DIR "/README.md");
    std::string line, code;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == "    struct Ring { int handle; float radius; }") inside = true;
        if (inside && !line.empty() && line.rfind("    ", 0) != 0) break;
        if (inside) code += (line.size() > 4 ? line.substr(4) : "") + "\n";
    }
    return code;
}

TEST_P(ExampleTest, ShowsInTheMiddleOfTheViewAtStart) {
    std::string path = GetParam();
    if (path == "README") {
        path = FW_BINARY_DIR "/readme-example.script";
        std::ofstream(path) << readmeExample();
    } else {
        path = FW_SOURCE_DIR "/data/examples/" + path;
    }
    conExecute("autoFrame 0");
    conExecute("CamPos 0 0 0");
    conExecute("CamAngle 0 0 0 1");
    gConsole->addText("");
    const size_t before = std::string(gConsole->text()).size();
    conExecute("run tree.script");
    ASSERT_NE(meshTexture().texName, 0u);
    conExecute(("run " + path).c_str());
    frames(3);
    const std::string said = std::string(gConsole->text()).substr(std::min(before, std::string(gConsole->text()).size()));
    EXPECT_EQ(said.find("error"), std::string::npos) << said;
    EXPECT_GT(objectPixels(0, 0, 0), 2000) << GetParam();
    // The textured tube ran before; a script without setTexture is drawn untextured.
    EXPECT_EQ(meshTexture().texName, 0u);
    conExecute("autoFrame 1");
    conExecute("run tree.script");
    frames(2);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ExampleTest,
                         ::testing::Values("README", "box.script", "cylinder.script",
                                           "spiral.script", "plant.script"));

// The closed examples export as watertight STL: admesh finds no facet with an open edge.
TEST(ExampleStl, ClosedShapesHaveNoOpenEdges) {
    for (const char* name : {"box.script", "cylinder.script"}) {
        const std::string stl = FW_BINARY_DIR "/example-" + std::string(name) + ".stl";
        commandOutput("cd " FW_SOURCE_DIR "/data/examples && " FW_BINARY_DIR "/fernwick-cli -q " +
                      std::string(name) + " -o " + stl);
        const std::string report = commandOutput("admesh " + stl + " 2>&1");
        EXPECT_NE(report.find("Total disconnected facets        :     0"), std::string::npos)
            << name << "\n"
            << report;
        EXPECT_NE(report.find("Backwards edges       :     0"), std::string::npos) << name;
    }
}

// The view's bottom rows, where the bands are drawn.
std::vector<uint8_t> bottomRows() {
    return windowRegion(gProgram->mainWindow(), 0, kMenu + 440, 640, 40);
}

int redPixels(const std::vector<uint8_t>& rgb) {
    int red = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > 150 && rgb[i + 1] < 60 && rgb[i + 2] < 60) ++red;
    return red;
}

TEST_F(SceneTest, AFailedCompileKeepsTheMeshAndShowsItsErrorInARedBand) {
    const std::vector<uint8_t> before = windowRegion(gProgram->mainWindow(), 220, kMenu + 130, 200, 200);
    EXPECT_EQ(redPixels(bottomRows()), 0);
    scriptWndSetText("void main() {\n    int a;\n    a = b;\n}\n");
    conExecute("run");
    frames(2);
    EXPECT_EQ(windowRegion(gProgram->mainWindow(), 220, kMenu + 130, 200, 200), before);
    EXPECT_EQ(sceneFailureText(),
              "tree.script:3:9: error: the variable b has not been defined");
    // A red band with the text's white glyphs in it.
    const std::vector<uint8_t> band = bottomRows();
    EXPECT_GT(redPixels(band), 640 * 8);
    int white = 0;
    for (size_t i = 0; i + 2 < band.size(); i += 3)
        if (band[i] > 200 && band[i + 1] > 200 && band[i + 2] > 200) ++white;
    EXPECT_GT(white, 100);
    commandOutput("import -silent -window " + gProgram->mainWindow() + " " FW_BINARY_DIR
                  "/scene-error-band.png");
    // The next run takes it away.
    scriptWndSetText(kSceneScript);
    conExecute("run");
    frames(2);
    EXPECT_EQ(sceneFailureText(), "");
    EXPECT_EQ(redPixels(bottomRows()), 0);
}

TEST_F(SceneTest, EscStopsAnEndlessLoopWhileTheWindowLivesOn) {
    const std::string loop = "void main() {\n    int a;\n    a = vertexRangeAlloc(3);\n"
                             "    while (a == a) { }\n}\n";
    scriptWndSetText(loop.c_str());
    const std::vector<uint8_t> tube = windowRegion(gProgram->mainWindow(), 220, kMenu + 130, 200, 200);
    const size_t questions = programQuestions().size();
    programAnswers() = {2}; // Cancel
    std::vector<uint8_t> early, late, shownMeanwhile;
    std::chrono::steady_clock::time_point escape;
    // The run holds this thread: another one looks at the window and presses the keys.
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        early = bottomRows();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        late = bottomRows();
        shownMeanwhile = windowRegion(gProgram->mainWindow(), 220, kMenu + 130, 200, 200);
        commandOutput("import -silent -window " + gProgram->mainWindow() + " " FW_BINARY_DIR
                      "/scene-running.png");
        requestClose(gProgram->mainWindow());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        escape = std::chrono::steady_clock::now();
        xdotool("key Escape");
    });
    EXPECT_EQ(runScript(), RUN_STOPPED);
    const auto stopped = std::chrono::steady_clock::now();
    user.join();
    const double latencyMs = std::chrono::duration<double, std::milli>(stopped - escape).count();
    RecordProperty("stop_latency_ms", std::to_string(latencyMs));
    std::printf("stop latency: %.1f ms (xdotool's start included)\n", latencyMs);
    EXPECT_LT(latencyMs, 100.0);
    EXPECT_EQ(scriptLastRun().message, "interrupted");
    EXPECT_EQ(scriptLastRun().line, 4);
    // The window redrew the mesh from before the run, and the notice appeared.
    EXPECT_EQ(shownMeanwhile, tube);
    EXPECT_NE(early, late);
    // The close request was asked about during the run, and Cancel kept everything going.
    EXPECT_EQ(programQuestions().size(), questions + 1);
    EXPECT_EQ(quitRequested, 0);
    // What the run built before the stop is kept, and the stop is no error to show.
    EXPECT_EQ(gMesh.vertexCount, 3);
    EXPECT_EQ(sceneFailureText(), "");
    scriptWndSetText(kSceneScript);
    conExecute("run");
    frames(2);
}

} // namespace
