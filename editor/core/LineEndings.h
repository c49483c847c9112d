// Line breaks between the script text's bytes and an editor view that shows no carriage
// returns. The text keeps its bytes exactly as they were loaded; the view holds a bare line
// feed for each CR LF pair, and this remembers, break by break, which ones were pairs. Edits
// in the view move that record along, so the bytes handed back differ from the loaded ones
// only where the user changed something.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class LineEndings {
public:
    // The view's text for a script text: every CR LF becomes LF, and is remembered.
    std::string load(std::string_view text);
    // The script text for the view's text: each remembered pair is a CR LF again.
    std::string store(std::string_view viewText) const;

    // An edit in the view: count line breaks inserted into, or removed after the start
    // of, line `line` (0 for the first). A new break takes the kind of the break that ends
    // the line it is typed into (the last line: the one before it).
    void inserted(int line, int count);
    void removed(int line, int count);

    int breaks() const { return static_cast<int>(crlf_.size()); }
    bool isPair(int index) const { return crlf_[index]; }

private:
    std::vector<bool> crlf_; // one per line break of the view, in order
};
