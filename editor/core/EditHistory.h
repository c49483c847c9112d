// Undo and redo for a text editor: every change is recorded as the text removed and the
// text inserted at one position. Typing and deleting one character after another at
// consecutive positions joins into one step, as far as the next line break, so that undo
// takes back a word or a line and not a single key. Replacing the whole text (a load,
// File > New) is a step too, so that an unwanted one can be taken back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TextEdit {
    int position = 0;
    std::string removed;  // the text that was there
    std::string inserted; // the text that took its place
    // The whole text was replaced; removed and inserted are whole texts as the store
    // holds them (with their CR LF pairs), not the view's.
    bool whole = false;
};

class EditHistory {
public:
    // The steps kept hold this much text together at the most; the oldest go first.
    explicit EditHistory(size_t maxBytes = 8u << 20) : maxBytes_(maxBytes) {}

    // A change the user made. Redo is no longer possible after it.
    void record(int position, const std::string& removed, const std::string& inserted);
    void recordWhole(const std::string& before, const std::string& after);
    // Ends the current step, so the next change starts a new one (the cursor moved, a
    // command ran).
    void seal() { joinable_ = false; }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The step to take back: apply it in reverse (remove `inserted` at position, put
    // `removed` there). False when there is none.
    bool undo(TextEdit* step);
    // The step to make again, as it was first made.
    bool redo(TextEdit* step);

private:
    bool join(int position, const std::string& removed, const std::string& inserted);
    bool move(std::vector<TextEdit>& from, std::vector<TextEdit>& to, TextEdit* step);
    void push(TextEdit step);

    std::vector<TextEdit> undo_;
    std::vector<TextEdit> redo_;
    size_t maxBytes_;
    bool joinable_ = false;
};
