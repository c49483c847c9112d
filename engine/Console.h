// Console output: every part of the program reports through conPrintf.
//
// The Console object holds the scroll-back text; it needs no window and no drawing, so a
// headless program can create one too. gConsole points at the one console, or is null
// while there is none: text printed then goes to the output hook if one is set, otherwise
// to standard error. A program without a console window (the command-line tool) sets an
// echo so that everything printed also appears on its standard output as it is printed:
//
//     gConsole = new Console;   // optional: keeps the scroll-back and feeds the log
//     conSetEcho(stdout);
#pragma once

#include "engine/CritSec.h"

#include <cstdio>

constexpr int TEXT_BUFFER_SIZE = 8192;
// One conPrintf call keeps at most CON_PRINTF_SIZE - 1 characters.
constexpr int CON_PRINTF_SIZE = 1024;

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

protected:
    char textBuffer[TEXT_BUFFER_SIZE];
    CritSec textLock;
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
