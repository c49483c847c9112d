/*
 * Keeps named parameter sets as objects under "parameterSets" in a JSON file, using ordered_json
 * so that sets and values keep the file's order when they are read and written again. Each
 * function loads the whole file anew through load. presetWrite merges one set into what was loaded
 * and writes the whole text through AtomicFile.
 */
#include "modeller/ParamPresets.h"

#include "engine/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using Json = nlohmann::ordered_json;

// The file as JSON: an empty object when there is no file; discarded when it holds no JSON.
Json load(const std::string& file, bool* exists) {
    // exists records only whether the file opened; the callers here do not read it.
    std::ifstream in(file, std::ios::binary);
    *exists = static_cast<bool>(in);
    if (!in) return Json::object();
    // With exceptions off, text that is not JSON gives a discarded value, which every caller then
    // rejects with is_object.
    return Json::parse(in, nullptr, false);
}

} // namespace

std::string presetFileFor(const std::string& scriptPath) {
    if (scriptPath.empty()) return "untitled.json";
    // "tree.script" becomes "tree.json"; a path without an extension gets ".json" added.
    return std::filesystem::path(scriptPath).replace_extension(".json").string();
}

std::vector<std::string> presetNames(const std::string& file) {
    std::vector<std::string> names;
    bool exists = false;
    const Json root = load(file, &exists);
    if (!root.is_object()) return names;
    const auto sets = root.find("parameterSets");
    if (sets == root.end() || !sets->is_object()) return names;
    for (auto it = sets->begin(); it != sets->end(); ++it)
        if (it.value().is_object()) names.push_back(it.key());
    return names;
}

bool presetRead(const std::string& file, const std::string& set, PresetValues* values) {
    bool exists = false;
    const Json root = load(file, &exists);
    if (!root.is_object()) return false;
    const auto sets = root.find("parameterSets");
    if (sets == root.end() || !sets->is_object()) return false;
    const auto found = sets->find(set);
    if (found == sets->end() || !found->is_object()) return false;
    // Cleared only once the set is found, so a failed read leaves values as they were.
    values->clear();
    for (auto it = found->begin(); it != found->end(); ++it) {
        const Json& v = it.value();
        // Strings are kept as they are, booleans become "true" or "false" and numbers their JSON
        // text (5 gives "5"); arrays, objects and null are dropped.
        if (v.is_string())
            values->emplace_back(it.key(), v.get<std::string>());
        else if (v.is_boolean())
            values->emplace_back(it.key(), v.get<bool>() ? "true" : "false");
        else if (v.is_number())
            values->emplace_back(it.key(), v.dump());
    }
    return true;
}

bool presetWrite(const std::string& file, const std::string& set, const PresetValues& values,
                 std::string* error) {
    bool exists = false;
    Json root = load(file, &exists);
    // A file that is not such JSON is someone else's: it is not replaced.
    if (!root.is_object() ||
        (root.contains("parameterSets") && !root["parameterSets"].is_object())) {
        *error = file + " holds something other than parameter sets";
        return false;
    }
    Json values_ = Json::object();
    // Every value is written as a JSON string; when a name repeats, the later value wins.
    for (const auto& [name, text] : values)
        values_[name] = text;
    // Assigning the whole object drops any names of the old set that values lacks.
    root["parameterSets"][set] = values_;
    // A version already in the file is kept.
    if (!root.contains("fileFormatVersion")) root["fileFormatVersion"] = "1";
    const std::string text = root.dump(2) + "\n";
    AtomicFile out;
    // Short-circuits at the first failure, so commit runs only after the whole text is written.
    if (!out.open(file) || !out.write(text.data(), text.size()) || !out.commit()) {
        *error = file + " could not be written";
        return false;
    }
    return true;
}
