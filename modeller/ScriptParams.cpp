/*
 * Reads a script's parameters from its compiled globals and its source text. topLevel blanks out
 * everything but top-level code and collects the comments by line. declarationLines finds each
 * global's declaration line in that blanked code. scriptParams joins the program's variables and
 * initial words with the group, description and annotation comments around those lines.
 * paramAnnotation parses a bracketed range or choice list, and scriptParamsJson writes the list as
 * JSON, with numbers typed by the parameter's type.
 */
#include "modeller/ScriptParams.h"

#include "script/CodeProgram.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>

namespace {

// Space, tab, CR and LF count as blank; an all-blank string gives the empty string.
std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// One leading '+' is skipped because from_chars rejects it. The whole trimmed text must be
// consumed and the value finite: " 2.5 " passes, while "2.5x", "inf" and "" fail.
bool readNumber(const std::string& text, double* value) {
    const std::string t = trim(text);
    if (t.empty()) return false;
    const char* first = t.c_str() + (t[0] == '+' ? 1 : 0);
    const char* last = t.c_str() + t.size();
    const auto result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(*value);
}

// Empty pieces are kept: "a,,b" gives three parts, and "" gives one empty part.
std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = s.find(by, start)) != std::string::npos; start = at + 1)
        parts.push_back(s.substr(start, at - start));
    parts.push_back(s.substr(start));
    return parts;
}

// The source seen at the top level: every comment, string and the inside of every brace
// pair blanked out (line breaks kept, so offsets and lines stay those of the text), with
// the comments collected by the line they start on.
struct TopLevel {
    std::string code;
    std::map<int, std::string> lineComments;  // "// ..." that follows code on its line
    std::map<int, std::string> wholeComments; // "// ..." alone on its line
    std::vector<std::pair<int, std::string>> blockComments; // "/* ... */" at the top level
};

TopLevel topLevel(const std::string& text) {
    TopLevel top;
    // The copy starts as all spaces, so blanked parts need no writing; only newlines and top-level
    // code characters are copied in.
    top.code.assign(text.size(), ' ');
    int line = 1, depth = 0;
    bool codeOnLine = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            top.code[i] = '\n';
            ++line;
            codeOnLine = false;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            size_t end = text.find('\n', i);
            if (end == std::string::npos) end = text.size();
            // A // comment inside braces is skipped unrecorded. At the top level it is filed by
            // whether code came before it on the same line.
            if (depth == 0)
                (codeOnLine ? top.lineComments : top.wholeComments)[line] =
                    text.substr(i + 2, end - i - 2);
            // Landing just before the newline lets the loop's ++i reach the newline branch, which
            // counts the line.
            i = end - 1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) end = text.size();
            if (depth == 0) top.blockComments.push_back({line, text.substr(i + 2, end - i - 2)});
            for (size_t k = i; k < end; ++k)
                if (text[k] == '\n') top.code[k] = '\n', ++line;
            // Steps onto the closing slash so ++i passes it; an unclosed comment sets i to the
            // last character and ends the scan.
            i = std::min(end + 1, text.size() - 1);
        } else if (c == '"') {
            size_t k = i + 1;
            while (k < text.size() && text[k] != '"' && text[k] != '\n')
                ++k;
            // A string ends at its closing quote or before the line break, so an unclosed one
            // still lets the newline be counted. Its characters are never copied into code.
            i = k < text.size() && text[k] == '"' ? k : k - 1;
            codeOnLine = true;
        } else if (c == '{') {
            ++depth;
            codeOnLine = true;
        } else if (c == '}') {
            // A stray closing brace cannot push depth below zero. Braces themselves are never
            // copied.
            if (depth > 0) --depth;
            codeOnLine = true;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            // Only characters outside braces are kept, so locals declared in function bodies never
            // match a global's name.
            if (depth == 0) top.code[i] = c;
            codeOnLine = true;
        }
    }
    return top;
}

// The line of every top-level declaration of a plain global, by name (the first one).
std::map<std::string, int> declarationLines(const std::string& code) {
    std::map<std::string, int> lines;
    // A type word, a name, then = or ;. This matches "int x = 5;" but not a function header such
    // as "int f(".
    static const std::regex declaration("\\b(int|float|bool|string)\\s+([A-Za-z_]\\w*)\\s*[=;]");
    int line = 1;
    size_t counted = 0;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), declaration);
         it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position(0));
        // The line count advances only from the previous match to this one, so the code is scanned
        // once in all.
        for (; counted < at; ++counted)
            line += code[counted] == '\n';
        // emplace keeps the first line when a name is declared twice.
        lines.emplace((*it)[2].str(), line);
    }
    return lines;
}

// A JSON number for a value of the parameter's type: ints stay whole.
nlohmann::ordered_json number(const std::string& type, double value) {
    // llround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (type == "int") return static_cast<long long>(std::llround(value));
    return value;
}

// The word holds the float's bits. to_chars writes the shortest text that reads back to the same
// float: 0.3f gives "0.3".
std::string floatText(int32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string initialText(const CodeProgram& program, TypeId type, bool given, int32_t word) {
    switch (type) {
    case PT_INT:
        return std::to_string(word);
    case PT_FLOAT:
        return floatText(word);
    case PT_BOOL:
        return word ? "true" : "false";
    // A string word indexes program.strings. With no initial given, or an index out of range, the
    // text is empty.
    default: // PT_STRING
        return given && word >= 0 && static_cast<size_t>(word) < program.strings.size()
                   ? program.strings[static_cast<size_t>(word)]
                   : "";
    }
}

} // namespace

ParamAnnotation paramAnnotation(const std::string& comment) {
    ParamAnnotation none, a;
    const std::string t = trim(comment);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return none;
    const std::string inside = t.substr(1, t.size() - 2);
    // A comma, or non-empty text with no colon, makes a choice list: "[2, 3, 5]" and "[small]" are
    // choices, "[1:8]" goes on as a range, and "[]" fails both.
    if (inside.find(',') != std::string::npos ||
        (inside.find(':') == std::string::npos && !trim(inside).empty())) {
        a.kind = ParamAnnotation::CHOICES;
        for (std::string item : split(inside, ',')) {
            item = trim(item);
            if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
                item = item.substr(1, item.size() - 2);
            // One empty item, as in "[a,,b]" or a bare "\"\"", rejects the whole list.
            if (item.empty()) return none;
            a.choices.push_back(item);
        }
        return a;
    }
    const std::vector<std::string> parts = split(inside, ':');
    double v[3];
    if (parts.size() < 2 || parts.size() > 3) return none;
    for (size_t i = 0; i < parts.size(); ++i)
        if (!readNumber(parts[i], &v[i])) return none;
    a.kind = ParamAnnotation::RANGE;
    a.min = v[0];
    // With three parts the middle one is the step: "[0:2:16]" gives min 0, step 2, max 16. With
    // two parts the step is 0.
    a.max = parts.size() == 3 ? v[2] : v[1];
    a.step = parts.size() == 3 ? v[1] : 0;
    if (a.max < a.min || a.step < 0) return none;
    return a;
}

std::vector<ScriptParam> scriptParams(const std::string& text, const CodeProgram& program) {
    const TopLevel top = topLevel(text);
    // A global with no initial record has no entry here, so initialText gets 0 and writes "0",
    // "0", "false" or "".
    std::map<int32_t, int32_t> initials;
    for (const GlobalInitial& initial : program.globalInitials)
        initials[initial.variable] = initial.word;
    // When globalCount is negative, every variable is scanned as a global.
    const int32_t globals = program.globalCount >= 0 ? program.globalCount
                                                      : static_cast<int32_t>(program.variables.size());
    const std::map<std::string, int> lines = declarationLines(top.code);
    std::vector<ScriptParam> params;
    for (int32_t index = 0; index < globals && static_cast<size_t>(index) < program.variables.size();
         ++index) {
        const VariableEntry& v = program.variables[static_cast<size_t>(index)];
        if (v.type != PT_INT && v.type != PT_FLOAT && v.type != PT_BOOL && v.type != PT_STRING)
            continue;
        ScriptParam p;
        p.name = v.name;
        p.type = program.typeName(v.type);
        const auto initial = initials.find(index);
        p.initial = initialText(program, v.type, initial != initials.end(),
                                initial != initials.end() ? initial->second : 0);
        const auto declared = lines.find(p.name);
        if (declared != lines.end()) p.line = declared->second;
        bool hidden = false;
        for (const auto& [line, comment] : top.blockComments) {
            // Block comments are in line order, so the last bracketed one at or above the
            // declaration sets the group. A global whose line was not found gets no group.
            if (line > p.line || p.line == 0) break;
            const std::string t = trim(comment);
            if (t.size() < 2 || t.front() != '[' || t.back() != ']') continue;
            p.group = trim(t.substr(1, t.size() - 2));
            // Recomputed for each group comment, so a later group after "[Hidden]" makes its
            // globals visible again.
            hidden = p.group == "Hidden";
        }
        if (hidden) continue;
        if (p.line > 0) {
            const auto onLine = top.lineComments.find(p.line);
            if (onLine != top.lineComments.end()) {
                p.annotation = paramAnnotation(onLine->second);
                // A line comment that parses as an annotation is never taken as the description.
                if (p.annotation.kind == ParamAnnotation::NONE)
                    p.description = trim(onLine->second);
            }
            const auto above = top.wholeComments.find(p.line - 1);
            // Only a whole-line comment directly above counts, and it replaces a plain line
            // comment as the description. A blank line between them breaks the link.
            if (above != top.wholeComments.end()) p.description = trim(above->second);
        }
        params.push_back(std::move(p));
    }
    return params;
}

std::string scriptParamsJson(const std::vector<ScriptParam>& params) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ScriptParam& p : params) {
        nlohmann::ordered_json one;
        one["name"] = p.name;
        one["type"] = p.type;
        double value = 0;
        if (p.type == "int" || p.type == "float")
            one["initial"] = readNumber(p.initial, &value) ? number(p.type, value) : nullptr;
        else if (p.type == "bool")
            one["initial"] = p.initial == "true";
        else
            one["initial"] = p.initial;
        if (p.annotation.kind == ParamAnnotation::RANGE) {
            one["min"] = number(p.type, p.annotation.min);
            one["max"] = number(p.type, p.annotation.max);
            // The step is left out when it is 0, that is, when the range gave none.
            if (p.annotation.step > 0) one["step"] = number(p.type, p.annotation.step);
        } else if (p.annotation.kind == ParamAnnotation::CHOICES) {
            nlohmann::ordered_json choices = nlohmann::ordered_json::array();
            for (const std::string& choice : p.annotation.choices) {
                double value = 0;
                // For int and float parameters, numeric choices become JSON numbers, rounded for
                // int. Any other choice, and every choice of a bool or string parameter, stays
                // text.
                if ((p.type == "int" || p.type == "float") && readNumber(choice, &value))
                    choices.push_back(number(p.type, value));
                else
                    choices.push_back(choice);
            }
            one["choices"] = choices;
        }
        one["description"] = p.description;
        one["group"] = p.group;
        list.push_back(one);
    }
    nlohmann::ordered_json all;
    all["parameters"] = list;
    // Indented by two spaces, with a trailing newline.
    return all.dump(2) + "\n";
}
