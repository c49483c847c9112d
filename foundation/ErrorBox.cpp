/*
 * Holds the program's quit flag and the close hooks, and sends error and question boxes through
 * replaceable sinks, each defaulting to the platform's box.
 */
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

int showQuestionBox(const char* text, const char* const* answers, int count) {
    return platQuestionBox(text, "Question", answers, count);
}

QuestionBoxSink questionSink = showQuestionBox;
CloseHook closeHook = nullptr;
SignalCloseHook signalCloseHook = nullptr;

} // namespace

void requestQuit() {
    quitRequested = 1;
}

void requestClose() {
    // Without a hook the quit goes ahead; a hook that returns false cancels it.
    if (!closeHook || closeHook()) requestQuit();
}

void requestCloseForSignal() {
    // The signal hook runs first, but the quit follows whatever it does.
    if (signalCloseHook) signalCloseHook();
    requestQuit();
}

void setSignalCloseHook(SignalCloseHook hook) {
    signalCloseHook = hook;
}

CloseHook setCloseHook(CloseHook hook) {
    CloseHook old = closeHook;
    closeHook = hook;
    return old;
}

int questionBox(const char* text, const char* const* answers, int count) {
    if (count <= 0) return -1;
    const int answer = questionSink(text, answers, count);
    // An answer out of range counts as the last one: with three answers, -1 gives 2.
    return answer >= 0 && answer < count ? answer : count - 1;
}

QuestionBoxSink questionBoxSetSink(QuestionBoxSink newSink) {
    QuestionBoxSink old = questionSink;
    questionSink = newSink ? newSink : showQuestionBox;
    return old;
}

int errorBox(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // A formatting error leaves an empty text instead of unset bytes.
    if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
    va_end(args);
    return sink(text);
}

ErrorBoxSink errorBoxSetSink(ErrorBoxSink newSink) {
    ErrorBoxSink old = sink;
    // Null restores the default, so errorBox never calls a null sink.
    sink = newSink ? newSink : showMessageBox;
    return old;
}
