/*
 * Checks the tokenizer through LexemeParser. A table of sources with their expected (kind, text)
 * sequences runs as a parameterized suite. Single cases follow for the two lookahead slots, slot
 * clamping, name length, a NUL inside the input, reopening, and line and column positions. Slot 0
 * holds the current token and slot 1 the next one. The reader's own line() and column() therefore
 * already stand past the lookahead token, while tokenLine and tokenColumn give where a token
 * starts.
 */
#include "script/LexemeParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The defaulted == compares both kind and text, so EXPECT_EQ on vectors checks both. PrintTo makes
// a failure show the kind name and the text.
struct Token {
    TokenKind kind;
    std::string text;
    bool operator==(const Token&) const = default;
};

void PrintTo(const Token& t, std::ostream* os) {
    *os << tokenKindName(t.kind) << " '" << t.text << "'";
}

// Every token up to the end of input.
std::vector<Token> tokenize(const std::string& source) {
    LexemeParser lexer(source.data(), static_cast<int32_t>(source.size()));
    std::vector<Token> tokens;
    // The guard stops at 1000 tokens, so a lexer that never reaches EOF fails the comparison
    // instead of looping forever.
    for (int guard = 0; lexer.kind() != TOKEN_EOF && guard < 1000; ++guard) {
        tokens.push_back({lexer.kind(), lexer.text()});
        lexer.advance();
    }
    return tokens;
}

struct TokenCase {
    const char* name;
    std::string source;
    std::vector<Token> tokens;
};

void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

class TokenizerCases : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, YieldsTokens) {
    EXPECT_EQ(tokenize(GetParam().source), GetParam().tokens);
}

// A dot between a name or ')' and a following name comes out alone as TOKEN_CONST_FLOAT ".";
// anywhere else a dot starts a number, so " .flag" gives ".f" then "lag". A digit run stops before
// letters other than f: "12abc" gives 12 then abc. The escapes \a and \b give form feed, and an
// unknown escape gives its character.
const TokenCase kTokenCases[] = {
    {"empty", "", {}},
    {"blanks_only", " \t\r\n ", {}},
    {"field_access_is_a_dot_number",
     "a.b",
     {{TOKEN_NAME, "a"}, {TOKEN_CONST_FLOAT, "."}, {TOKEN_NAME, "b"}}},
    {"selection_dot_before_names_starting_with_f",
     "p.flag p.f p.f1 q._x",
     {{TOKEN_NAME, "p"},
      {TOKEN_CONST_FLOAT, "."},
      {TOKEN_NAME, "flag"},
      {TOKEN_NAME, "p"},
      {TOKEN_CONST_FLOAT, "."},
      {TOKEN_NAME, "f"},
      {TOKEN_NAME, "p"},
      {TOKEN_CONST_FLOAT, "."},
      {TOKEN_NAME, "f1"},
      {TOKEN_NAME, "q"},
      {TOKEN_CONST_FLOAT, "."},
      {TOKEN_NAME, "_x"}}},
    {"selection_dot_after_a_closing_parenthesis",
     "(a).f",
     {{TOKEN_PAR_OPEN, "("},
      {TOKEN_NAME, "a"},
      {TOKEN_PAR_CLOSE, ")"},
      {TOKEN_CONST_FLOAT, "."},
      {TOKEN_NAME, "f"}}},
    // Anywhere else a dot still starts a number, ".f" included.
    {"dot_f_is_a_number_elsewhere",
     "p .flag x=.f return.5 p.5 1.f",
     {{TOKEN_NAME, "p"},
      {TOKEN_CONST_FLOAT, ".f"},
      {TOKEN_NAME, "lag"},
      {TOKEN_NAME, "x"},
      {TOKEN_ASSIGN, "="},
      {TOKEN_CONST_FLOAT, ".f"},
      {TOKEN_NAME, "return"},
      {TOKEN_CONST_FLOAT, ".5"},
      {TOKEN_NAME, "p"},
      {TOKEN_CONST_FLOAT, ".5"},
      {TOKEN_CONST_FLOAT, "1.f"}}},
    {"numbers",
     "1.2.3 5. .5 3f 12abc 42 7.5f",
     {{TOKEN_CONST_FLOAT, "1.2.3"},
      {TOKEN_CONST_FLOAT, "5."},
      {TOKEN_CONST_FLOAT, ".5"},
      {TOKEN_CONST_FLOAT, "3f"},
      {TOKEN_CONST_INT, "12"},
      {TOKEN_NAME, "abc"},
      {TOKEN_CONST_INT, "42"},
      {TOKEN_CONST_FLOAT, "7.5f"}}},
    {"names_with_digits_and_underscores",
     "_a1 B_2c if",
     {{TOKEN_NAME, "_a1"}, {TOKEN_NAME, "B_2c"}, {TOKEN_NAME, "if"}}},
    {"two_character_operators_pair_only_when_adjacent",
     "=< ! <= < = !=",
     {{TOKEN_ASSIGN, "="},
      {TOKEN_L, "<"},
      {TOKEN_NOT_BOOL, "!"},
      {TOKEN_LE, "<="},
      {TOKEN_L, "<"},
      {TOKEN_ASSIGN, "="},
      {TOKEN_NE, "!="}}},
    {"shifts_before_comparisons",
     "<<= >>= >= == && || & | ^",
     {{TOKEN_SHL, "<<"},
      {TOKEN_ASSIGN, "="},
      {TOKEN_SHR, ">>"},
      {TOKEN_ASSIGN, "="},
      {TOKEN_GE, ">="},
      {TOKEN_EQ, "=="},
      {TOKEN_AND_BOOL, "&&"},
      {TOKEN_OR_BOOL, "||"},
      {TOKEN_AND_INT, "&"},
      {TOKEN_OR_INT, "|"},
      {TOKEN_XOR_INT, "^"}}},
    {"single_characters",
     "*/+-(),;?:{}[]%~>",
     {{TOKEN_MUL, "*"},
      {TOKEN_DIV, "/"},
      {TOKEN_ADD, "+"},
      {TOKEN_SUB, "-"},
      {TOKEN_PAR_OPEN, "("},
      {TOKEN_PAR_CLOSE, ")"},
      {TOKEN_COMMA, ","},
      {TOKEN_SEMICOLON, ";"},
      {TOKEN_QUESTION, "?"},
      {TOKEN_COLON, ":"},
      {TOKEN_BRACE_OPEN, "{"},
      {TOKEN_BRACE_CLOSE, "}"},
      {TOKEN_BRACKET_OPEN, "["},
      {TOKEN_BRACKET_CLOSE, "]"},
      {TOKEN_PERCENT, "%"},
      {TOKEN_NOT_INT, "~"},
      {TOKEN_G, ">"}}},
    {"unknown_characters",
     "# $ @",
     {{TOKEN_UNKNOWN, "#"}, {TOKEN_UNKNOWN, "$"}, {TOKEN_UNKNOWN, "@"}}},
    {"escapes_a_and_b_give_form_feed",
     R"("\a\b\f\n\r\t\v\\\"\q")",
     {{TOKEN_CONST_STRING, "\f\f\f\n\r\t\v\\\"q"}}},
    {"string_spans_lines", "\"a\nb\" c", {{TOKEN_CONST_STRING, "a\nb"}, {TOKEN_NAME, "c"}}},
    {"empty_string", "\"\" x", {{TOKEN_CONST_STRING, ""}, {TOKEN_NAME, "x"}}},
    {"unterminated_string_ends_at_end",
     "x \"abc",
     {{TOKEN_NAME, "x"}, {TOKEN_CONST_STRING, "abc"}}},
    {"backslash_at_end_of_string", "\"ab\\", {{TOKEN_CONST_STRING, "ab"}}},
    {"line_comment_on_last_line", "x // done", {{TOKEN_NAME, "x"}}},
    {"line_comment_ends_at_line_feed", "x // a\ny", {{TOKEN_NAME, "x"}, {TOKEN_NAME, "y"}}},
    {"line_comment_ends_at_carriage_return", "x // a\ry", {{TOKEN_NAME, "x"}, {TOKEN_NAME, "y"}}},
    {"block_comment_with_star_runs", "x /* a * / **/ y", {{TOKEN_NAME, "x"}, {TOKEN_NAME, "y"}}},
    {"block_comment_needs_its_own_star", "x /*/ y */ z", {{TOKEN_NAME, "x"}, {TOKEN_NAME, "z"}}},
    {"unterminated_block_comment", "x /* never closed *", {{TOKEN_NAME, "x"}}},
    {"comments_back_to_back", "/**//**/// c\nx", {{TOKEN_NAME, "x"}}},
    {"division", "a/b", {{TOKEN_NAME, "a"}, {TOKEN_DIV, "/"}, {TOKEN_NAME, "b"}}},
    {"high_bytes_are_unknown", "\xe9", {{TOKEN_UNKNOWN, "\xe9"}}},
};

// Each case's name field becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenizerCases, testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both slots hold EOF from the start, advancing keeps EOF, and the text is empty.
TEST(Tokenizer, EmptyInputGivesEofInBothSlots) {
    LexemeParser lexer("", 0);
    EXPECT_EQ(lexer.kind(0), TOKEN_EOF);
    EXPECT_EQ(lexer.kind(1), TOKEN_EOF);
    lexer.advance();
    EXPECT_EQ(lexer.kind(0), TOKEN_EOF);
    EXPECT_STREQ(lexer.text(0), "");
}

TEST(Tokenizer, WithoutSourceSlotsAreUnknownAndAdvanceGivesEof) {
    LexemeParser lexer;
    EXPECT_EQ(lexer.kind(0), TOKEN_UNKNOWN);
    EXPECT_EQ(lexer.kind(1), TOKEN_UNKNOWN);
    EXPECT_EQ(lexer.line(), 1);
    EXPECT_EQ(lexer.column(), 1);
    lexer.advance();
    EXPECT_EQ(lexer.kind(1), TOKEN_EOF);
    lexer.advance();
    EXPECT_EQ(lexer.kind(0), TOKEN_EOF);
}

// A slot below 0 reads slot 0, and a slot above 1 reads slot 1.
TEST(Tokenizer, SlotNumbersAreClamped) {
    LexemeParser lexer("a b", 3);
    EXPECT_STREQ(lexer.text(-5), "a");
    EXPECT_STREQ(lexer.text(7), "b");
    EXPECT_EQ(lexer.kind(7), TOKEN_NAME);
}

// The 300-character name keeps its first 255 characters. The rest is used up rather than returned
// as a token, since the next token is "next".
TEST(Tokenizer, LongNameKeepsFirst255Characters) {
    const std::string name = std::string(200, 'a') + std::string(100, 'b');
    const std::string source = name + " next";
    LexemeParser lexer(source.data(), static_cast<int32_t>(source.size()));
    EXPECT_EQ(lexer.kind(), TOKEN_NAME);
    EXPECT_EQ(std::string(lexer.text()), name.substr(0, 255));
    lexer.advance();
    EXPECT_STREQ(lexer.text(), "next");
}

// The NUL inside the given length ends the input: "b" and "c" never appear, and repeated advances
// stay at EOF.
TEST(Tokenizer, NulEndsTheTokenStream) {
    const char source[] = {'a', ' ', '\0', 'b', ' ', 'c'};
    LexemeParser lexer(source, sizeof source);
    EXPECT_STREQ(lexer.text(0), "a");
    EXPECT_EQ(lexer.kind(1), TOKEN_EOF);
    for (int i = 0; i < 3; ++i) {
        lexer.advance();
        EXPECT_EQ(lexer.kind(0), TOKEN_EOF);
    }
}

// open on a lexer that already has a source is ignored. After one advance slot 0 is "one" and slot
// 1 is still EOF.
TEST(Tokenizer, SecondOpenChangesNothing) {
    LexemeParser lexer("first one", 9);
    lexer.advance();
    lexer.open("other text", 10);
    EXPECT_STREQ(lexer.text(0), "one");
    EXPECT_EQ(lexer.kind(1), TOKEN_EOF);
}

TEST(Tokenizer, ReaderStandsPastTheLookaheadToken) {
    // After open: slot 0 "ab", slot 1 "cd"; the reader has read a b \n c d and the end.
    LexemeParser lexer("ab\ncd", 5);
    EXPECT_EQ(lexer.line(), 2);
    EXPECT_EQ(lexer.column(), 4);
    // "x  y": x read (2), blank (3), blank (4), y (5), end (6).
    LexemeParser spaced("x  y", 4);
    EXPECT_EQ(spaced.line(), 1);
    EXPECT_EQ(spaced.column(), 6);
    // A line feed sets the column back to 1; the first character of a line makes it 2.
    LexemeParser lines("a\n\nb\nc", 6);
    EXPECT_EQ(lines.line(), 4);
    EXPECT_EQ(lines.column(), 1); // past "b": the line feed after it was the last read
    lines.advance();
    EXPECT_EQ(lines.line(), 4);
    EXPECT_EQ(lines.column(), 3);
    // A string cut off right after a backslash: the end is escaped and taken like any
    // character, which is one more read: " (2), a (3), backslash (4), end (5), end (6).
    LexemeParser cut("\"a\\", 3);
    EXPECT_EQ(cut.kind(0), TOKEN_CONST_STRING);
    EXPECT_STREQ(cut.text(0), "a");
    EXPECT_EQ(cut.column(), 6);
}

TEST(Tokenizer, TokensKnowWhereTheyStart) {
    // Each token's own first character, columns from 1, wherever the reader stands;
    // comments and blank lines are skipped; the end lies just past the last character.
    const char text[] = "ab  cd\n\n\t/* x\n */ e.f;";
    LexemeParser lexer(text, sizeof text - 1);
    const struct {
        const char* text;
        int32_t line, column;
    } expected[] = {{"ab", 1, 1}, {"cd", 1, 5}, {"e", 4, 5}, {".", 4, 6},
                    {"f", 4, 7},  {";", 4, 8},  {"", 4, 9}};
    for (const auto& e : expected) {
        EXPECT_STREQ(lexer.text(0), e.text);
        EXPECT_EQ(lexer.tokenLine(0), e.line) << e.text;
        EXPECT_EQ(lexer.tokenColumn(0), e.column) << e.text;
        lexer.advance();
    }
}

TEST(Tokenizer, KindNames) {
    EXPECT_STREQ(tokenKindName(TOKEN_EOF), "TOKEN_EOF");
    EXPECT_STREQ(tokenKindName(TOKEN_SEMICOLON), "TOKEN_SEMICOLON");
    EXPECT_STREQ(tokenKindName(TOKEN_OR_BOOL), "TOKEN_OR_BOOL");
    // Kinds out of range, TOKEN_KIND_COUNT and -1 included, are named TOKEN_UNKNOWN.
    EXPECT_STREQ(tokenKindName(TOKEN_KIND_COUNT), "TOKEN_UNKNOWN");
    EXPECT_STREQ(tokenKindName(-1), "TOKEN_UNKNOWN");
}

} // namespace
