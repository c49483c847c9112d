/*
 * Reads one named parameter set from a JSON file with nlohmann's ordered_json and hands its values
 * to later runs as defines. presetCheck reads the file, finds the set and tries every value,
 * reporting the first problem in *error. presetApply reads the file again and adds each value as a
 * literal define, in the file's order. If the file or set cannot be found at that point,
 * presetApply returns without a message.
 */
#include "cli/Presets.h"

#include "cli/Defines.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace {

// The set's values as text, in the file's order; null when there is no such set.
const nlohmann::ordered_json* findSet(const nlohmann::ordered_json& root, const std::string& set) {
    // A root that is not an object, a missing or non-object parameterSets, or a set that is not an
    // object all count as no such set.
    if (!root.is_object()) return nullptr;
    const auto sets = root.find("parameterSets");
    if (sets == root.end() || !sets->is_object()) return nullptr;
    const auto found = sets->find(set);
    return found != sets->end() && found->is_object() ? &*found : nullptr;
}

bool readFile(const std::string& file, nlohmann::ordered_json* root, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "-p " + file + ": cannot be read";
        return false;
    }
    *root = nlohmann::ordered_json::parse(in, nullptr, false);
    if (root->is_discarded()) {
        *error = "-p " + file + ": not a JSON file";
        return false;
    }
    return true;
}

// A value as the file holds it: the usual form is a string ("5"); numbers and booleans
// written bare are read the same way.
bool valueText(const nlohmann::ordered_json& value, std::string* text) {
    // Numbers keep dump()'s form, so 5 gives "5" and 2.5 gives "2.5". Arrays, objects and null are
    // refused.
    if (value.is_string())
        *text = value.get<std::string>();
    else if (value.is_boolean())
        *text = value.get<bool>() ? "true" : "false";
    else if (value.is_number())
        *text = value.dump();
    else
        return false;
    return true;
}

} // namespace

bool presetCheck(const std::string& file, const std::string& set, std::string* error) {
    nlohmann::ordered_json root;
    if (!readFile(file, &root, error)) return false;
    const nlohmann::ordered_json* values = findSet(root, set);
    if (!values) {
        *error = "-P " + set + ": " + file + " has no parameter set of that name";
        return false;
    }
    // Each value is converted only to test it; the text is thrown away.
    for (const auto& [name, value] : values->items()) {
        std::string text;
        if (!valueText(value, &text)) {
            *error = "-P " + set + ": " + name + " has no value a global can take";
            return false;
        }
    }
    return true;
}

void presetApply(const std::string& file, const std::string& set) {
    nlohmann::ordered_json root;
    std::string error;
    if (!readFile(file, &root, &error)) return;
    const nlohmann::ordered_json* values = findSet(root, set);
    if (!values) return;
    for (const auto& [name, value] : values->items()) {
        Define define{name, "", LITERAL_TEXT, ""};
        valueText(value, &define.text);
        // The origin names the set and the pair, for example "-P tall: gDepth=5".
        define.origin = "-P " + set + ": " + name + "=" + define.text;
        defineAdd(define);
    }
}
