/*
 * Holds the -D and preset definitions and writes them into a script's globals when a run starts.
 * defineParse checks a value's spelling while the command line is read, and defineAdd keeps one
 * definition per name. On its first call, defineAdd installs applyDefines as the runner's globals
 * hook. That hook finds each named global by summing the type sizes of the globals before it,
 * turns the text into one word of the global's type with valueWord, and stores it. The first
 * definition that does not fit stops the run with a message.
 */
#include "cli/Defines.h"

#include "modeller/ScriptRunner.h"
#include "script/CodeProgram.h"
#include "script/GlobalStack.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Definitions in the order they were first added; names are unique, because defineAdd replaces a
// definition in place.
std::vector<Define> gDefines;

bool isName(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Decimal spellings only, as in scripts, with an optional sign: "12", "-3", "0.5", "1e-3",
// ".5", "2.". Hexadecimal, infinities and NaNs are no values a script could write either.
bool isInt(const std::string& s) {
    // Reads s[0] before any size check, so callers must pass a non-empty string; a lone sign is
    // refused by the next line.
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Needs a digit before or after the point, and after an e needs at least one exponent digit.
// "1e-3" reads one digit, e, -, three digits, and ends at the end of the string; ".", "e5" and
// "1e" fail. Integers pass too.
bool isFloat(const std::string& s) {
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t start = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == start) return false;
    }
    return i == s.size();
}

const char* typeWord(TypeId type) {
    switch (type) {
    case PT_INT:
        return "an int";
    case PT_FLOAT:
        return "a float";
    case PT_BOOL:
        return "a bool";
    case PT_STRING:
        return "a string";
    default:
        return type < 0 ? "a function" : "a structure";
    }
}

// The word the global of that type holds for the value, or false when it cannot hold it.
bool valueWord(const Define& d, TypeId type, CodeProgram& program, int32_t* word) {
    // A preset's text goes into a string global as the word program.addString returns for it; a -D
    // literal never reaches a string this way.
    const bool text = d.literal == LITERAL_TEXT;
    if (type == PT_STRING && text) {
        *word = program.addString(d.text.c_str());
        return true;
    }
    if (d.text.empty()) return false;
    // std::from_chars takes a leading minus but no plus, so a plus sign is stepped over here.
    const char* first = d.text.c_str() + (d.text[0] == '+' ? 1 : 0);
    const char* last = d.text.c_str() + d.text.size();
    switch (type) {
    case PT_INT:
        // An int global takes only an int literal or text spelled as one; a value outside int32
        // range makes from_chars fail, so it is refused.
        return (d.literal == LITERAL_INT || (text && isInt(d.text))) &&
               std::from_chars(first, last, *word).ec == std::errc();
    case PT_FLOAT: {
        // A float global also takes an int, so "3" becomes 3.0f, but it takes no bool; a value
        // beyond float range is refused, and the float's bits are copied unchanged into the word.
        if (d.literal == LITERAL_BOOL || (text && !isInt(d.text) && !isFloat(d.text)))
            return false;
        float value = 0;
        if (std::from_chars(first, last, value).ec != std::errc() || !std::isfinite(value))
            return false;
        std::memcpy(word, &value, sizeof value);
        return true;
    }
    case PT_BOOL:
        // The test is on the text alone, so -D flag=1, an int literal, sets a bool, while "1.0"
        // does not.
        if (d.text == "true" || d.text == "1")
            *word = 1;
        else if (d.text == "false" || d.text == "0")
            *word = 0;
        else
            return false;
        return true;
    default:
        return false;
    }
}

bool applyDefines(CodeProgram& program, GlobalStack& globals, std::string* message) {
    const size_t count = program.globalCount >= 0 ? static_cast<size_t>(program.globalCount)
                                                  : program.variables.size();
    for (const Define& d : gDefines) {
        const std::string what = (d.origin.empty() ? "-D " + d.name + "=" + d.text : d.origin) + ": ";
        int32_t offset = 0;
        size_t i = 0;
        // The offset is the sum of typeSize over the globals declared before the match: with int a
        // then float b, b's offset is the typeSize of int.
        for (; i < count && i < program.variables.size(); ++i) {
            if (program.variables[i].name == d.name) break;
            offset += program.typeSize(program.variables[i].type);
        }
        if (i == count || i == program.variables.size()) {
            *message = what + "the script has no global " + d.name;
            return false;
        }
        const TypeId type = program.variables[i].type;
        int32_t word = 0;
        // Definitions earlier in gDefines stay set when a later one fails and refuses the run.
        if (!valueWord(d, type, program, &word)) {
            *message = what + d.name + " is " + typeWord(type) + " and cannot take " + d.text;
            if (type != PT_INT && type != PT_FLOAT && type != PT_BOOL && d.literal != LITERAL_TEXT)
                *message += " (-D sets int, float and bool globals)";
            return false;
        }
        globals.set(offset, word);
    }
    return true;
}

} // namespace

bool defineParse(const std::string& argument, Define* define, std::string* error) {
    // The split is at the first '=', so "n=a=b" gives the name n and the value "a=b", which then
    // fails as no number.
    const size_t eq = argument.find('=');
    if (eq == std::string::npos) {
        *error = "-D " + argument + ": give NAME=VALUE";
        return false;
    }
    define->name = argument.substr(0, eq);
    define->text = argument.substr(eq + 1);
    if (!isName(define->name)) {
        *error = "-D " + argument + ": \"" + define->name + "\" is not a name";
        return false;
    }
    const std::string& v = define->text;
    // true and false are tested before the numbers; "1" and "0" are kept as ints, which valueWord
    // still lets set a bool.
    if (v == "true" || v == "false") {
        define->literal = LITERAL_BOOL;
    } else if (!v.empty() && isInt(v)) {
        define->literal = LITERAL_INT;
    } else if (!v.empty() && isFloat(v)) {
        define->literal = LITERAL_FLOAT;
    } else {
        *error = "-D " + argument + ": \"" + v +
                 "\" is not an int, a float or a bool (true, false, 1, 0)";
        return false;
    }
    return true;
}

void defineAdd(const Define& define) {
    // gDefines is empty only before the first add, so the hook is installed once.
    if (gDefines.empty()) scriptSetGlobalsHook(applyDefines);
    for (Define& d : gDefines) {
        if (d.name == define.name) {
            d = define;
            return;
        }
    }
    gDefines.push_back(define);
}
