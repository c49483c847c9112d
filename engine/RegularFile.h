// Opening files that are read whole (scripts, images): the open never waits, and only a
// regular file is accepted. A FIFO without a writer or a terminal would otherwise hold the
// program in open() for ever, and /dev/zero would feed a reader until memory runs out.
#pragma once

#include <cstdio>

// The reason given when a path names something other than a regular file or a folder (a
// FIFO, a device, a socket). Negative, so that it never equals an errno value.
inline constexpr int kErrorNotRegularFile = -1;

// Opens path for reading in binary mode. Null when it cannot be opened or is not a regular
// file; *error (if given) then holds the errno value, EISDIR for a folder, or
// kErrorNotRegularFile.
FILE* openRegularFile(const char* path, int* error = nullptr);

// The text for an errno value or kErrorNotRegularFile ("not a regular file").
const char* fileErrorText(int error);
