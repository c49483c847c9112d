/*
 * Keeps the values the user sets for script parameters as text, keyed by name, and writes them
 * into a compiled program's globals before a run. A global's word offset is the sum of typeSize
 * over the variables declared before it, found by walking program.variables in order. Text is
 * turned into a word only in paramStoreApply, for the type the global has in that program, and
 * paramStorePrune drops entries the program can no longer take. The console's param command lists,
 * sets or resets entries, and setting or resetting runs the script again.
 */
#include "modeller/ParamStore.h"

#include "engine/Console.h"
#include "engine/Cvar.h"
#include "modeller/ScriptParams.h"
#include "modeller/ScriptRunner.h"
#include "script/CodeProgram.h"
#include "script/GlobalStack.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// In order of first setting; a name appears once, since paramStoreSet replaces an existing entry.
std::vector<ParamValue> gStore;

// Any other type gives an empty string, which callers take to mean the global is no parameter.
const char* typeName(TypeId type) {
    switch (type) {
    case PT_INT:
        return "int";
    case PT_FLOAT:
        return "float";
    case PT_BOOL:
        return "bool";
    case PT_STRING:
        return "string";
    default:
        return "";
    }
}

// The word offset and type of a global; false when the program has none of that name.
bool globalSlot(const CodeProgram& program, const std::string& name, int32_t* offset,
                TypeId* type) {
    // A negative globalCount means every variable is counted, and the loop also stops at the end
    // of variables.
    const size_t count = program.globalCount >= 0 ? static_cast<size_t>(program.globalCount)
                                                  : program.variables.size();
    int32_t at = 0;
    for (size_t i = 0; i < count && i < program.variables.size(); ++i) {
        if (program.variables[i].name == name) {
            *offset = at;
            *type = program.variables[i].type;
            return true;
        }
        at += program.typeSize(program.variables[i].type);
    }
    return false;
}

bool parseInt(const std::string& s, int32_t* value) {
    const char* last = s.data() + s.size();
    const auto r = std::from_chars(s.data(), last, *value);
    // r.ptr == last rejects trailing text such as "5x"; integer from_chars also rejects a leading
    // '+'.
    return !s.empty() && r.ec == std::errc() && r.ptr == last;
}

bool parseFloat(const std::string& s, float* value) {
    // Only decimal spellings, as a script writes them: no infinities, NaNs or hex.
    if (s.empty() || s.find_first_not_of("0123456789.-+eE") != std::string::npos) return false;
    const char* last = s.data() + s.size();
    const auto r = std::from_chars(s.data(), last, *value);
    return r.ec == std::errc() && r.ptr == last && std::isfinite(*value);
}

bool parseBool(const std::string& s, int32_t* value) {
    if (s == "true" || s == "1")
        *value = 1;
    else if (s == "false" || s == "0")
        *value = 0;
    else
        return false;
    return true;
}

// The word a global of the type holds for the text; false when it cannot hold it.
bool valueWord(const std::string& text, TypeId type, CodeProgram& program, int32_t* word) {
    switch (type) {
    case PT_INT:
        return parseInt(text, word);
    case PT_FLOAT: {
        float value = 0;
        if (!parseFloat(text, &value)) return false;
        // The float's bits are kept unchanged in the int word.
        std::memcpy(word, &value, sizeof value);
        return true;
    }
    case PT_BOOL:
        return parseBool(text, word);
    case PT_STRING:
        *word = program.addString(text.c_str());
        return true;
    default:
        return false;
    }
}

std::string wordText(int32_t word, TypeId type, const CodeProgram& program) {
    switch (type) {
    case PT_INT:
        return std::to_string(word);
    case PT_FLOAT: {
        float value = 0;
        std::memcpy(&value, &word, sizeof value);
        char buffer[32];
        // to_chars without a precision gives the shortest text that reads back to the same float,
        // so 0.1f gives "0.1".
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, r.ptr);
    }
    case PT_BOOL:
        return word ? "true" : "false";
    case PT_STRING:
        // An index outside strings gives an empty string.
        return word >= 0 && static_cast<size_t>(word) < program.strings.size()
                   ? program.strings[static_cast<size_t>(word)]
                   : std::string();
    default:
        return {};
    }
}

} // namespace

bool paramValueFits(const std::string& type, const std::string& text) {
    int32_t i = 0;
    float f = 0;
    if (type == "int") return parseInt(text, &i);
    if (type == "float") return parseFloat(text, &f);
    if (type == "bool") return parseBool(text, &i);
    // Any text fits a string; an unknown type name fits nothing.
    return type == "string";
}

std::string paramGlobalType(const CodeProgram& program, const std::string& name) {
    int32_t offset = 0;
    TypeId type = PT_INVALID;
    return globalSlot(program, name, &offset, &type) ? typeName(type) : "";
}

void paramStoreSet(const std::string& name, const std::string& text) {
    for (ParamValue& v : gStore) {
        if (v.name == name) {
            v.value = text;
            return;
        }
    }
    // A new entry has an empty type field.
    gStore.push_back({name, "", text});
}

void paramStoreReset() {
    gStore.clear();
}

const std::vector<ParamValue>& paramStoreValues() {
    return gStore;
}

bool paramStoreHas(const std::string& name) {
    return std::any_of(gStore.begin(), gStore.end(),
                       [&](const ParamValue& v) { return v.name == name; });
}

void paramStorePrune(const CodeProgram& program) {
    gStore.erase(std::remove_if(gStore.begin(), gStore.end(),
                                [&](const ParamValue& v) {
                                    // Drops names the program lacks and values that no longer
                                    // parse, such as "2.5" once gDepth has become an int.
                                    const std::string type = paramGlobalType(program, v.name);
                                    return type.empty() || !paramValueFits(type, v.value);
                                }),
                 gStore.end());
}

void paramStoreApply(CodeProgram& program, GlobalStack& globals) {
    for (const ParamValue& v : gStore) {
        int32_t offset = 0, word = 0;
        TypeId type = PT_INVALID;
        // An entry that does not fit is skipped without a message, and the global keeps the value
        // it already had.
        if (globalSlot(program, v.name, &offset, &type) && valueWord(v.value, type, program, &word))
            globals.set(offset, word);
    }
}

std::vector<ParamValue> paramGlobalValues(const CodeProgram& program, const GlobalStack& globals) {
    std::vector<ParamValue> values;
    const size_t count = program.globalCount >= 0 ? static_cast<size_t>(program.globalCount)
                                                  : program.variables.size();
    int32_t at = 0;
    for (size_t i = 0; i < count && i < program.variables.size(); ++i) {
        const VariableEntry& var = program.variables[i];
        const std::string type = typeName(var.type);
        // Only the four types are listed, but the offset advances past every variable so later
        // offsets stay right.
        if (!type.empty()) values.push_back({var.name, type, wordText(globals.get(at), var.type, program)});
        at += program.typeSize(var.type);
    }
    return values;
}

// ---------------------------------------------------------------------------------
// The console's `param`.

namespace {

// "int gDepth = 5", with " (set)" when the user gave it; strings quoted.
void listParams() {
    const CodeProgram* program = scriptKeptProgram();
    if (!program) {
        conPrintf("param: no script has compiled yet\n");
        return;
    }
    const std::vector<ParamValue>& last = scriptLastGlobals();
    for (const ScriptParam& p : scriptParams(scriptKeptText(), *program)) {
        // The declared initial value shows unless the last run's globals hold one for that name.
        std::string value = p.initial;
        for (const ParamValue& v : last)
            if (v.name == p.name) value = v.value;
        if (p.type == "string") value = "\"" + value + "\"";
        conPrintf("%s %s = %s%s\n", p.type.c_str(), p.name.c_str(), value.c_str(),
                  paramStoreHas(p.name) ? " (set)" : "");
    }
}

void paramCommand(int argc, const char* const* argv) {
    if (argc < 2) {
        listParams();
        return;
    }
    if (argc == 2 && std::strcmp(argv[1], "reset") == 0) {
        paramStoreReset();
        runScript();
        return;
    }
    if (argc < 3) {
        conPrintf("usage: param [NAME VALUE | reset]\n");
        return;
    }
    const std::string name = argv[1];
    std::string text = argv[2];
    // The remaining arguments are joined with single spaces, so "param gName a b" sets "a b".
    for (int i = 3; i < argc; ++i)
        text += std::string(" ") + argv[i];
    // With no program kept yet the value is stored unchecked; paramStorePrune and paramStoreApply
    // deal with it later.
    if (const CodeProgram* program = scriptKeptProgram()) {
        const std::string type = paramGlobalType(*program, name);
        if (type.empty()) {
            conPrintf("param: the script has no int, float, bool or string global %s\n",
                      name.c_str());
            return;
        }
        if (!paramValueFits(type, text)) {
            conPrintf("param: %s is %s %s and cannot take %s\n", name.c_str(),
                      type == "int" ? "an" : "a", type.c_str(), text.c_str());
            return;
        }
    }
    paramStoreSet(name, text);
    runScript();
}

// Registers paramCommand as the console's param command.
ArrayCvar paramCvar("param", paramCommand);

} // namespace
