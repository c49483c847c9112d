// The values a user gave the script's parameters (the console's `param`, the window's
// Parameters panel): by global name, as text, applied in every run once the globals hold
// their initial values and before the command line's -D and "main". A value stays until a
// text compiles without that global (or with a type that cannot take it), or until reset.
//
// The runner also keeps what each int, float, bool and string global held after the last
// run's "main", so that lists show the value a script gave itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CodeProgram;
class GlobalStack;

struct ParamValue {
    std::string name;
    std::string type;  // int, float, bool or string
    std::string value; // as text: "5", "0.3", "true", "tree.tga"
};

// Whether a value spelt as text fits a global of that type ("int", "float", "bool",
// "string"): whole decimal ints, finite floats (an int spelling too), true/false/1/0.
bool paramValueFits(const std::string& type, const std::string& text);

// The type word of a global of the program with that name; empty when there is none or
// its type is none of the four.
std::string paramGlobalType(const CodeProgram& program, const std::string& name);

// Sets one value (replacing an earlier one of the name) or clears them all.
void paramStoreSet(const std::string& name, const std::string& text);
void paramStoreReset();
// The stored values, in the order they were first set; the type field is empty.
const std::vector<ParamValue>& paramStoreValues();
bool paramStoreHas(const std::string& name);

// After a text compiled: drops the values the program has no fitting global for.
void paramStorePrune(const CodeProgram& program);
// Writes the stored values into the globals (a string value is added to the program's
// strings).
void paramStoreApply(CodeProgram& program, GlobalStack& globals);
// What the int, float, bool and string globals hold, in declaration order.
std::vector<ParamValue> paramGlobalValues(const CodeProgram& program, const GlobalStack& globals);
