#include "platform/DropText.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a file:// URI, decoded; false when it names no usable path.
bool uriPath(const std::string& uri, std::string* path) {
    const size_t slash = uri.find('/', 7); // past "file://" and the host name, if any
    if (slash == std::string::npos) return false;
    path->clear();
    for (size_t i = slash; i < uri.size(); ++i) {
        // Both hex digits are read only when two more characters follow, so a '%' near the end is
        // kept as it is: "a%2" stays "a%2".
        const int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
        const int low = i + 2 < uri.size() ? hexValue(uri[i + 2]) : -1;
        if (uri[i] == '%' && high >= 0 && low >= 0) {
            // For example, "%2F" gives 2*16 + 15 = 47, which is '/'.
            const char c = static_cast<char>(high * 16 + low);
            if (c == '\0') return false;
            *path += c;
            // Skips the two digits; the loop's ++i then moves past the escape.
            i += 2;
        } else {
            *path += uri[i];
        }
    }
    return true;
}

} // namespace

std::vector<std::string> droppedPaths(const char* text, int length) {
    std::vector<std::string> paths;
    std::string line;
    auto finish = [&]() {
        // finish runs at every CR or LF, so a CR LF pair leaves an empty line between the two,
        // which this skips.
        if (line.empty() || line[0] == '#') {
            line.clear();
            return;
        }
        std::string path;
        if (line.compare(0, 7, "file://") != 0)
            paths.push_back(line);
        else if (uriPath(line, &path) && !path.empty())
            paths.push_back(path);
        line.clear();
    };
    // Stops after length bytes or at the first NUL, whichever comes first.
    for (int i = 0; i < length && text[i]; ++i) {
        if (text[i] == '\n' || text[i] == '\r')
            finish();
        else
            line += text[i];
    }
    // Picks up a last line that has no line end.
    finish();
    return paths;
}
