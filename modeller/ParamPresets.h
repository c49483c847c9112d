// Named sets of parameter values saved from the Parameters panel, in a JSON file beside the
// script (tree.script keeps its sets in tree.json), in the layout parametric modelling
// tools share, so that fernwick-cli's -p FILE -P SET reads them:
//
//     {"parameterSets": {"tall": {"gDepth": "5", "gBark": "oak.tga"}}, "fileFormatVersion": "1"}
#pragma once

#include <string>
#include <utility>
#include <vector>

using PresetValues = std::vector<std::pair<std::string, std::string>>;

// The file of a script's sets: its path with ".json" for its extension; "untitled.json"
// for a text without a file.
std::string presetFileFor(const std::string& scriptPath);
// The names of the sets in the file, in its order; empty when it cannot be read.
std::vector<std::string> presetNames(const std::string& file);
// The values of one set, as text; false when the file or the set is not there.
bool presetRead(const std::string& file, const std::string& set, PresetValues* values);
// Adds the set to the file or replaces the one of that name, keeping the others and
// whatever else the file holds. False, with the reason, when the file holds something
// other than such JSON or cannot be written (it is then left as it was).
bool presetWrite(const std::string& file, const std::string& set, const PresetValues& values,
                 std::string* error);
