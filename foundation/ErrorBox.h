// The two services every layer may call: errorBox, the modal message the user must
// acknowledge (start-up failures, refused display modes), and requestQuit, the one way to
// end the program.
#pragma once

// 0 at start; requestQuit sets it to 1 and nothing resets it. The main loop tests it
// before every pass.
extern int quitRequested;
void requestQuit();

// Closes the program as the main window's close button does: the close hook, when one is
// installed (the editor's "Save changes to NAME?"), decides whether the quit goes ahead;
// without one, the program quits. File > Exit and the `quit` command come here too. Call
// it from the main loop's thread.
void requestClose();
// A stop signal (SIGINT, SIGTERM, SIGHUP) closes without asking: nobody may be there to
// answer. The signal hook keeps what would be lost (the recovery file), then the program
// quits.
void requestCloseForSignal();
using SignalCloseHook = void (*)();
void setSignalCloseHook(SignalCloseHook hook);
// True lets the quit go ahead. Null removes the hook; the previous one is returned.
using CloseHook = bool (*)();
CloseHook setCloseHook(CloseHook hook);

// printf-style; the text is cut to 1023 characters. Shows a modal box captioned "Error" with
// one OK button and returns when it is dismissed (without a display the text goes to
// standard error). Returns the box's result, which no caller needs.
int errorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where errorBox's finished text goes: by default the platform's message box. Tests install
// their own so that nothing waits for a user. Null restores the default; the previous sink
// is returned.
using ErrorBoxSink = int (*)(const char* text);
ErrorBoxSink errorBoxSetSink(ErrorBoxSink sink);

// A modal question with up to three answers, captioned "Question"; returns the index of
// the chosen answer. Closing the box without choosing (Escape, its close button) gives the
// last answer, which should be the one that changes nothing. The question goes to its
// own sink beside errorBox's, so tests answer it; by default the platform's question box.
int questionBox(const char* text, const char* const* answers, int count);
using QuestionBoxSink = int (*)(const char* text, const char* const* answers, int count);
QuestionBoxSink questionBoxSetSink(QuestionBoxSink sink);
