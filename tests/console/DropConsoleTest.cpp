// The drop-down console without a window: key handling, history, the keyboard hand-over and
// the layout of the glyphs it draws, through a fake keyboard and a recording renderer.
#include "../modeller/Capture.h"
#include "engine/Console.h"
#include "engine/Cvar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int BACKQUOTE = 0xC0, ENTER = 0x0D, BACK = 0x08, UP = 0x26, DOWN = 0x28, SHIFT = 0x10;

// A keyboard with a US layout for letters, digits, space, '-', '_' and the backquote.
class FakeInput : public ConsoleInput {
public:
    double now = 0.0;
    std::vector<int> queue;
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
    int queuedKeys(int codes[CONSOLE_KEY_QUEUE]) override {
        for (size_t i = 0; i < queue.size(); ++i)
            codes[i] = queue[i];
        return static_cast<int>(queue.size());
    }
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
        input.queue = {code};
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
    input.queue = {'A'};
    console.processInput();
    console.restoreInput();
    EXPECT_EQ(input.saves, 0);
    input.queue = {BACKQUOTE, 'A'};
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
    EXPECT_EQ(rows[0].text, "]hi");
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
    // "]" at column 0: both of its corners lie left of the half-way edge.
    ASSERT_EQ(renderer.quads.size(), 4u);
    for (const ConsoleVertex& v : renderer.quads)
        EXPECT_EQ(v.x, 0.0f);
}

TEST_F(DropConsoleTest, ConsoleCommandSetsAndShows) {
    conExecute("Console DROPTYPE 6");
    EXPECT_EQ(capture.take(), "  Width:   80\n  Height:  50\n  DropTime:0.500000\n"
                              "  DropType:6\n  IdleVis: true\n  IdleDrop:4\n");
    press(BACKQUOTE);
    EXPECT_EQ(console.droptype, 2); // takes effect, reduced, at the next opening
    conExecute("Console width 0");  // the layout needs a column
    EXPECT_EQ(console.width, 1);
    conExecute("Console colour 3");
    EXPECT_EQ(capture.take().find("  Width:   1\n"), 0u);
}

} // namespace
