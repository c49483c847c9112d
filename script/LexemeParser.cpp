#include "script/LexemeParser.h"

#include <cstring>

namespace {

const char* const kTokenNames[TOKEN_KIND_COUNT] = {
    "TOKEN_EOF",         "TOKEN_UNKNOWN",      "TOKEN_NAME",
    "TOKEN_CONST_INT",   "TOKEN_CONST_FLOAT",  "TOKEN_CONST_STRING",
    "TOKEN_MUL",         "TOKEN_DIV",          "TOKEN_ADD",
    "TOKEN_SUB",         "TOKEN_PAR_OPEN",     "TOKEN_PAR_CLOSE",
    "TOKEN_COMMA",       "TOKEN_ASSIGN",       "TOKEN_SEMICOLON",
    "TOKEN_QUESTION",    "TOKEN_COLON",        "TOKEN_BRACE_OPEN",
    "TOKEN_BRACE_CLOSE", "TOKEN_BRACKET_OPEN", "TOKEN_BRACKET_CLOSE",
    "TOKEN_PERCENT",     "TOKEN_NOT_BOOL",     "TOKEN_NOT_INT",
    "TOKEN_SHL",         "TOKEN_SHR",          "TOKEN_G",
    "TOKEN_L",           "TOKEN_GE",           "TOKEN_LE",
    "TOKEN_EQ",          "TOKEN_NE",           "TOKEN_AND_INT",
    "TOKEN_OR_INT",      "TOKEN_XOR_INT",      "TOKEN_AND_BOOL",
    "TOKEN_OR_BOOL",
};

// What a backslash followed by c stands for inside a string constant. The bell and
// backspace letters deliberately give a form feed, like \f.
char escaped(char c) {
    switch (c) {
    case 'a':
    case 'b':
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    default:
        return c;
    }
}

// The single-character operators and punctuation that never pair with a second one.
TokenKind singleCharKind(char c) {
    switch (c) {
    case '*':
        return TOKEN_MUL;
    case '+':
        return TOKEN_ADD;
    case '-':
        return TOKEN_SUB;
    case '(':
        return TOKEN_PAR_OPEN;
    case ')':
        return TOKEN_PAR_CLOSE;
    case ',':
        return TOKEN_COMMA;
    case ';':
        return TOKEN_SEMICOLON;
    case '?':
        return TOKEN_QUESTION;
    case ':':
        return TOKEN_COLON;
    case '{':
        return TOKEN_BRACE_OPEN;
    case '}':
        return TOKEN_BRACE_CLOSE;
    case '[':
        return TOKEN_BRACKET_OPEN;
    case ']':
        return TOKEN_BRACKET_CLOSE;
    case '%':
        return TOKEN_PERCENT;
    case '~':
        return TOKEN_NOT_INT;
    case '^':
        return TOKEN_XOR_INT;
    default:
        return TOKEN_UNKNOWN;
    }
}

} // namespace

const char* tokenKindName(int32_t kind) {
    if (kind < 0 || kind >= TOKEN_KIND_COUNT) return kTokenNames[TOKEN_UNKNOWN];
    return kTokenNames[kind];
}

LexemeParser::LexemeParser() {
    reset();
}

LexemeParser::LexemeParser(const char* text, int32_t length) {
    reset();
    open(text, length);
}

void LexemeParser::reset() {
    src_ = nullptr;
    length_ = 0;
    pos_ = 0;
    ch_ = 0;
    class_ = CC_OTHER;
    line_ = 1;
    column_ = 1;
    for (Slot& slot : slots_) {
        slot.kind = TOKEN_UNKNOWN;
        slot.line = 0;
        slot.column = 0;
        std::memset(slot.text, 0, sizeof slot.text);
    }
    textLen_ = 0;
}

void LexemeParser::open(const char* text, int32_t length) {
    if (src_) return;
    reset();
    src_ = text;
    length_ = text ? length : 0;
    readChar();
    scan();
    scan();
}

void LexemeParser::advance() {
    scan();
}

TokenKind LexemeParser::kind(int slot) const {
    return slots_[slot <= 0 ? 0 : 1].kind;
}

const char* LexemeParser::text(int slot) const {
    return slots_[slot <= 0 ? 0 : 1].text;
}

void LexemeParser::readChar() {
    ++column_;
    if (!src_ || pos_ < 0 || pos_ >= length_) {
        ch_ = 0;
        class_ = CC_END;
        return;
    }
    ch_ = src_[pos_++];
    if (ch_ == 0)
        class_ = CC_END;
    else if ((ch_ >= 'a' && ch_ <= 'z') || (ch_ >= 'A' && ch_ <= 'Z') || ch_ == '_')
        class_ = CC_LETTER;
    else if (ch_ >= '0' && ch_ <= '9')
        class_ = CC_DIGIT;
    else if (ch_ == ' ' || ch_ == '\t' || ch_ == '\r' || ch_ == '\n')
        class_ = CC_BLANK;
    else
        class_ = CC_OTHER;
    if (ch_ == '\n') {
        ++line_;
        column_ = 1;
    }
}

void LexemeParser::append() {
    if (textLen_ >= kMaxText) return;
    Slot& slot = slots_[1];
    slot.text[textLen_++] = ch_;
    slot.text[textLen_] = 0;
}

void LexemeParser::take() {
    append();
    readChar();
}

void LexemeParser::clearLookahead() {
    slots_[1].kind = TOKEN_UNKNOWN;
    slots_[1].text[0] = 0;
    textLen_ = 0;
}

// Reads up to the end of a comment whose opening "/" is already taken and whose second
// character is current. The text taken so far is dropped by the caller.
void LexemeParser::skipComment() {
    if (ch_ == '/') {
        while (class_ != CC_END && ch_ != '\r' && ch_ != '\n')
            readChar();
        return;
    }
    readChar(); // past the '*' that opened the comment
    while (class_ != CC_END) {
        if (ch_ != '*') {
            readChar();
            continue;
        }
        while (ch_ == '*')
            readChar();
        if (ch_ == '/') {
            readChar();
            return;
        }
    }
}

void LexemeParser::scanNumber() {
    bool isFloat = ch_ == '.';
    take();
    while (class_ == CC_DIGIT || ch_ == '.') {
        if (ch_ == '.') isFloat = true;
        take();
    }
    if (ch_ == 'f') {
        take();
        isFloat = true;
    }
    slots_[1].kind = isFloat ? TOKEN_CONST_FLOAT : TOKEN_CONST_INT;
}

void LexemeParser::scanString() {
    readChar(); // past the opening quote
    while (ch_ != '"' && class_ != CC_END) {
        if (ch_ == '\\') {
            readChar();
            if (class_ == CC_END) {
                // The end of the buffer is escaped and taken like any character, one more
                // read for the column; a NUL inside the buffer still ends everything here.
                if (pos_ >= length_) readChar();
                break;
            }
            ch_ = escaped(ch_);
        }
        take();
    }
    if (ch_ == '"') readChar();
    slots_[1].kind = TOKEN_CONST_STRING;
}

void LexemeParser::scanOperator() {
    const char first = ch_;
    take();
    TokenKind kind = singleCharKind(first);
    switch (first) {
    case '=':
        kind = TOKEN_ASSIGN;
        if (ch_ == '=') {
            take();
            kind = TOKEN_EQ;
        }
        break;
    case '!':
        kind = TOKEN_NOT_BOOL;
        if (ch_ == '=') {
            take();
            kind = TOKEN_NE;
        }
        break;
    case '<':
    case '>':
        kind = first == '<' ? TOKEN_L : TOKEN_G;
        if (ch_ == first) {
            take();
            kind = first == '<' ? TOKEN_SHL : TOKEN_SHR;
        } else if (ch_ == '=') {
            take();
            kind = first == '<' ? TOKEN_LE : TOKEN_GE;
        }
        break;
    case '&':
    case '|':
        kind = first == '&' ? TOKEN_AND_INT : TOKEN_OR_INT;
        if (ch_ == first) {
            take();
            kind = first == '&' ? TOKEN_AND_BOOL : TOKEN_OR_BOOL;
        }
        break;
    default:
        break;
    }
    slots_[1].kind = kind;
}

// The character after the current one is a letter (or '_').
bool LexemeParser::nextIsLetter() const {
    if (!src_ || pos_ < 0 || pos_ >= length_) return false;
    const char c = src_[pos_];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

void LexemeParser::scan() {
    slots_[0] = slots_[1];
    clearLookahead();
    if (!src_) readChar(); // no text: the reader only ever sees the end
    // A dot straight after a name or a closing parenthesis, and straight before a name,
    // selects a field: "p.flag" is p, ".", flag, although ".f" on its own is a number.
    const bool afterOperand = slots_[0].kind == TOKEN_NAME || slots_[0].kind == TOKEN_PAR_CLOSE;
    const int32_t previousEnd = pos_;
    for (;;) {
        while (class_ == CC_BLANK)
            readChar();
        // The reader stands one column past the current character.
        slots_[1].line = line_;
        slots_[1].column = column_ - 1;
        if (class_ == CC_END) {
            slots_[1].kind = TOKEN_EOF;
            return;
        }
        if (class_ == CC_LETTER) {
            while (class_ == CC_LETTER || class_ == CC_DIGIT)
                take();
            slots_[1].kind = TOKEN_NAME;
            return;
        }
        if (ch_ == '.' && afterOperand && pos_ == previousEnd && nextIsLetter()) {
            take();
            slots_[1].kind = TOKEN_CONST_FLOAT;
            return;
        }
        if (class_ == CC_DIGIT || ch_ == '.') {
            scanNumber();
            return;
        }
        if (ch_ == '"') {
            scanString();
            return;
        }
        if (ch_ == '/') {
            take();
            if (ch_ != '/' && ch_ != '*') {
                slots_[1].kind = TOKEN_DIV;
                return;
            }
            skipComment();
            clearLookahead();
            continue;
        }
        scanOperator();
        return;
    }
}
