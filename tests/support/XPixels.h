// Reading what the X server shows, through ImageMagick's import. No Xlib here, so the
// foundation's headers can be included beside it.
#pragma once

#include "Process.h"

#include <string>

// The colour of one pixel of a window as the X server shows it, "r,g,b" in 0..255.
inline std::string windowPixel(const std::string& windowId, int x, int y) {
    return commandOutput("import -silent -window " + windowId + " -crop 1x1+" + std::to_string(x) +
                         "+" + std::to_string(y) +
                         " -depth 8 rgb:- 2>/dev/null | od -An -tu1 | "
                         "awk '{printf \"%s,%s,%s\", $1, $2, $3}'");
}
