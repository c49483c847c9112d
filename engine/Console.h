// Console output: every part of the program reports through conPrintf.
#pragma once

// printf-style; at most 1023 characters per call. Callers end messages with "\n".
// Safe before the console exists and after it is gone: the text then goes to stderr.
void conPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
