/*
 * Styles a span of bytes in one pass. run first resumes an open block comment or string from the
 * state handed in, then token reads tokens until the span ends or a comment or string is left
 * open. The returned state carries into the next span. The word tables are built once, on first
 * use, from a program with the modeller's functions registered, so the highlighter names the types
 * and functions such a program starts with.
 */
#include "editor/core/ScriptHighlight.h"

#include "modeller/ScriptBindings.h"
#include "script/CodeProgram.h"

#include <cstring>
#include <set>
#include <string_view>

namespace {

// The words the compiler knows by their text, and the types and functions every program
// starts with, taken from a program that has the modeller's functions registered.
struct Words {
    // The transparent comparator lets wordStyle look up a string_view without building a string.
    std::set<std::string, std::less<>> keywords{"if",     "else",   "for",  "while",
                                                "return", "struct", "true", "false"};
    std::set<std::string, std::less<>> types;
    std::set<std::string, std::less<>> natives;

    Words() {
        CodeProgram program;
        registerModellerFunctions(&program);
        // Each type id from PT_VOID up to PT_STRUCT_BASE adds its name to the types.
        for (TypeId t = PT_VOID; t < PT_STRUCT_BASE; ++t)
            types.insert(program.typeName(t));
        for (const PredefFunction& f : program.predefFunctions)
            natives.insert(f.name);
    }
};

const Words& words() {
    static const Words w;
    return w;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char wordStyle(std::string_view word) {
    const Words& w = words();
    if (w.keywords.count(word)) return STYLE_KEYWORD;
    if (w.types.count(word)) return STYLE_TYPE;
    if (w.natives.count(word)) return STYLE_NATIVE;
    return STYLE_PLAIN;
}

class Styler {
public:
    Styler(const char* text, int length, char* styles)
        : text_(text), length_(length), styles_(styles) {}

    ScriptLexState run(ScriptLexState state) {
        if (state == LEX_BLOCK_COMMENT) state = blockComment();
        if (state == LEX_STRING) state = string();
        while (state == LEX_NORMAL && pos_ < length_)
            state = token();
        return state;
    }

private:
    // Lookahead past the span reads NUL, which matches no character class, so no token reads
    // beyond length_.
    char at(int i) const { return i < length_ ? text_[i] : '\0'; }
    void paint(int from, char style) {
        std::memset(styles_ + from, style, static_cast<size_t>(pos_ - from));
    }

    // One token or blank from pos_.
    ScriptLexState token() {
        const int from = pos_;
        const char c = at(pos_);
        if (isLetter(c)) {
            while (isLetter(at(pos_)) || isDigit(at(pos_)))
                ++pos_;
            paint(from, wordStyle(std::string_view(text_ + from, pos_ - from)));
            lastWasOperand_ = true;
            lastEnd_ = pos_;
            return LEX_NORMAL;
        }
        // A dot straight between a name (or ')') and a name selects a field.
        const bool fieldDot =
            c == '.' && lastWasOperand_ && from == lastEnd_ && isLetter(at(pos_ + 1));
        // Only a ')' or a name counts as an operand before a dot; any other token resets it.
        lastWasOperand_ = c == ')';
        if (fieldDot || c == '\n') {
            ++pos_;
            paint(from, STYLE_PLAIN);
        } else if (isDigit(c) || c == '.') {
            // Digits and dots run together with one optional trailing 'f', so "1.5f" and "1..2"
            // are each one number.
            while (isDigit(at(pos_)) || at(pos_) == '.')
                ++pos_;
            if (at(pos_) == 'f') ++pos_;
            paint(from, STYLE_NUMBER);
        } else if (c == '"') {
            ++pos_;
            paint(from, STYLE_STRING);
            return string();
        } else if (c == '/' && at(pos_ + 1) == '/') {
            // The line break is left to the next token and painted plain, so the next line starts
            // in the normal state.
            while (pos_ < length_ && at(pos_) != '\n' && at(pos_) != '\r')
                ++pos_;
            paint(from, STYLE_COMMENT);
        } else if (c == '/' && at(pos_ + 1) == '*') {
            pos_ += 2;
            paint(from, STYLE_COMMENT);
            return blockComment();
        } else {
            ++pos_;
            paint(from, STYLE_PLAIN);
        }
        lastEnd_ = pos_;
        return LEX_NORMAL;
    }

    // Inside a block comment: up to and with the "*/" that ends it.
    ScriptLexState blockComment() {
        const int from = pos_;
        ScriptLexState state = LEX_BLOCK_COMMENT;
        while (pos_ < length_) {
            const char c = text_[pos_++];
            if (c == '*' && at(pos_) == '/') {
                ++pos_;
                state = LEX_NORMAL;
                break;
            }
        }
        paint(from, STYLE_COMMENT);
        // No field dot can follow a comment directly.
        lastEnd_ = -1;
        return state;
    }

    // Inside a string: up to and with the closing quote; a backslash takes the next byte,
    // a line break too.
    ScriptLexState string() {
        const int from = pos_;
        ScriptLexState state = LEX_STRING;
        while (pos_ < length_) {
            const char c = text_[pos_++];
            // A backslash before a line break keeps the string open into the next line.
            if (c == '\\') {
                if (pos_ < length_) ++pos_;
            } else if (c == '"') {
                state = LEX_NORMAL;
                break;
            }
        }
        paint(from, STYLE_STRING);
        lastEnd_ = pos_;
        lastWasOperand_ = false;
        return state;
    }

    const char* text_;
    int length_;
    char* styles_;
    int pos_ = 0;
    int lastEnd_ = -1;
    bool lastWasOperand_ = false;
};

} // namespace

ScriptLexState scriptStyleText(const char* text, int length, char* styles, ScriptLexState start) {
    return Styler(text, length, styles).run(start);
}

ScriptLexState scriptStateAfterBreak(char breakStyle) {
    switch (breakStyle) {
    case STYLE_COMMENT:
        // Only a break inside a block comment or a string takes those styles; a "//" comment stops
        // before its break.
        return LEX_BLOCK_COMMENT;
    case STYLE_STRING:
        return LEX_STRING;
    default:
        return LEX_NORMAL;
    }
}

std::string scriptStyles(const std::string& text) {
    // The buffer is prefilled plain, though the styler paints over every byte.
    std::string styles(text.size(), STYLE_PLAIN);
    scriptStyleText(text.data(), static_cast<int>(text.size()), styles.data(), LEX_NORMAL);
    return styles;
}
