// The drop-down console: the backquote key opens and closes it; while open it collects a
// command line with a history and runs it on Enter, and it shows the tail of the
// scroll-back above the input line. The slide and the text layout are worked out here;
// drawing the glyphs is the renderer's.
#include "engine/Console.h"

#include "engine/Cvar.h"
#include "engine/Texture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// The key codes the console reads (virtual-key codes).
constexpr int KEY_BACKSPACE = 0x08;
constexpr int KEY_ENTER = 0x0D;
constexpr int KEY_SHIFT = 0x10;
constexpr int KEY_SPACE = 0x20;
constexpr int KEY_ARROW_UP = 0x26;
constexpr int KEY_ARROW_DOWN = 0x28;
constexpr int KEY_LEFT_SHIFT = 0xA0;
constexpr int KEY_RIGHT_SHIFT = 0xA1;
constexpr int SHIFT_FLAG = 0x100;

// Bytes the font has glyphs for; every other byte ends a line of the scroll-back.
bool printable(unsigned char c) {
    return c >= 32 && c <= 127;
}

int readInt(const char* text) {
    return static_cast<int>(std::clamp<long>(std::strtol(text, nullptr, 10), INT_MIN, INT_MAX));
}

} // namespace

bool Console::init(int newWidth, int newHeight) {
    // The row layout needs at least one cell each way.
    width = std::max(newWidth, 1);
    height = std::max(newHeight, 1);
    droptype = 3;
    droptime = 0.5;
    idledrop = 4;
    idlevis = true;
    std::memset(lines, 0, sizeof lines);
    historyIndex = 0;
    inputLength = 0;
    glyphs.reserve((TEXT_BUFFER_SIZE + CONSOLE_LINE_SIZE + 1) * 4);
    delete font;
    font = new (std::nothrow) Texture;
    if (!font) return false;
    font->load("ConsoleData/Font.bmp", true, -1, false);
    return true;
}

// ---------------------------------------------------------------------------
// Input

void Console::processInput() {
    keyboardSaved = false;
    if (!input) return;
    int codes[CONSOLE_KEY_QUEUE];
    const int count = input->queuedKeys(codes);
    for (int i = 0; i < count; ++i)
        handleKey(codes[i]);
    if (isDown) {
        keyboardSaved = true;
        input->saveAndResetKeyboard();
    }
}

void Console::restoreInput() {
    if (keyboardSaved && input) input->restoreKeyboard();
    keyboardSaved = false;
}

void Console::appendInput(char ch) {
    if (inputLength >= CONSOLE_LINE_SIZE - 1) return;
    lines[0][inputLength++] = ch;
    lines[0][inputLength] = '\0';
}

void Console::handleKey(int code) {
    if (input && code == input->keyCodeOf('`')) {
        isDown = !isDown;
        if (isDown) {
            std::memset(lines[0], 0, sizeof lines[0]);
            inputLength = 0;
            droptype %= 4;
            toggleTime = input->time();
        }
        return;
    }
    if (!isDown) return;
    if (code != KEY_ARROW_UP && code != KEY_ARROW_DOWN) historyIndex = 0;
    switch (code) {
    case KEY_ENTER:
        std::memmove(lines[2], lines[1], sizeof lines[0] * (CONSOLE_LINES - 2));
        std::memcpy(lines[1], lines[0], sizeof lines[0]);
        conPrintf("]%s\n", lines[0]);
        conExecute(lines[0]);
        std::memset(lines[0], 0, sizeof lines[0]);
        inputLength = 0;
        return;
    case KEY_SPACE:
        appendInput(' ');
        return;
    case KEY_BACKSPACE:
        if (inputLength > 0) lines[0][--inputLength] = '\0';
        return;
    case KEY_ARROW_UP:
    case KEY_ARROW_DOWN:
        historyIndex =
            std::clamp(historyIndex + (code == KEY_ARROW_UP ? 1 : -1), 0, CONSOLE_LINES - 1);
        if (historyIndex > 0) std::memcpy(lines[0], lines[historyIndex], sizeof lines[0]);
        lines[0][CONSOLE_LINE_SIZE - 1] = '\0';
        inputLength = static_cast<int>(std::strlen(lines[0]));
        return;
    default:
        break;
    }
    if (input && (!input->isKeyUp(KEY_SHIFT) || !input->isKeyUp(KEY_LEFT_SHIFT) ||
                  !input->isKeyUp(KEY_RIGHT_SHIFT)))
        code += SHIFT_FLAG;
    for (int ch = 32; ch <= 127; ++ch) {
        if (input && input->keyCodeOf(static_cast<char>(ch)) == code) {
            appendInput(static_cast<char>(ch));
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

void Console::drawText(const char* chars, int count) {
    for (int k = 0; k < count; ++k) {
        const unsigned b = static_cast<unsigned char>(chars[k]);
        const float u = static_cast<float>(b % 16) / 16.0f;
        const float v = (static_cast<float>(b / 16) - 2.0f) / 16.0f;
        const float s = 1.0f / 16.0f;
        const float x0 = static_cast<float>(k), x1 = x0 + 1.0f;
        // Opening style 3 reveals the text from the right edge: corners left of the edge
        // are held at the left border.
        const float left = x0 < squeeze ? 0.0f : x0;
        const float right = x1 < squeeze ? 0.0f : x1;
        glyphs.push_back({left, row, u, v});
        glyphs.push_back({right, row, u + s, v});
        glyphs.push_back({right, row + 1.0f, u + s, v + s});
        glyphs.push_back({left, row + 1.0f, u, v + s});
    }
}

void Console::drawScrollBack(float firstRow, bool clipAbove) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(textBuffer);
    long e = static_cast<long>(strnlen(textBuffer, TEXT_BUFFER_SIZE)) - 1;
    row = firstRow;
    const int rowWidth = std::max(width, 1);
    while (e >= 0) {
        row -= 1.0f;
        // Rows wholly above the view cannot show unless the opening zoom brings them in.
        if (clipAbove && row + 1.0f <= 0.0f) break;
        long b = e;
        int count = 0;
        while (b >= 0 && printable(text[b]) && count < rowWidth) {
            --b;
            ++count;
        }
        drawText(textBuffer + b + 1, count);
        e = b;
        while (e >= 0 && !printable(text[e]))
            --e;
    }
}

void Console::draw() {
    float base;
    if (isDown)
        base = static_cast<float>(height - 1);
    else if (idlevis)
        base = static_cast<float>(idledrop);
    else
        return;

    const double now = input ? input->time() : 0.0;
    // With no opening time at all the console is simply open.
    const double f = droptime > 0.0 ? (now - toggleTime) / droptime : 1.0;
    dropFraction = static_cast<float>(std::isnan(f) ? 1.0 : std::clamp(f, 0.0, 1.0));

    const int style = droptype;
    squeeze = style == 3 ? (1.0f - dropFraction) * static_cast<float>(width) : -1.0f;
    glyphs.clear();
    row = base;
    char inputRow[CONSOLE_LINE_SIZE + 1];
    inputRow[0] = ']';
    std::memcpy(inputRow + 1, lines[0], static_cast<size_t>(inputLength));
    drawText(inputRow, inputLength + 1);
    drawScrollBack(base, !(style == 1 && dropFraction < 1.0f));

    if (renderer)
        renderer->drawConsole({width, height, style, dropFraction}, font, glyphs.data(),
                              static_cast<int>(glyphs.size() / 4));
}

// ---------------------------------------------------------------------------
// Commands

namespace {

// Console [setting value]: changes one setting, then shows them all.
void consoleCommand(int argc, const char* const* argv) {
    Console* c = gConsole;
    if (!c) return;
    if (argc > 2) {
        const char* name = argv[1];
        const char* value = argv[2];
        if (!strcasecmp(name, "width"))
            c->width = std::max(readInt(value), 1);
        else if (!strcasecmp(name, "height"))
            c->height = std::max(readInt(value), 1);
        else if (!strcasecmp(name, "droptime"))
            c->droptime = std::strtod(value, nullptr);
        else if (!strcasecmp(name, "droptype"))
            c->droptype = readInt(value);
        else if (!strcasecmp(name, "idlevis"))
            c->idlevis = readInt(value) != 0;
        else if (!strcasecmp(name, "idledrop"))
            c->idledrop = readInt(value);
    }
    conPrintf("  Width:   %d\n", c->width);
    conPrintf("  Height:  %d\n", c->height);
    conPrintf("  DropTime:%f\n", c->droptime);
    conPrintf("  DropType:%d\n", c->droptype);
    conPrintf("  IdleVis: %s\n", c->idlevis ? "true" : "false");
    conPrintf("  IdleDrop:%d\n", c->idledrop);
}

// ConsoleFont file: the console's glyphs from another picture.
void consoleFontCommand(int argc, const char* const* argv) {
    if (argc < 2 || !gConsole || !gConsole->font) return;
    gConsole->font->release();
    gConsole->font->load(argv[1], true, -1, false);
}

ConsoleCommand consoleCmd("Console", consoleCommand);
ConsoleCommand consoleFontCmd("ConsoleFont", consoleFontCommand);

} // namespace
