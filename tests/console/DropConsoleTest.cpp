// The drop-down console without a window: key handling, history, the keyboard hand-over and
// the layout of the glyphs it draws, through a fake keyboard and a recording renderer.
#include "../modeller/Capture.h"
#include "engine/Console.h"
#include "engine/Cvar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int BACKQUOTE = 0xC0, ENTER = 0x0D, BACK = 0x08, UP = 0x26, DOWN = 0x28, SHIFT = 0x10;

// A keyboard with a US layout for letters, digits, space, '-', '_' and the backquote.
class FakeInput : public ConsoleInput {
public:
    double now = 0.0;
    std::vector<ConsoleKey> queue;
    int turned = 0;
    bool shift = false;
    int saves = 0, restores = 0;

    double time() override { return now; }
    int keyCodeOf(char ch) override {
        if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
        if (ch >= 'A' && ch <= 'Z') return ch | 0x100;
        if (ch >= '0' && ch <= '9') return ch;
        if (ch == ' ') return 0x20;
        if (ch == '-') return 0xBD;
        if (ch == '_') return 0xBD | 0x100;
        if (ch == '`') return BACKQUOTE;
        return -1;
    }
    int queuedKeys(ConsoleKey keys[CONSOLE_KEY_QUEUE]) override {
        for (size_t i = 0; i < queue.size(); ++i)
            keys[i] = queue[i];
        return static_cast<int>(queue.size());
    }
    int wheel() override { return turned; }
    bool isKeyUp(int key) override { return !(shift && key == SHIFT); }
    void saveAndResetKeyboard() override { ++saves; }
    void restoreKeyboard() override { ++restores; }
};

struct DrawnRow {
    float y;
    std::string text;
};

// Reads the glyphs back as rows of text, bottom row first.
class RecordingRenderer : public ConsoleRenderer {
public:
    ConsoleFrame frame{};
    std::vector<ConsoleVertex> quads;
    int calls = 0;

    void drawConsole(const ConsoleFrame& f, Texture*, const ConsoleVertex* q, int n) override {
        frame = f;
        quads.assign(q, q + n * 4);
        ++calls;
    }
    std::vector<DrawnRow> rows() const {
        std::vector<DrawnRow> out;
        for (size_t i = 0; i < quads.size(); i += 4) {
            const ConsoleVertex& v = quads[i];
            const int code =
                static_cast<int>(v.u * 16 + 0.5f) + 16 * (static_cast<int>(v.v * 16 + 0.5f) + 2);
            if (out.empty() || out.back().y != v.y) out.push_back({v.y, ""});
            out.back().text += static_cast<char>(code);
        }
        return out;
    }
};

class DropConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        console.setInput(&input);
        console.setRenderer(&renderer);
        ASSERT_TRUE(console.init(80, 50));
        gConsole = &console;
        capture.take();
    }
    void TearDown() override { gConsole = nullptr; }

    void press(int code) {
        input.queue = {ConsoleKey{code}};
        console.processInput();
        console.restoreInput();
    }
    void type(const std::string& text) {
        for (char c : text)
            press(c == ' ' ? 0x20 : input.keyCodeOf(c) & 0xFF);
    }
    std::string inputLine() const { return console.lines[0]; }

    FakeInput input;
    RecordingRenderer renderer;
    ConsoleCapture capture;
    Console console;
};

TEST_F(DropConsoleTest, BackquoteOpensAndClosesAndKeysAreIgnoredWhileClosed) {
    type("abc");
    EXPECT_EQ(inputLine(), "");
    console.droptype = -7;
    input.now = 12.5;
    press(BACKQUOTE);
    EXPECT_TRUE(console.isDown);
    EXPECT_EQ(console.droptype, -3); // remainder with the sign of droptype
    EXPECT_EQ(console.toggleTime, 12.5);
    type("ab1");
    EXPECT_EQ(inputLine(), "ab1");
    press(BACKQUOTE);
    EXPECT_FALSE(console.isDown);
    EXPECT_EQ(inputLine(), "ab1"); // kept until the next opening clears it
    press(BACKQUOTE);
    EXPECT_EQ(inputLine(), "");
}

TEST_F(DropConsoleTest, ShiftSelectsTheShiftedCharacterAndUnknownKeysDoNothing) {
    press(BACKQUOTE);
    input.shift = true;
    type("a");
    press(0xBD);
    input.shift = false;
    press(0xBD);
    press(0x2E); // Delete types nothing
    press(BACK);
    press(BACK);
    press(0x20);
    EXPECT_EQ(inputLine(), "A ");
    EXPECT_EQ(console.inputLength, 2);
}

TEST_F(DropConsoleTest, EnterEchoesRunsAndRemembersTheLine) {
    press(BACKQUOTE);
    type("listcmds cam");
    press(ENTER);
    EXPECT_EQ(capture.take(), "]listcmds cam\n");
    EXPECT_EQ(inputLine(), "");
    press(ENTER); // an empty line is echoed, run and remembered too
    EXPECT_EQ(capture.take(), "]\nunknown cvar \"\"\n");
    EXPECT_STREQ(console.lines[1], "");
    EXPECT_STREQ(console.lines[2], "listcmds cam");
}

TEST_F(DropConsoleTest, HistoryKeepsThe31NewestLines) {
    press(BACKQUOTE);
    for (int i = 0; i < 40; ++i) {
        type("x" + std::to_string(i));
        press(ENTER);
    }
    for (int i = 0; i < 35; ++i)
        press(UP); // past the oldest: stays there
    EXPECT_EQ(inputLine(), "x9");
    EXPECT_EQ(console.historyIndex, 31);
    press(DOWN);
    EXPECT_EQ(inputLine(), "x10");
    for (int i = 0; i < 40; ++i)
        press(DOWN);
    EXPECT_EQ(inputLine(), "x39"); // index 0 leaves the line as it was
    type("9");
    EXPECT_EQ(console.historyIndex, 0);
    EXPECT_EQ(inputLine(), "x399");
}

TEST_F(DropConsoleTest, InputLineHoldsAtMost255Characters) {
    press(BACKQUOTE);
    for (int i = 0; i < 300; ++i)
        press('A');
    EXPECT_EQ(console.inputLength, 255);
    EXPECT_EQ(inputLine(), std::string(255, 'a'));
}

TEST_F(DropConsoleTest, OpenConsoleHidesTheKeyboardForTheRestOfTheFrame) {
    input.queue = {ConsoleKey{'A'}};
    console.processInput();
    console.restoreInput();
    EXPECT_EQ(input.saves, 0);
    input.queue = {ConsoleKey{BACKQUOTE}, ConsoleKey{'A'}};
    console.processInput();
    EXPECT_EQ(input.saves, 1);
    console.restoreInput();
    EXPECT_EQ(input.restores, 1);
    console.restoreInput(); // only once per snapshot
    EXPECT_EQ(input.restores, 1);
}

TEST_F(DropConsoleTest, ScrollBackIsWalkedFromItsEndInRowsOfTheWidth) {
    console.addText((std::string(200, 'x') + "\n\n" + "ab\x80\x01" + "cd\n").c_str());
    press(BACKQUOTE);
    type("hi");
    input.now = 100;
    console.draw();
    const std::vector<DrawnRow> rows = renderer.rows();
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0].y, 49); // the input line on the last row
    EXPECT_EQ(rows[0].text, "]hi_"); // the cursor's underscore is laid over column 3
    EXPECT_EQ(rows[1].text, "cd"); // the empty text after the last break takes row 48
    EXPECT_EQ(rows[1].y, 47);
    EXPECT_EQ(rows[2].text, "ab");                 // bytes outside 32..127 end lines
    EXPECT_EQ(rows[3].text, std::string(80, 'x')); // two breaks show as one
    EXPECT_EQ(rows[3].y, 45);
    EXPECT_EQ(rows[5].text, std::string(40, 'x'));
    EXPECT_EQ(rows.size(), 6u);
    EXPECT_EQ(renderer.frame.style, 3);
    EXPECT_EQ(renderer.frame.fraction, 1.0f);
}

TEST_F(DropConsoleTest, NeverReadsPastTheBufferWhateverItHolds) {
    std::string junk;
    for (int i = 0; i < 7000; ++i)
        junk += static_cast<char>(1 + (i * 37) % 255);
    console.addText(junk.c_str());
    console.addText(std::string(1023, '\xff').c_str());
    press(BACKQUOTE);
    input.now = 1;
    console.draw();
    for (const ConsoleVertex& v : renderer.quads)
        EXPECT_GE(v.y, 0.0f);
    EXPECT_GT(renderer.quads.size(), 0u);
}

TEST_F(DropConsoleTest, ClosedConsoleShowsItsIdleRowsOrNothing) {
    console.addText("hello\n");
    console.draw();
    std::vector<DrawnRow> rows = renderer.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].y, 4);
    EXPECT_EQ(rows[1].text, "hello");
    EXPECT_EQ(rows[1].y, 2);
    conExecute("Console idlevis 0");
    renderer.calls = 0;
    console.draw();
    EXPECT_EQ(renderer.calls, 0);
}

TEST_F(DropConsoleTest, WipeRevealsTextFromTheRightEdge) {
    press(BACKQUOTE);
    input.now = 0.25; // half of droptime
    console.draw();
    EXPECT_FLOAT_EQ(console.dropFraction, 0.5f);
    // "]" at column 0 and the cursor at column 1: their corners lie left of the half-way
    // edge.
    ASSERT_EQ(renderer.quads.size(), 8u);
    for (const ConsoleVertex& v : renderer.quads)
        EXPECT_EQ(v.x, 0.0f);
}

TEST_F(DropConsoleTest, ConsoleCommandSetsAndShows) {
    conExecute("Console DROPTYPE 6");
    EXPECT_EQ(capture.take(), "  Width:   80\n  Height:  50\n  DropTime:0.500000\n"
                              "  DropType:6\n  IdleVis: true\n  IdleDrop:4\n"
                              "  Backdrop:0.600000\n");
    press(BACKQUOTE);
    EXPECT_EQ(console.droptype, 2); // takes effect, reduced, at the next opening
    conExecute("Console width 0");  // the layout needs a column
    EXPECT_EQ(console.width, 1);
    conExecute("Console colour 3");
    EXPECT_EQ(capture.take().find("  Width:   1\n"), 0u);
}

} // namespace

namespace {

constexpr int LEFT = 0x25, RIGHT = 0x27, HOME = 0x24, END = 0x23, DEL = 0x2E, TAB = 0x09,
              PAGE_UP = 0x21, PAGE_DOWN = 0x22;

class ConsoleKeysTest : public DropConsoleTest {
protected:
    void SetUp() override {
        DropConsoleTest::SetUp();
        press(BACKQUOTE);
        input.now = 100; // the opening is over
    }
    void key(int code, int mods = 0, int ch = 0) {
        input.queue = {ConsoleKey{code, ch, mods}};
        console.processInput();
        console.restoreInput();
    }
    // Characters as the platform reports them: each with the character it typed.
    void typeChars(const std::string& text) {
        input.queue.clear();
        for (char c : text)
            input.queue.push_back({input.keyCodeOf(c) & 0xFF, c, 0});
        console.processInput();
        console.restoreInput();
    }
    std::vector<DrawnRow> drawnRows() {
        console.draw();
        return renderer.rows();
    }
};

TEST_F(ConsoleKeysTest, TypedCharactersComeFromTheQueueNotTheFramesShiftState) {
    input.shift = true; // Shift held at the frame, but the keys typed lower case
    typeChars("cam");
    input.shift = false; // released by the frame, but the key typed a capital
    typeChars("P");
    EXPECT_EQ(inputLine(), "camP");
    key(0xBD, 0, 0); // a key that typed nothing (a dead key) adds nothing
    EXPECT_EQ(inputLine(), "camP");
}

TEST_F(ConsoleKeysTest, LineEditingMovesAndDeletesAtTheCursor) {
    typeChars("CamPs 1 2");
    for (int i = 0; i < 4; ++i)
        key(LEFT);
    key(LEFT);
    typeChars("o");
    EXPECT_EQ(inputLine(), "CamPos 1 2");
    EXPECT_EQ(console.cursor, 5);
    key(HOME);
    key(DEL);
    EXPECT_EQ(inputLine(), "amPos 1 2");
    typeChars("C");
    key(END);
    key(0x08); // Backspace deletes before the cursor
    typeChars("3");
    EXPECT_EQ(inputLine(), "CamPos 1 3");
    key(LEFT, CONSOLE_MOD_CTRL); // to the start of "3"
    key(LEFT, CONSOLE_MOD_CTRL); // to the start of "1"
    EXPECT_EQ(console.cursor, 7);
    key(RIGHT, CONSOLE_MOD_CTRL);
    EXPECT_EQ(console.cursor, 8);
    key(RIGHT);
    key(RIGHT);
    key(RIGHT); // stops at the end
    EXPECT_EQ(console.cursor, 10);
    // The cursor is drawn where it is.
    key(HOME);
    const std::vector<DrawnRow> rows = drawnRows();
    ASSERT_FALSE(rows.empty());
    bool cursorAtColumn1 = false;
    for (size_t i = 0; i < renderer.quads.size(); i += 4)
        if (renderer.quads[i].y == 49 && renderer.quads[i].x == 1 &&
            renderer.quads[i].u == ('_' % 16) / 16.0f)
            cursorAtColumn1 = true;
    EXPECT_TRUE(cursorAtColumn1);
    key('U', CONSOLE_MOD_CTRL);
    EXPECT_EQ(inputLine(), "");
    EXPECT_EQ(console.cursor, 0);
}

TEST_F(ConsoleKeysTest, ScrollbackPagesThroughOlderRowsAndStaysPut) {
    for (int i = 0; i < 500; ++i)
        console.addText(("line " + std::to_string(i) + "\n").c_str());
    std::vector<DrawnRow> rows = drawnRows();
    EXPECT_EQ(rows[1].text, "line 499");
    key(PAGE_UP); // a page: the rows of the view less the marker and one row kept
    rows = drawnRows();
    EXPECT_EQ(rows[1].text.substr(0, 4), "^   "); // the marker row
    EXPECT_EQ(rows[2].text, "line 453"); // the top row of the page before stays in view
    console.addText("new output\n");
    EXPECT_EQ(drawnRows()[2].text, "line 453"); // new text does not move the view
    key(PAGE_UP, CONSOLE_MOD_SHIFT);            // Shift: a line
    EXPECT_EQ(drawnRows()[2].text, "line 452");
    key(PAGE_DOWN, CONSOLE_MOD_SHIFT);
    EXPECT_EQ(drawnRows()[2].text, "line 453");
    key(PAGE_DOWN);
    key(PAGE_DOWN);
    EXPECT_EQ(drawnRows()[1].text, "new output");
    for (int i = 0; i < 40; ++i)
        key(PAGE_UP);
    rows = drawnRows();
    EXPECT_EQ(rows[2].text.substr(0, 5), "line "); // never past the oldest row
    input.turned = -120;                          // the wheel towards the user: down
    key(0);
    input.turned = 0;
    typeChars("x");
    key(0x0D); // Enter returns to the bottom
    rows = drawnRows();
    EXPECT_EQ(rows[1].text, "unknown cvar \"x\"");
    key(PAGE_UP);
    key(END);
    EXPECT_EQ(console.scrolledRows(), 0);
}

// The camera's names and run, as the program registers them, beside the console's own.
class CompletionTest : public ConsoleKeysTest {
protected:
    void SetUp() override {
        for (const char* name : {"CamPos", "CamAngle", "CamTrackMethod", "CamTrackLerpC",
                                 "CamTrackSlerpC", "CamOffsetPos", "CamOffsetAngle", "CamZNear",
                                 "CamZFar", "CamAdjustRatio", "CamHalfWidth", "CamHalfHeight",
                                 "cameraKeys", "camSpeed", "run"})
            names.push_back(std::make_unique<ConsoleCommand>(name, nullptr));
        ConsoleKeysTest::SetUp();
    }
    void TearDown() override {
        ConsoleKeysTest::TearDown();
        names.clear();
    }
    std::vector<std::unique_ptr<ConsoleCommand>> names;
};

TEST_F(CompletionTest, TabCompletesAsFarAsUniqueThenListsTheCandidates) {
    typeChars("Ca");
    key(TAB);
    EXPECT_EQ(inputLine(), "Cam");
    capture.take();
    key(TAB); // the second Tab lists the twelve, one a line
    const std::string listed = capture.take();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 12);
    EXPECT_NE(listed.find("CamPos\n"), std::string::npos);
    EXPECT_EQ(listed.find("cameraKeys"), std::string::npos);
    typeChars("p");
    key(TAB); // any case when no name has the typed case
    EXPECT_EQ(inputLine(), "CamPos ");
    key('U', CONSOLE_MOD_CTRL);
    typeChars("campo");
    key(TAB);
    EXPECT_EQ(inputLine(), "CamPos ");
}

TEST_F(CompletionTest, TabCompletesFileNamesAfterRun) {
    const std::string dir = testing::TempDir() + "fw_completion";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/trees");
    std::ofstream(dir + "/tree.script") << "void main() {}\n";
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    typeChars("run tr");
    key(TAB);
    const std::string afterFirst = inputLine();
    key(TAB);
    typeChars(".");
    key(TAB);
    const std::string completed = inputLine();
    std::filesystem::current_path(was);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(afterFirst, "run tree");
    EXPECT_EQ(completed, "run tree.script ");
}

TEST_F(CompletionTest, HelpNamesEachCommandAndNearMissesAreHinted) {
    capture.take();
    conExecute("help CamPos");
    EXPECT_EQ(capture.take(), "CamPos X Y Z - the camera's position\n");
    conExecute("help");
    const std::string all = capture.take();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), static_cast<long>(cvarRegistry()->size()));
    EXPECT_NE(all.find("help [NAME] - "), std::string::npos);
    conExecute("campos");
    EXPECT_EQ(capture.take(), "unknown cvar \"campos\"\ndid you mean CamPos?\n");
    conExecute("CamPso");
    EXPECT_EQ(capture.take(), "unknown cvar \"CamPso\"\ndid you mean CamPos?\n");
    conExecute("Cmpso"); // two edits away: no hint
    EXPECT_EQ(capture.take(), "unknown cvar \"Cmpso\"\n");
}

TEST_F(ConsoleKeysTest, BackdropDarkensTheOpenConsolesRows) {
    console.draw();
    EXPECT_FLOAT_EQ(renderer.frame.backdrop, 0.6f);
    EXPECT_EQ(renderer.frame.backdropRows, 50.0f);
    conExecute("Console backdrop 0");
    console.draw();
    EXPECT_EQ(renderer.frame.backdrop, 0.0f);
    key(BACKQUOTE);
    conExecute("Console backdrop 0.5");
    console.draw(); // closed: the idle rows keep the old look
    EXPECT_EQ(renderer.frame.backdrop, 0.0f);
}

} // namespace
