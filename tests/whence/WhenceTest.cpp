// Which lines made what is on screen: a Ctrl+click on the mesh and the editor's cursor line,
// with the whole program in this process under the test's own X server (wide enough for
// the editor beside the main window). Clicks and keys go through the X server with
// xdotool; what is drawn is read back from it.
#include "../modeller/Capture.h"
#include "../support/MainLoop.h"
#include "../support/RunningProgram.h"
#include "../support/SceneDir.h"
#include "../support/XPixels.h"

#include "app/Scene.h"
#include "app3d/Application3D.h"
#include "editor/ScriptWindow.h"
#include "editor/fltk/FltkEditor.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/gl/TextureGL.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"
#include "modeller/ScriptText.h"
#include "modeller/mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// A tube of twelve sides in front of the start camera, in two bands stitched by the same
// function from two lines of main: the lower band from line 22, the upper from line 23.
constexpr char kScript[] = R"(void ring(int r, float z) {
    int i;
    for (i = 0; i < 12; i = i + 1;) {
        float a;
        a = itof(i) * 6.2831853 / 12.0;
        setRangeVtx(r, i, 15.0 + cos(a) * 4.0, sin(a) * 4.0, z, 0.0, 0.0);
    }
}

void band(int a, int b) {
    BindRange(a, b);
}

void main() {
    int a; int b; int c;
    a = vertexRangeAlloc(12);
    b = vertexRangeAlloc(12);
    c = vertexRangeAlloc(12);
    ring(a, -4.0);
    ring(b, 0.0);
    ring(c, 4.0);
    band(a, b);
    band(b, c);
}
)";

std::string gEditor;

RunningProgram* const gProgram = runProgramForTests(kScript, "1400x900x24");

constexpr int kMenu = 25; // the menu bar above the view

class WhenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        conExecute("run");
        frames(2);
        capture.take();
    }

    void frames(int n) { loopFrames(n); }
    bool runUntil(const std::function<bool()>& done, double seconds = 5) {
        return loopUntil(done, seconds);
    }
    void mainWindow(const std::string& args) {
        commandOutput("xdotool mousemove --window " + gProgram->mainWindow() + " " + args);
    }
    void showEditor() {
        conExecute("script");
        ASSERT_TRUE(runUntil([] {
            gEditor = commandOutput("xdotool search --onlyvisible --name '^Script' | head -n 1");
            return !gEditor.empty();
        }));
        frames(3);
    }
    // Pixels of a box of the main window that the tint's orange has reached: clearly more
    // red than blue (the tube itself is grey).
    int orangePixels(int x, int y, int w, int h) {
        const std::vector<uint8_t> rgb = windowRegion(gProgram->mainWindow(), x, y, w, h);
        int count = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] > rgb[i + 2] + 60) ++count;
        return count;
    }
    int yellowPixels() {
        const std::vector<uint8_t> rgb = windowRegion(gProgram->mainWindow(), 0, kMenu, 640, 455);
        int count = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] > 200 && rgb[i + 1] > 180 && rgb[i + 2] < 80) ++count;
        return count;
    }

    ConsoleCapture capture;
};

TEST_F(WhenceTest, CtrlClickNamesTheTriangleAndSelectsItsLine) {
    EXPECT_EQ(yellowPixels(), 0);
    // A click without Ctrl picks nothing.
    mainWindow("300 " + std::to_string(kMenu + 170) + " click 1");
    frames(5);
    EXPECT_EQ(capture.take(), "");

    // Upper band, just left of the middle, where its near wall faces the camera.
    mainWindow("300 " + std::to_string(kMenu + 170) + " keydown ctrl click 1 keyup ctrl");
    std::string said;
    ASSERT_TRUE(runUntil([&] {
        said += capture.take();
        return !said.empty();
    })) << "no pick";
    frames(3);
    EXPECT_EQ(said, "triangle 41: line 11 (called from line 23)\n");
    EXPECT_EQ(scriptWndCursorLine(), 11);
    EXPECT_EQ(fltkEditorSelection(), "    BindRange(a, b);\n");
    EXPECT_GT(yellowPixels(), 30); // the outline
    commandOutput("import -silent -window " + gProgram->mainWindow() + " " + FW_BINARY_DIR +
                  "/whence-pick.png");

    // A new run takes the outline away.
    conExecute("run");
    frames(3);
    EXPECT_EQ(yellowPixels(), 0);
}

TEST_F(WhenceTest, TheCursorLineTintsItsTrianglesWhileTheEditorHasFocus) {
    showEditor();
    const int lowerY = kMenu + 280, upperY = kMenu + 150;
    EXPECT_EQ(orangePixels(290, lowerY, 60, 30), 0);
    commandOutput("xdotool mousemove --window " + gEditor + " 200 150 click 1");
    ASSERT_TRUE(runUntil([] { return scriptWndHasFocus(); }));
    scriptWndSelectLine(22); // band(a, b): the lower band
    frames(3);
    EXPECT_GT(orangePixels(290, lowerY, 60, 30), 1500);
    EXPECT_EQ(orangePixels(290, upperY, 60, 30), 0);
    commandOutput("import -silent -window " + gProgram->mainWindow() + " " + FW_BINARY_DIR +
                  "/whence-tint.png");

    scriptWndSelectLine(11); // the BindRange both bands come from
    frames(3);
    EXPECT_GT(orangePixels(290, lowerY, 60, 30), 1500);
    EXPECT_GT(orangePixels(290, upperY, 60, 30), 1500);

    scriptWndSelectLine(6); // setRangeVtx made vertices, not triangles
    frames(3);
    EXPECT_EQ(orangePixels(290, lowerY, 60, 30), 0);

    scriptWndSelectLine(22);
    mainWindow("300 300 click 1");
    ASSERT_TRUE(runUntil([] { return !scriptWndHasFocus(); }));
    frames(3);
    EXPECT_EQ(orangePixels(290, lowerY, 60, 30), 0);
}

} // namespace
