// Syntax highlighting of the script language: one style character per byte of text, in the
// manner of a text widget's style buffer. It follows the tokenizer's own rules, so a
// highlighted text shows what the compiler will read: numbers with their dots and 'f',
// strings and block comments that run over lines, "//" comments up to the line's end.
//
// A text is styled line by line. The state at a line's start (inside a block comment or a
// string, or neither) is the only thing one line hands to the next, and it can be read back
// from the style of the line break before it, so an editor restyles from an edited line and
// stops as soon as a line ends in the state it ended in before.
#pragma once

#include <string>

enum ScriptStyle : char {
    STYLE_PLAIN = 'A',
    STYLE_COMMENT = 'B',
    STYLE_KEYWORD = 'C', // if, else, for, while, return, struct, true, false
    STYLE_TYPE = 'D',    // the built-in type names
    STYLE_NUMBER = 'E',
    STYLE_STRING = 'F',
    STYLE_NATIVE = 'G', // the modeller's functions
};
inline constexpr int kScriptStyleCount = 7;

enum ScriptLexState {
    LEX_NORMAL,
    LEX_BLOCK_COMMENT,
    LEX_STRING,
};

// Styles length bytes of text into styles (as many bytes), starting in state start; returns
// the state after the last byte. A NUL byte is styled plain and ends nothing.
ScriptLexState scriptStyleText(const char* text, int length, char* styles, ScriptLexState start);
// The state a line starts in, from the style of the line break that ends the line before.
ScriptLexState scriptStateAfterBreak(char breakStyle);

// The whole text's styles, from the normal state.
std::string scriptStyles(const std::string& text);
