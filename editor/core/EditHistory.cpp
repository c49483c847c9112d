/*
 * Changes arrive through record or recordWhole. While joinable_ allows it, join grows the newest
 * undo step; otherwise push appends a new step and trims the oldest ones by step count and total
 * bytes. Undo and redo move steps between the two stacks, and every recorded change empties the
 * redo stack.
 */
#include "editor/core/EditHistory.h"

#include <utility>

namespace {

// Steps kept for undo; the oldest go first.
constexpr size_t kMaxSteps = 1000;

// One character: one byte other than a line break, or one UTF-8 sequence.
bool isSingleChar(const std::string& s) {
    if (s.empty() || s[0] == '\n') return false;
    const unsigned char lead = static_cast<unsigned char>(s[0]);
    // The lead byte gives the sequence length. For "é" (C3 A9) the lead 0xC3 is below 0xE0, so the
    // length is 2 and the string counts as one character; a line break never does.
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return s.size() == length;
}

} // namespace

void EditHistory::record(int position, const std::string& removed, const std::string& inserted) {
    if (removed.empty() && inserted.empty()) return;
    redo_.clear();
    if (!join(position, removed, inserted)) push({position, removed, inserted});
    // A step ends at a line break or at any change larger than one character.
    joinable_ = isSingleChar(inserted) || (inserted.empty() && isSingleChar(removed));
}

void EditHistory::recordWhole(const std::string& before, const std::string& after) {
    redo_.clear();
    push({0, before, after, true});
    joinable_ = false;
}

void EditHistory::push(TextEdit step) {
    undo_.push_back(std::move(step));
    size_t bytes = 0;
    for (const TextEdit& e : undo_)
        bytes += e.removed.size() + e.inserted.size();
    size_t drop = 0;
    // At least one step is always kept, even when it alone exceeds maxBytes_. For example, a
    // 1001st step drops only the oldest one.
    while (undo_.size() - drop > 1 && (undo_.size() - drop > kMaxSteps || bytes > maxBytes_)) {
        bytes -= undo_[drop].removed.size() + undo_[drop].inserted.size();
        ++drop;
    }
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<long>(drop));
}

bool EditHistory::join(int position, const std::string& removed, const std::string& inserted) {
    if (!joinable_ || undo_.empty()) return false;
    TextEdit& last = undo_.back();
    // Typing on: if the last step sits at 10 and inserted "ab", the next key must land at 12 to
    // join it.
    if (removed.empty() && isSingleChar(inserted) && !last.inserted.empty() &&
        position == last.position + static_cast<int>(last.inserted.size())) {
        last.inserted += inserted; // typing on
        return true;
    }
    if (inserted.empty() && isSingleChar(removed) && last.inserted.empty()) {
        // A Backspace at 4 onto a deletion step at 5 prepends the byte and moves the step back to
        // 4.
        if (position + static_cast<int>(removed.size()) == last.position) { // Backspace
            last.removed.insert(0, removed);
            last.position = position;
            return true;
        }
        if (position == last.position) { // Delete
            last.removed += removed;
            return true;
        }
    }
    return false;
}

bool EditHistory::undo(TextEdit* step) {
    return move(undo_, redo_, step);
}

bool EditHistory::redo(TextEdit* step) {
    return move(redo_, undo_, step);
}

bool EditHistory::move(std::vector<TextEdit>& from, std::vector<TextEdit>& to, TextEdit* step) {
    if (from.empty()) return false;
    *step = from.back();
    from.pop_back();
    to.push_back(*step);
    // A step moved either way is never extended by the next change.
    joinable_ = false;
    return true;
}
