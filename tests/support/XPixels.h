// Reading what the X server shows, through ImageMagick's import. No Xlib here, so the
// foundation's headers can be included beside it.
#pragma once

#include "Process.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The colour of one pixel of a window as the X server shows it, "r,g,b" in 0..255.
inline std::string windowPixel(const std::string& windowId, int x, int y) {
    return commandOutput("import -silent -window " + windowId + " -crop 1x1+" + std::to_string(x) +
                         "+" + std::to_string(y) +
                         " -depth 8 rgb:- 2>/dev/null | od -An -tu1 | "
                         "awk '{printf \"%s,%s,%s\", $1, $2, $3}'");
}

// The pixels of a rectangle of a window as the X server shows it, RGB bytes row by row.
inline std::vector<uint8_t> windowRegion(const std::string& windowId, int x, int y, int w, int h) {
    std::vector<uint8_t> rgb;
    const std::string command = "import -silent -window " + windowId + " -crop " +
                                std::to_string(w) + "x" + std::to_string(h) + "+" +
                                std::to_string(x) + "+" + std::to_string(y) +
                                " -depth 8 rgb:- 2>/dev/null";
    if (FILE* p = popen(command.c_str(), "r")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            rgb.insert(rgb.end(), buf, buf + n);
        pclose(p);
    }
    return rgb;
}
