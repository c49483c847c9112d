// The two services every layer may call: errorBox, the modal message the user must
// acknowledge (start-up failures, refused display modes), and requestQuit, the one way to
// end the program.
#pragma once

// 0 at start; requestQuit sets it to 1 and nothing resets it. The main loop tests it
// before every pass.
extern int quitRequested;
void requestQuit();

// printf-style; the text is cut to 1023 characters. Shows a modal box captioned "Error" with
// one OK button and returns when it is dismissed (without a display the text goes to
// standard error). Returns the box's result, which no caller needs.
int errorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where errorBox's finished text goes: by default the platform's message box. Tests install
// their own so that nothing waits for a user. Null restores the default; the previous sink
// is returned.
using ErrorBoxSink = int (*)(const char* text);
ErrorBoxSink errorBoxSetSink(ErrorBoxSink sink);
