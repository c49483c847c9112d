#include "foundation/ErrorBox.h"

#include "platform/Platform.h"

#include <cstdarg>
#include <cstdio>

int quitRequested = 0;

namespace {

int showMessageBox(const char* text) {
    return platMessageBox(text, "Error");
}

ErrorBoxSink sink = showMessageBox;

} // namespace

void requestQuit() {
    quitRequested = 1;
}

int errorBox(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
    va_end(args);
    return sink(text);
}

ErrorBoxSink errorBoxSetSink(ErrorBoxSink newSink) {
    ErrorBoxSink old = sink;
    sink = newSink ? newSink : showMessageBox;
    return old;
}
