// A script's parameters: its int, float, bool and string globals, with what the comments
// around their declarations say of them. The comments take the form users of parametric
// modelling tools already write:
//
//     /* [Leaves] */                 a group: the globals after it belong to it
//     // How many leaves a twig has.  the comment line just above: the description
//     int gLeaves = 8;   // [0:16]    on the declaration's line: a range [min:max],
//                                     [min:step:max], or choices [2, 3, 5, 8]
//     /* [Hidden] */                 the globals after it are no parameters
//
// A comment that is none of these is ordinary text and changes nothing.
#pragma once

#include <string>
#include <vector>

class CodeProgram;

struct ParamAnnotation {
    enum Kind { NONE, RANGE, CHOICES } kind = NONE;
    double min = 0, max = 0, step = 0; // RANGE; step 0 when none is given
    std::vector<std::string> choices;  // CHOICES, as written (quotes removed)
};

// What the comment on a declaration's line says, "// [1:8]" read as "[1:8]"; NONE for
// anything that is not one of the three forms.
ParamAnnotation paramAnnotation(const std::string& comment);

struct ScriptParam {
    std::string name;
    std::string type;    // int, float, bool or string, as the script spells it
    std::string initial; // the value before main runs: "5", "0.3", "true", "tree.tga"
    ParamAnnotation annotation;
    std::string description;
    std::string group; // empty outside any group
    int line = 0;      // of the declaration
};

// The parameters of a compiled script, in declaration order; hidden ones are left out.
// text is the source the program was compiled from.
std::vector<ScriptParam> scriptParams(const std::string& text, const CodeProgram& program);

// The parameters as JSON, for front ends and batch tools.
std::string scriptParamsJson(const std::vector<ScriptParam>& params);
