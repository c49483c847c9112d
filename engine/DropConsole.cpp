// The drop-down console: the backquote key opens and closes it; while open it collects a
// command line with a history and runs it on Enter, and it shows the tail of the
// scroll-back above the input line. The slide and the text layout are worked out here;
// drawing the glyphs is the renderer's.
#include "engine/Console.h"

#include "engine/ConsoleGlyphs.h"
#include "engine/Cvar.h"
#include "engine/Texture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <dirent.h>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The key codes the console reads (virtual-key codes).
constexpr int KEY_BACKSPACE = 0x08;
constexpr int KEY_TAB = 0x09;
constexpr int KEY_ENTER = 0x0D;
constexpr int KEY_SHIFT = 0x10;
constexpr int KEY_SPACE = 0x20;
constexpr int KEY_PAGE_UP = 0x21;
constexpr int KEY_PAGE_DOWN = 0x22;
constexpr int KEY_END = 0x23;
constexpr int KEY_HOME = 0x24;
constexpr int KEY_ARROW_LEFT = 0x25;
constexpr int KEY_ARROW_UP = 0x26;
constexpr int KEY_ARROW_RIGHT = 0x27;
constexpr int KEY_ARROW_DOWN = 0x28;
constexpr int KEY_DELETE = 0x2E;
constexpr int KEY_U = 'U';
constexpr int KEY_LEFT_SHIFT = 0xA0;
constexpr int KEY_RIGHT_SHIFT = 0xA1;
constexpr int SHIFT_FLAG = 0x100;
constexpr int WHEEL_NOTCH = 120;
constexpr int WHEEL_ROWS = 3; // rows a notch of the wheel scrolls

// Bytes the font has glyphs for; every other byte ends a line of the scroll-back.
bool printable(unsigned char c) {
    return c >= 32 && c <= 127;
}

int readInt(const char* text) {
    return static_cast<int>(std::clamp<long>(std::strtol(text, nullptr, 10), INT_MIN, INT_MAX));
}

// The scroll-back's rows are laid out backwards from the end of the text: a row ends at e
// and holds the printable characters before it, at most width of them. count gets their
// number; the result is where the row above ends, or -1 at the start of the text.
long rowAbove(const unsigned char* text, long e, int width, int* count) {
    long b = e;
    int n = 0;
    while (b >= 0 && printable(text[b]) && n < width) {
        --b;
        ++n;
    }
    *count = n;
    while (b >= 0 && !printable(text[b]))
        --b;
    return b;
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
    loadFont("ConsoleData/Font.bmp");
    return true;
}

void Console::loadFont(const char* name) {
    if (!font) return;
    font->release();
    if (font->load(name, true, -1, false)) return;
    // Without a font file every message, the loader's own among them, would be a row of
    // blank cells: the glyphs the program carries stand in.
    static const std::vector<uint8_t> builtIn = consolefont::pixels(false);
    font->createFromMemory(consolefont::kSize, consolefont::kSize, texgl::RGB, texgl::UNSIGNED_BYTE,
                           builtIn.data(), 3, consolefont::kSize * 3);
}

// ---------------------------------------------------------------------------
// Input

void Console::processInput() {
    keyboardSaved = false;
    if (!input) return;
    ConsoleKey keys[CONSOLE_KEY_QUEUE];
    const int count = input->queuedKeys(keys);
    for (int i = 0; i < count; ++i)
        handleKey(keys[i]);
    if (isDown) {
        const int turned = input->wheel();
        if (turned != 0) {
            const bool shift = !input->isKeyUp(KEY_SHIFT) || !input->isKeyUp(KEY_LEFT_SHIFT) ||
                               !input->isKeyUp(KEY_RIGHT_SHIFT);
            const int notches = turned / WHEEL_NOTCH != 0 ? turned / WHEEL_NOTCH
                                                          : (turned > 0 ? 1 : -1);
            scroll(notches * (shift ? 1 : WHEEL_ROWS));
        }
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
    cursor = std::clamp(cursor, 0, inputLength);
    std::memmove(lines[0] + cursor + 1, lines[0] + cursor, static_cast<size_t>(inputLength - cursor));
    lines[0][cursor++] = ch;
    lines[0][++inputLength] = '\0';
}

void Console::setInputLine(const char* text) {
    std::memset(lines[0], 0, sizeof lines[0]);
    std::strncpy(lines[0], text, CONSOLE_LINE_SIZE - 1);
    inputLength = static_cast<int>(std::strlen(lines[0]));
    cursor = inputLength;
}

void Console::handleKey(int code) {
    handleKey(ConsoleKey{code});
}

// The keys that move and delete within the input line and scroll the text. True when key
// was one of them.
bool Console::editKey(const ConsoleKey& key) {
    const bool ctrl = key.mods & CONSOLE_MOD_CTRL;
    const bool shift = key.mods & CONSOLE_MOD_SHIFT;
    cursor = std::clamp(cursor, 0, inputLength);
    const char* line = lines[0];
    switch (key.code) {
    case KEY_ARROW_LEFT:
        if (ctrl) { // to the start of this word, or of the one before
            while (cursor > 0 && line[cursor - 1] == ' ')
                --cursor;
            while (cursor > 0 && line[cursor - 1] != ' ')
                --cursor;
        } else if (cursor > 0) {
            --cursor;
        }
        return true;
    case KEY_ARROW_RIGHT:
        if (ctrl) { // past the end of this word, or of the next one
            while (cursor < inputLength && line[cursor] == ' ')
                ++cursor;
            while (cursor < inputLength && line[cursor] != ' ')
                ++cursor;
        } else if (cursor < inputLength) {
            ++cursor;
        }
        return true;
    case KEY_HOME:
        cursor = 0;
        return true;
    case KEY_END:
        cursor = inputLength;
        scroll(0);
        return true;
    case KEY_DELETE:
        if (cursor < inputLength) {
            std::memmove(lines[0] + cursor, lines[0] + cursor + 1,
                         static_cast<size_t>(inputLength - cursor));
            --inputLength;
        }
        return true;
    case KEY_BACKSPACE:
        if (cursor > 0) {
            std::memmove(lines[0] + cursor - 1, lines[0] + cursor,
                         static_cast<size_t>(inputLength - cursor + 1));
            --cursor;
            --inputLength;
        }
        return true;
    case KEY_PAGE_UP:
        scroll(shift ? 1 : pageRows());
        return true;
    case KEY_PAGE_DOWN:
        scroll(shift ? -1 : -pageRows());
        return true;
    case KEY_U:
        if (!ctrl) return false;
        setInputLine("");
        return true;
    default:
        return ctrl; // other Ctrl combinations type nothing
    }
}

void Console::handleKey(const ConsoleKey& key) {
    int code = key.code;
    if (input && code == input->keyCodeOf('`')) {
        isDown = !isDown;
        if (isDown) {
            setInputLine("");
            droptype %= 4;
            toggleTime = input->time();
        }
        return;
    }
    if (!isDown) return;
    if (code != KEY_ARROW_UP && code != KEY_ARROW_DOWN) historyIndex = 0;
    if (code == KEY_TAB) {
        complete();
        return;
    }
    tabPending = false;
    switch (code) {
    case KEY_ENTER:
        std::memmove(lines[2], lines[1], sizeof lines[0] * (CONSOLE_LINES - 2));
        std::memcpy(lines[1], lines[0], sizeof lines[0]);
        scroll(0);
        conPrintf("]%s\n", lines[0]);
        conExecute(lines[0]);
        setInputLine("");
        return;
    case KEY_SPACE:
        appendInput(' ');
        return;
    case KEY_ARROW_UP:
    case KEY_ARROW_DOWN:
        historyIndex =
            std::clamp(historyIndex + (code == KEY_ARROW_UP ? 1 : -1), 0, CONSOLE_LINES - 1);
        if (historyIndex > 0) std::memcpy(lines[0], lines[historyIndex], sizeof lines[0]);
        lines[0][CONSOLE_LINE_SIZE - 1] = '\0';
        inputLength = static_cast<int>(std::strlen(lines[0]));
        cursor = inputLength;
        return;
    default:
        break;
    }
    if (editKey(key)) return;
    // The character the key typed when it went down. A key whose source does not say takes
    // the character its code gives with the Shift key of this frame.
    if (key.ch >= 32 && key.ch < 127) {
        appendInput(static_cast<char>(key.ch));
        return;
    }
    if (key.ch != CONSOLE_CHAR_UNKNOWN || !input) return;
    if (!input->isKeyUp(KEY_SHIFT) || !input->isKeyUp(KEY_LEFT_SHIFT) ||
        !input->isKeyUp(KEY_RIGHT_SHIFT))
        code += SHIFT_FLAG;
    for (int ch = 32; ch <= 127; ++ch) {
        if (input->keyCodeOf(static_cast<char>(ch)) == code) {
            appendInput(static_cast<char>(ch));
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Completion

namespace {

// The commands whose argument is a file name.
bool takesFileName(const std::string& command) {
    return !strcasecmp(command.c_str(), "run") || !strcasecmp(command.c_str(), "load") ||
           !strcasecmp(command.c_str(), "ConsoleFont");
}

bool startsWith(const std::string& text, const std::string& prefix, bool anyCase) {
    if (text.size() < prefix.size()) return false;
    return anyCase ? !strncasecmp(text.c_str(), prefix.c_str(), prefix.size())
                   : text.compare(0, prefix.size(), prefix) == 0;
}

// The command and variable names that begin with prefix: in its own case when any do,
// otherwise in any case.
std::vector<std::string> nameCandidates(const std::string& prefix) {
    std::vector<std::string> found;
    const CvarRegistry* entries = cvarRegistry();
    if (!entries) return found;
    for (bool anyCase : {false, true}) {
        for (const ConsoleCommand* entry : *entries)
            if (startsWith(entry->name, prefix, anyCase)) found.emplace_back(entry->name);
        if (!found.empty()) break;
    }
    return found;
}

// The files and folders (ending in '/') whose path begins with prefix, a path relative to
// the working folder or absolute.
std::vector<std::string> fileCandidates(const std::string& prefix) {
    std::vector<std::string> found;
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
    const std::string start = prefix.substr(folder.size());
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !startsWith(name, start, false)) continue;
        if (name[0] == '.' && start.empty()) continue; // hidden unless asked for
        struct stat st;
        const std::string path = folder + name;
        const bool isDir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        found.push_back(path + (isDir ? "/" : ""));
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

// The longest beginning all candidates share, ignoring case when anyCase; in the first
// candidate's spelling.
std::string sharedPrefix(const std::vector<std::string>& candidates, bool anyCase) {
    std::string shared = candidates.front();
    for (const std::string& c : candidates) {
        size_t n = 0;
        while (n < shared.size() && n < c.size() &&
               (anyCase ? std::tolower(static_cast<unsigned char>(shared[n])) ==
                              std::tolower(static_cast<unsigned char>(c[n]))
                        : shared[n] == c[n]))
            ++n;
        shared.resize(n);
    }
    return shared;
}

} // namespace

void Console::complete() {
    // The word before the cursor is completed; a first word names a command, the
    // argument of run, load and ConsoleFont a file.
    cursor = std::clamp(cursor, 0, inputLength);
    const std::string line(lines[0], static_cast<size_t>(inputLength));
    const size_t wordStart = [&] {
        const size_t space = line.rfind(' ', cursor > 0 ? static_cast<size_t>(cursor - 1) : 0);
        return cursor == 0 || space == std::string::npos ? 0 : space + 1;
    }();
    const std::string word = line.substr(wordStart, static_cast<size_t>(cursor) - wordStart);
    const size_t firstSpace = line.find(' ');
    const std::string command = line.substr(0, firstSpace);
    std::vector<std::string> candidates;
    bool files = false;
    if (wordStart == 0) {
        candidates = nameCandidates(word);
    } else if (takesFileName(command) && wordStart == firstSpace + 1) {
        candidates = fileCandidates(word);
        files = true;
    }
    if (candidates.empty()) {
        tabPending = false;
        return;
    }
    if (tabPending && candidates.size() > 1) {
        for (const std::string& c : candidates)
            conPrintf("%s\n", c.c_str());
        tabPending = false;
        return;
    }
    std::string replacement = sharedPrefix(candidates, !files);
    // A unique name is finished with a space, so the arguments can follow; a folder is not.
    const bool unique = candidates.size() == 1;
    if (unique && replacement.back() != '/') replacement += ' ';
    if (replacement.size() < word.size()) replacement = word;
    const std::string edited = line.substr(0, wordStart) + replacement + line.substr(cursor);
    if (edited.size() < CONSOLE_LINE_SIZE) {
        setInputLine(edited.c_str());
        cursor = static_cast<int>(wordStart + replacement.size());
    }
    tabPending = !unique;
}

// ---------------------------------------------------------------------------
// Scrolling

int Console::pageRows() const {
    // The open console's rows above the input line, less the marker row and one row kept
    // from the page before.
    return std::max(height - 3, 1);
}

void Console::scroll(int rows) {
    CritSecLock guard(&textLock);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(textBuffer);
    const long last = static_cast<long>(strnlen(textBuffer, TEXT_BUFFER_SIZE)) - 1;
    const int rowWidth = std::max(width, 1);
    if (rows <= 0 || last < 0) {
        // Down: from the bottom, as many rows up as the view is, less rows.
        const int target = rows < 0 ? std::max(scrolledRows() + rows, 0) : 0;
        long e = last;
        for (int i = 0; i < target && e >= 0; ++i) {
            int n;
            e = rowAbove(text, e, rowWidth, &n);
        }
        scrollBytes = e >= 0 ? last - e : 0;
        return;
    }
    long e = last - scrollBytes;
    for (int i = 0; i < rows; ++i) {
        int n;
        const long above = rowAbove(text, e, rowWidth, &n);
        if (above < 0) break; // the top row stays in view
        e = above;
    }
    scrollBytes = last - e;
}

int Console::scrolledRows() const {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(textBuffer);
    const long last = static_cast<long>(strnlen(textBuffer, TEXT_BUFFER_SIZE)) - 1;
    const long view = last - scrollBytes;
    int above = 0;
    for (long e = last; e > view && e >= 0; ++above) {
        int n;
        e = rowAbove(text, e, std::max(width, 1), &n);
    }
    return above;
}

// ---------------------------------------------------------------------------
// Drawing

void Console::drawText(const char* chars, int count) {
    for (int k = 0; k < count; ++k)
        drawGlyph(static_cast<unsigned char>(chars[k]), k);
}

void Console::drawGlyph(unsigned b, int column) {
    const float u = static_cast<float>(b % 16) / 16.0f;
    const float v = (static_cast<float>(b / 16) - 2.0f) / 16.0f;
    const float s = 1.0f / 16.0f;
    const float x0 = static_cast<float>(column), x1 = x0 + 1.0f;
    // Opening style 3 reveals the text from the right edge: corners left of the edge are
    // held at the left border.
    const float left = x0 < squeeze ? 0.0f : x0;
    const float right = x1 < squeeze ? 0.0f : x1;
    glyphs.push_back({left, row, u, v});
    glyphs.push_back({right, row, u + s, v});
    glyphs.push_back({right, row + 1.0f, u + s, v + s});
    glyphs.push_back({left, row + 1.0f, u, v + s});
}

void Console::drawScrollBack(float firstRow, bool clipAbove) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(textBuffer);
    const long last = static_cast<long>(strnlen(textBuffer, TEXT_BUFFER_SIZE)) - 1;
    long e = last;
    row = firstRow;
    const int rowWidth = std::max(width, 1);
    if (isDown && scrollBytes > 0) {
        // A marker row says that newer text lies below the view.
        row -= 1.0f;
        char marker[CONSOLE_LINE_SIZE];
        const int n = std::min(rowWidth, CONSOLE_LINE_SIZE);
        for (int k = 0; k < n; ++k)
            marker[k] = k % 4 == 0 ? '^' : ' ';
        drawText(marker, n);
        e = std::max(last - scrollBytes, -1L);
    }
    while (e >= 0) {
        row -= 1.0f;
        // Rows wholly above the view cannot show unless the opening zoom brings them in.
        if (clipAbove && row + 1.0f <= 0.0f) break;
        int count;
        const long above = rowAbove(text, e, rowWidth, &count);
        drawText(textBuffer + e - count + 1, count);
        e = above;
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
    if (isDown) {
        // The cursor: an underscore laid over the cell where typing goes.
        drawGlyph('_', std::clamp(cursor, 0, inputLength) + 1);
    }
    drawScrollBack(base, !(style == 1 && dropFraction < 1.0f));

    ConsoleFrame frame{width, height, style, dropFraction};
    if (isDown && backdrop > 0.0f) {
        frame.backdrop = std::min(backdrop, 1.0f);
        frame.backdropRows = base + 1.0f;
        frame.backdropLeft = std::max(squeeze, 0.0f);
    }
    if (renderer)
        renderer->drawConsole(frame, font, glyphs.data(), static_cast<int>(glyphs.size() / 4));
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
        else if (!strcasecmp(name, "backdrop"))
            c->backdrop = std::clamp(std::strtof(value, nullptr), 0.0f, 1.0f);
    }
    conPrintf("  Width:   %d\n", c->width);
    conPrintf("  Height:  %d\n", c->height);
    conPrintf("  DropTime:%f\n", c->droptime);
    conPrintf("  DropType:%d\n", c->droptype);
    conPrintf("  IdleVis: %s\n", c->idlevis ? "true" : "false");
    conPrintf("  IdleDrop:%d\n", c->idledrop);
    conPrintf("  Backdrop:%f\n", c->backdrop);
}

// ConsoleFont file: the console's glyphs from another picture.
void consoleFontCommand(int argc, const char* const* argv) {
    if (argc < 2 || !gConsole) return;
    gConsole->loadFont(argv[1]);
}

ConsoleCommand consoleCmd("Console", consoleCommand);
ConsoleCommand consoleFontCmd("ConsoleFont", consoleFontCommand);

} // namespace
