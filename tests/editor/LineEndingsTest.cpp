// The editor's view holds line feeds only; the text keeps its CR LF pairs, also through
// edits.
#include "editor/core/LineEndings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

TEST(LineEndingsTest, PairsBecomeLineFeedsAndComeBack) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\nb\n", "a\nb\n"},
        {"a\r\nb\nc\r\n", "a\nb\nc\n"},
        {"\r\n\r\n", "\n\n"},
        // A carriage return of its own is a byte like any other.
        {"lone\rcr\r\r\n", "lone\rcr\r\n"},
        {"end\r", "end\r"},
        {"", ""},
    };
    for (const auto& [text, view] : cases) {
        LineEndings endings;
        EXPECT_EQ(endings.load(text), view);
        EXPECT_EQ(endings.store(view), text);
    }
}

// An edit given as the view's text before and after, at one position.
struct Edit {
    int position;
    std::string removed, inserted;
};

std::string edit(LineEndings& endings, std::string& view, const Edit& e) {
    const int line = static_cast<int>(std::count(view.begin(), view.begin() + e.position, '\n'));
    endings.removed(line, static_cast<int>(std::count(e.removed.begin(), e.removed.end(), '\n')));
    endings.inserted(line,
                     static_cast<int>(std::count(e.inserted.begin(), e.inserted.end(), '\n')));
    view.replace(static_cast<size_t>(e.position), e.removed.size(), e.inserted);
    return endings.store(view);
}

TEST(LineEndingsTest, NewBreaksTakeTheKindOfTheLineTheyAreTypedInto) {
    LineEndings endings;
    std::string view = endings.load("one\r\ntwo\nthree");
    EXPECT_EQ(edit(endings, view, {1, "", "\n"}), "o\r\nne\r\ntwo\nthree");
    EXPECT_EQ(edit(endings, view, {7, "", "\n"}), "o\r\nne\r\ntw\no\nthree");
    // The last line has no break of its own: the one before it decides.
    std::string other = endings.load("a\r\nb");
    EXPECT_EQ(edit(endings, other, {3, "", "\nc\n"}), "a\r\nb\r\nc\r\n");
}

TEST(LineEndingsTest, JoinedLinesKeepTheBreakOfTheLastOne) {
    LineEndings endings;
    std::string view = endings.load("a\nb\r\nc\nd");
    EXPECT_EQ(edit(endings, view, {1, "\nb", ""}), "a\r\nc\nd");
    EXPECT_EQ(edit(endings, view, {0, "a\nc\n", "x"}), "xd");
    EXPECT_EQ(endings.breaks(), 0);
}

} // namespace
