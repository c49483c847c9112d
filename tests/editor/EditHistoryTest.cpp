// Undo and redo steps: typing joins into one step up to a line break, and a new change
// after an undo ends the chance to redo.
#include "editor/core/EditHistory.h"

#include <gtest/gtest.h>

namespace {

// A text with its history, edited as an editor would.
struct Doc {
    std::string text;
    // 800 is the size limit that the last test goes beyond.
    EditHistory history{800};

    void change(int position, size_t remove, const std::string& insert) {
        // The removed text is read before the replace, so the history gets both sides of the edit.
        const std::string removed = text.substr(static_cast<size_t>(position), remove);
        text.replace(static_cast<size_t>(position), remove, insert);
        history.record(position, removed, insert);
    }
    void type(int position, const std::string& keys) {
        // One record per character at advancing positions, as keystrokes arrive.
        for (char c : keys)
            change(position++, 0, std::string(1, c));
    }
    void replaceAll(const std::string& with) {
        // Records the whole text before and after, as File > New or a load would.
        history.recordWhole(text, with);
        text = with;
    }
    bool undo() {
        TextEdit s;
        if (!history.undo(&s)) return false;
        // A whole step brings back the old text entire; otherwise the inserted span at position is
        // swapped back for what it replaced.
        if (s.whole)
            text = s.removed;
        else
            text.replace(static_cast<size_t>(s.position), s.inserted.size(), s.removed);
        return true;
    }
    bool redo() {
        TextEdit s;
        if (!history.redo(&s)) return false;
        if (s.whole) {
            text = s.inserted;
            return true;
        }
        // Redo swaps the removed span for the inserted text again.
        text.replace(static_cast<size_t>(s.position), s.removed.size(), s.inserted);
        return true;
    }
};

TEST(EditHistoryTest, TypingIsOneStepUpToALineBreak) {
    Doc d;
    d.type(0, "int a;");
    d.change(6, 0, "\n");
    d.type(7, "b");
    // Undo takes back "b", then the line break, then "int a;" as one step.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "int a;\n");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "int a;");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "");
    EXPECT_FALSE(d.undo());
    ASSERT_TRUE(d.redo());
    ASSERT_TRUE(d.redo());
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.text, "int a;\nb");
    EXPECT_FALSE(d.redo());
}

TEST(EditHistoryTest, BackspaceAndDeleteJoinLikeTyping) {
    Doc d;
    d.change(0, 0, "abcdef");
    d.change(3, 1, ""); // Backspace over 'd', then 'c'
    d.change(2, 1, "");
    d.change(2, 1, ""); // Delete 'e'
    EXPECT_EQ(d.text, "abf");
    // The three deletions, made backwards and forwards at the same place, undo as one step,
    // separate from the insert of abcdef.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "abcdef");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "");
}

TEST(EditHistoryTest, AChangeAfterUndoDropsRedoAndSealStartsAStep) {
    Doc d;
    d.type(0, "ab");
    d.history.seal();
    d.type(2, "cd");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "ab");
    // Typing after an undo drops the undone "cd" from redo; two undos then take back "x" and then
    // "ab".
    d.type(2, "x");
    EXPECT_FALSE(d.history.canRedo());
    ASSERT_TRUE(d.undo());
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "");
}

TEST(EditHistoryTest, TypingOverASelectionUndoesAsOne) {
    Doc d;
    d.change(0, 0, "hello world");
    d.history.seal();
    d.change(6, 5, "t");
    d.type(7, "here");
    EXPECT_EQ(d.text, "hello there");
    // Replacing "world" by "t" and the typing after it undo together, back to the sealed text.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "hello world");
}

TEST(EditHistoryTest, ReplacingTheWholeTextCanBeTakenBack) {
    Doc d;
    d.type(0, "mine");
    d.replaceAll(""); // File > New
    d.type(0, "x");
    // First the typed x, then the whole-text replace.
    ASSERT_TRUE(d.undo());
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, "mine");
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.text, "");
}

TEST(EditHistoryTest, TheOldestStepsGoWhenTheHistoryGrowsLarge) {
    Doc d;
    const std::string big(300, 'a');
    d.replaceAll(big);
    d.replaceAll("b");
    d.replaceAll(big); // 902 bytes of text in three steps: the first one goes
    // Step sizes are 300, 301 and 301 bytes; once the first is gone, 602 fit under 800, so two
    // undos reach big and a third finds nothing.
    ASSERT_TRUE(d.undo());
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text, big);
    EXPECT_FALSE(d.undo());
}

} // namespace
