// Turns script text into tokens. Works in place on a caller-owned buffer, keeps the
// current token (slot 0) and one token of look-ahead (slot 1), and tracks where the
// character reader stands so the compiler can say where an error is.
#pragma once

#include <cstdint>

enum TokenKind : int32_t {
    TOKEN_EOF,
    TOKEN_UNKNOWN,
    TOKEN_NAME,
    TOKEN_CONST_INT,
    TOKEN_CONST_FLOAT,
    TOKEN_CONST_STRING,
    TOKEN_MUL,
    TOKEN_DIV,
    TOKEN_ADD,
    TOKEN_SUB,
    TOKEN_PAR_OPEN,
    TOKEN_PAR_CLOSE,
    TOKEN_COMMA,
    TOKEN_ASSIGN,
    TOKEN_SEMICOLON,
    TOKEN_QUESTION,
    TOKEN_COLON,
    TOKEN_BRACE_OPEN,
    TOKEN_BRACE_CLOSE,
    TOKEN_BRACKET_OPEN,
    TOKEN_BRACKET_CLOSE,
    TOKEN_PERCENT,
    TOKEN_NOT_BOOL,
    TOKEN_NOT_INT,
    TOKEN_SHL,
    TOKEN_SHR,
    TOKEN_G,
    TOKEN_L,
    TOKEN_GE,
    TOKEN_LE,
    TOKEN_EQ,
    TOKEN_NE,
    TOKEN_AND_INT,
    TOKEN_OR_INT,
    TOKEN_XOR_INT,
    TOKEN_AND_BOOL,
    TOKEN_OR_BOOL,
    TOKEN_KIND_COUNT
};

// "TOKEN_EOF" ... "TOKEN_OR_BOOL", indexed by kind. Out-of-range kinds give "TOKEN_UNKNOWN".
const char* tokenKindName(int32_t kind);

class LexemeParser {
public:
    static constexpr int kMaxText = 255;

    LexemeParser();
    LexemeParser(const char* text, int32_t length);

    // Attaches the text when none is attached yet, and scans the first two tokens.
    void open(const char* text, int32_t length);
    int32_t length() const { return length_; }
    void advance();

    TokenKind kind(int slot = 0) const;
    const char* text(int slot = 0) const;

    int32_t line() const { return line_; }
    int32_t column() const { return column_; }
    // Where the token in a slot starts: its line, and the column of its first character
    // counted from 1. At the end of the input, the place just past the last character.
    int32_t tokenLine(int slot = 0) const { return slots_[slot <= 0 ? 0 : 1].line; }
    int32_t tokenColumn(int slot = 0) const { return slots_[slot <= 0 ? 0 : 1].column; }

private:
    enum CharClass { CC_END, CC_LETTER, CC_DIGIT, CC_BLANK, CC_OTHER };
    struct Slot {
        TokenKind kind;
        int32_t line;
        int32_t column;
        char text[kMaxText + 1];
    };

    void reset();
    void readChar();
    void append();
    void take();
    void clearLookahead();
    void skipComment();
    void scanNumber();
    void scanString();
    void scanOperator();
    bool nextIsLetter() const;
    void scan();

    const char* src_;
    int32_t length_;
    int32_t pos_;
    char ch_;
    CharClass class_;
    int32_t line_;
    int32_t column_;
    Slot slots_[2];
    int32_t textLen_;
};
