// The text a file drop delivers on X11: one entry a line, each a file:// URI or a plain
// path. Kept apart from the window code so that the rules are tested without a display.
#pragma once

#include <string>
#include <vector>

// The paths in a dropped text, in order. file:// URIs lose the scheme and the host and
// have their %xx escapes decoded; plain paths are taken as they are. Empty lines and
// comment lines ('#') are skipped, and so is an entry whose decoding holds a NUL byte,
// since no file can be named that way.
std::vector<std::string> droppedPaths(const char* text, int length);
