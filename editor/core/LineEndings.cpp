/*
 * load splits the bytes into a view and a record with one entry per break. store joins them back,
 * and inserted and removed keep the record aligned with the view's breaks between the two calls.
 */
#include "editor/core/LineEndings.h"

#include <algorithm>

std::string LineEndings::load(std::string_view text) {
    crlf_.clear();
    std::string view;
    view.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR not followed by LF stays in the view as a byte. For example, "a\r\nb\n" gives the
        // view "a\nb\n" and the record {true, false}.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            crlf_.push_back(true);
            view += '\n';
            ++i;
        } else {
            if (text[i] == '\n') crlf_.push_back(false);
            view += text[i];
        }
    }
    return view;
}

std::string LineEndings::store(std::string_view viewText) const {
    std::string text;
    text.reserve(viewText.size() + crlf_.size());
    size_t index = 0;
    for (char c : viewText) {
        if (c == '\n') {
            // Breaks beyond the record (which edits never make) stay bare.
            if (index < crlf_.size() && crlf_[index]) text += '\r';
            ++index;
        }
        text += c;
    }
    return text;
}

void LineEndings::inserted(int line, int count) {
    if (count <= 0 || line < 0) return;
    // Line indexes past the record clamp to its end, where a new break copies the kind of the last
    // break.
    const size_t at = std::min(static_cast<size_t>(line), crlf_.size());
    bool kind = false;
    if (at < crlf_.size())
        kind = crlf_[at];
    else if (at > 0)
        kind = crlf_[at - 1];
    crlf_.insert(crlf_.begin() + static_cast<long>(at), static_cast<size_t>(count), kind);
}

void LineEndings::removed(int line, int count) {
    if (count <= 0 || line < 0) return;
    const size_t at = std::min(static_cast<size_t>(line), crlf_.size());
    // Removing more breaks than remain stops at the record's end.
    const size_t end = std::min(at + static_cast<size_t>(count), crlf_.size());
    crlf_.erase(crlf_.begin() + static_cast<long>(at), crlf_.begin() + static_cast<long>(end));
}
