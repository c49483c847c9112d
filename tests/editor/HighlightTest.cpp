// Highlighting as a pure function: a table of texts and the style of every byte, and the
// states one line hands to the next.
#include "editor/core/ScriptHighlight.h"

#include <gtest/gtest.h>

namespace {

struct Styled {
    const char* text;
    const char* styles; // A plain, B comment, C keyword, D type, E number, F string, G native
};

class HighlightTest : public ::testing::TestWithParam<Styled> {};

TEST_P(HighlightTest, StylesEveryByte) {
    EXPECT_EQ(scriptStyles(GetParam().text), GetParam().styles) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    TokenClasses, HighlightTest,
    ::testing::Values(
        // Every class in one short text.
        Styled{"int f(float x) { if (x) return cos(2.5f); } // hi\n"
               "string s; s = \"a\\\"b\"; /* c */ T3DPush();",
               "DDDAAADDDDDAAAAAACCAAAAACCCCCCAGGGAEEEEAAAAABBBBBA"
               "DDDDDDAAAAAAAAFFFFFFAABBBBBBBAGGGGGGGAAA"},
        Styled{"while for else struct true false void bool entity thread",
               "CCCCCACCCACCCCACCCCCCACCCCACCCCCADDDDADDDDADDDDDDADDDDDD"},
        // Names that only start like a keyword or a native are plain.
        Styled{"iff intx cosine T3DPushed main", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        // Numbers as the tokenizer reads them: dots anywhere, a trailing f.
        Styled{"1.2.3 .5 5. 3f 12abc", "EEEEEAEEAEEAEEAEEAAA"},
        // A dot straight between names selects a field; ".f" alone is a number.
        Styled{"p.flag q .f (a).b", "AAAAAAAAAEEAAAAAA"},
        Styled{"a / b // c\r\nd", "AAAAAABBBBAAA"}, Styled{"/*/ x */y", "BBBBBBBBA"},
        Styled{"\"unterminated\nstring", "FFFFFFFFFFFFFFFFFFFF"},
        Styled{"/* open\ncomment", "BBBBBBBBBBBBBBB"}, Styled{"\"a\\\nb\" c", "FFFFFFAA"}));

TEST(HighlightStateTest, ALineBreakTellsTheStateTheNextLineStartsIn) {
    const std::string text = "/* a\nb */ \"s\ntr\" x\n";
    const std::string styles = scriptStyles(text);
    EXPECT_EQ(scriptStateAfterBreak(styles[4]), LEX_BLOCK_COMMENT);
    EXPECT_EQ(scriptStateAfterBreak(styles[12]), LEX_STRING);
    EXPECT_EQ(scriptStateAfterBreak(styles[18]), LEX_NORMAL);
    // Styling from the middle in the state read back gives the same styles.
    std::string rest(text.size() - 5, 'A');
    EXPECT_EQ(scriptStyleText(text.data() + 5, static_cast<int>(rest.size()), rest.data(),
                              LEX_BLOCK_COMMENT),
              LEX_NORMAL);
    EXPECT_EQ(rest, styles.substr(5));
}

} // namespace
