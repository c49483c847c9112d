// The console: every part of the program reports through conPrintf, and in the window the
// same object is the drop-down console that shows that text and takes command lines.
//
// The Console object holds the scroll-back text; it needs no window and no drawing, so a
// headless program can create one too. The drop-down part (init, input, drawing; in
// DropConsole.cpp) is used only by the windowed program, which gives it the keyboard and
// clock through ConsoleInput and draws it through a ConsoleRenderer. gConsole points at the one
// console, or is null while there is none: text printed then goes to the output hook if one is set,
// otherwise to standard error. A program without a console window (the command-line tool) sets an
// echo so that everything printed also appears on its standard output as it is printed:
//
//     gConsole = new Console;   // optional: keeps the scroll-back and feeds the log
//     conSetEcho(stdout);
#pragma once

#include "engine/CritSec.h"

#include <cstdio>
#include <vector>

class Texture;

constexpr int TEXT_BUFFER_SIZE = 8192;
// One conPrintf call keeps at most CON_PRINTF_SIZE - 1 characters.
constexpr int CON_PRINTF_SIZE = 1024;

constexpr int CONSOLE_LINES = 32;      // the input line and 31 lines of history
constexpr int CONSOLE_LINE_SIZE = 256; // at most 255 characters a line
constexpr int CONSOLE_KEY_QUEUE = 32;  // the keyboard's ring of queued keys

// One key press for text entry: its key code, the character it typed when it went down (0
// for none; CONSOLE_CHAR_UNKNOWN when the source does not say) and the modifiers held then
// (CONSOLE_MOD_ bits).
constexpr int CONSOLE_CHAR_UNKNOWN = -1;
struct ConsoleKey {
    int code;
    int ch = CONSOLE_CHAR_UNKNOWN;
    int mods = 0;
};
constexpr int CONSOLE_MOD_SHIFT = 1;
constexpr int CONSOLE_MOD_CTRL = 2;

// What the drop-down console needs from the keyboard and the clock of the layers above.
class ConsoleInput {
public:
    virtual ~ConsoleInput() = default;
    // The clock's reading in seconds.
    virtual double time() = 0;
    // The key code that types ch, with the shift flag 0x100 when Shift is needed.
    virtual int keyCodeOf(char ch) = 0;
    // The key presses queued in this frame, oldest first, into keys; returns how many.
    virtual int queuedKeys(ConsoleKey keys[CONSOLE_KEY_QUEUE]) = 0;
    virtual bool isKeyUp(int key) = 0;
    // The wheel turned during this frame: +120 a notch away from the user.
    virtual int wheel() { return 0; }
    // Copies the whole keyboard aside, then resets it: the rest of the frame sees no key.
    virtual void saveAndResetKeyboard() = 0;
    // Puts the copy back.
    virtual void restoreKeyboard() = 0;
};

// One corner of a glyph's quad: console cells (x right, y down) and font coordinates.
struct ConsoleVertex {
    float x, y, u, v;
};

// How the console is laid over the view this frame.
struct ConsoleFrame {
    int width, height; // the view is width x height cells
    int style;         // opening style: 1 zoom and spin, 2 unfold, others none here
    float fraction;    // opening progress 0..1
    // A dark backdrop of this opacity behind the rows from the top down to backdropRows,
    // from x = backdropLeft to the right edge; none at opacity 0.
    float backdrop = 0.0f;
    float backdropRows = 0.0f;
    float backdropLeft = 0.0f;
};

// Draws the console's glyphs: quadCount quads of four corners each, in order.
class ConsoleRenderer {
public:
    virtual ~ConsoleRenderer() = default;
    virtual void drawConsole(const ConsoleFrame& frame, Texture* font, const ConsoleVertex* quads,
                             int quadCount) = 0;
};

class Console {
public:
    Console();
    virtual ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Appends a finished text (and writes it to the log while logging is on). When the
    // buffer would overflow, as many characters as the text has are dropped from the
    // front, wherever the cut falls.
    void addText(const char* text);

    // The scroll-back: one NUL-terminated string, lines separated by '\n'.
    const char* text() const { return textBuffer; }

    // ---- The drop-down console ----

    // Sets the size in cells and the opening defaults, clears the lines and loads the font
    // "ConsoleData/Font.bmp". False only when no font texture could be made; a font that
    // does not load leaves the cells untextured.
    bool init(int width, int height);
    // The font from a picture file; when it cannot be loaded, the built-in glyphs.
    void loadFont(const char* name);
    void setInput(ConsoleInput* newInput) { input = newInput; }
    void setRenderer(ConsoleRenderer* newRenderer) { renderer = newRenderer; }

    // Once per frame after the keyboard update: takes the frame's queued keys; while open,
    // hides the keyboard from the rest of the frame.
    void processInput();
    // After the application's frame: the keyboard as it was.
    void restoreInput();
    // Last in the frame.
    void draw();
    // One queued key code (a virtual-key code). A key whose character is unknown takes the
    // one its code and the Shift key's state of the frame give.
    void handleKey(int code);
    void handleKey(const ConsoleKey& key);
    // Scrolls the open console's text up (positive) or down by rows; never past its top,
    // and 0 or less at the bottom returns there.
    void scroll(int rows);
    // Rows the view is scrolled up from the newest text (0 at the bottom).
    int scrolledRows() const;
    // Adds count characters to the current row of the frame's glyphs.
    void drawText(const char* chars, int count);

    // Settings, as the "Console" command shows them.
    int historyIndex;
    int inputLength;
    char lines[CONSOLE_LINES][CONSOLE_LINE_SIZE]; // 0: the input line; 1..31: newest first
    Texture* font;
    bool isDown;
    bool idlevis;
    int width;
    int height;
    int idledrop;
    double droptime;
    int droptype;
    double toggleTime;
    float dropFraction;
    int cursor = 0;         // where typing goes in the input line, 0..inputLength
    float backdrop = 0.6f;  // opacity of the dark backdrop behind the open console's rows

protected:
    char textBuffer[TEXT_BUFFER_SIZE];
    CritSec textLock;

private:
    void appendInput(char ch);
    void drawScrollBack(float firstRow, bool clipAbove);
    void drawGlyph(unsigned code, int column);
    void setInputLine(const char* text);
    bool editKey(const ConsoleKey& key);
    void complete();
    int pageRows() const;

    // The view's newest row ends this many bytes before the text's end; 0: at the bottom.
    // New text moves the end, not the view.
    long scrollBytes = 0;
    bool tabPending = false; // the last key was a Tab that left several candidates

    bool keyboardSaved = false;
    ConsoleInput* input = nullptr;
    ConsoleRenderer* renderer = nullptr;
    std::vector<ConsoleVertex> glyphs; // this frame's quads, reserved once
    float row = 0;                     // the row drawText writes to
    float squeeze = 0;                 // opening style 3: corners left of this go to x = 0
};

extern Console* gConsole;

// printf-style; at most 1023 characters per call. Callers end messages with "\n".
// Safe before the console exists and after it is gone: the text then goes to stderr.
void conPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called with every text conPrintf produces, in addition to the console's buffer (or
// instead of stderr while there is no console). Null removes the hook. The hook must not
// print through conPrintf itself.
using ConsoleOutputHook = void (*)(const char* text, void* user);
void conSetOutputHook(ConsoleOutputHook hook, void* user);

// Shorthand for a hook that writes every text to stream and flushes it; null removes it.
void conSetEcho(FILE* stream);
