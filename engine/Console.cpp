/*
 * Routes all printed text: conPrintf formats into a fixed buffer and hands it to the output hook,
 * then to gConsole's scroll-back, or to stderr when neither exists. The hook, its user pointer and
 * the echo stream are file-wide state set by conSetOutputHook and conSetEcho; addText appends
 * under textLock and trims the oldest bytes.
 */
#include "engine/Console.h"

#include "engine/ConsoleLog.h"
#include "engine/Texture.h"

#include <cstdarg>
#include <cstring>

Console* gConsole = nullptr;

namespace {

ConsoleOutputHook outputHook = nullptr;
void* outputHookUser = nullptr;
FILE* echoStream = nullptr;

void echoToStream(const char* text, void*) {
    std::fputs(text, echoStream);
    std::fflush(echoStream);
}

} // namespace

Console::Console()
    : historyIndex(0), inputLength(0), lines{}, font(nullptr), isDown(false), idlevis(true),
      width(80), height(50), idledrop(4), droptime(0.5), droptype(3), toggleTime(0),
      dropFraction(0), textBuffer{} {}

Console::~Console() {
    delete font;
    if (gConsole == this) gConsole = nullptr;
}

void Console::addText(const char* text) {
    CritSecLock guard(&textLock);
    size_t n = std::strlen(text);
    conLog().write(text, n);
    if (n == 0) return;
    // Longer texts are a caller's mistake; keep their tail, which is what fits.
    if (n > TEXT_BUFFER_SIZE - 1) {
        text += n - (TEXT_BUFFER_SIZE - 1);
        n = TEXT_BUFFER_SIZE - 1;
    }
    size_t cur = std::strlen(textBuffer);
    // A view scrolled back stays on the rows it shows.
    if (scrollBytes > 0) scrollBytes += static_cast<long>(n);
    // Example: cur 8000 plus n 300 exceeds 8191, so keep is 7700 after dropping the first 300
    // bytes, and the text ends 8000 long; when n is 8191 keep is 0 and all old text goes.
    if (cur + n > TEXT_BUFFER_SIZE - 1) {
        // Dropping exactly n characters keeps the work per append constant.
        size_t keep = cur > n ? cur - n : 0;
        std::memmove(textBuffer, textBuffer + (cur - keep), keep);
        textBuffer[keep] = '\0';
        cur = keep;
    }
    std::memcpy(textBuffer + cur, text, n + 1);
}

void conPrintf(const char* format, ...) {
    char text[CON_PRINTF_SIZE];
    va_list args;
    va_start(args, format);
    // A formatting error leaves an empty text rather than whatever the buffer holds; longer output
    // is cut at CON_PRINTF_SIZE - 1 characters.
    if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
    va_end(args);

    if (outputHook) outputHook(text, outputHookUser);
    if (gConsole)
        gConsole->addText(text);
    else if (!outputHook)
        std::fputs(text, stderr);
}

void conSetOutputHook(ConsoleOutputHook hook, void* user) {
    outputHook = hook;
    outputHookUser = user;
    echoStream = nullptr;
}

void conSetEcho(FILE* stream) {
    conSetOutputHook(stream ? echoToStream : nullptr, nullptr);
    // Set after the hook because conSetOutputHook clears echoStream.
    echoStream = stream;
}
