// Parameter sets kept in a JSON file beside a script, in the layout parametric modelling
// tools share, so such files read across:
//
//     {"parameterSets": {"tall": {"gDepth": "5", "gBark": "oak.tga"}}, "fileFormatVersion": "1"}
#pragma once

#include <string>

// Reads FILE and finds SET in it. False, with the reason in *error, when the file cannot be
// read, is no such JSON or has no set of that name.
bool presetCheck(const std::string& file, const std::string& set, std::string* error);

// Gives every value of the set to later runs, as -D gives its one (a later -D wins).
void presetApply(const std::string& file, const std::string& set);
