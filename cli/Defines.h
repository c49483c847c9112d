// -D NAME=VALUE: script globals given values from the command line. Globals otherwise start
// at zero, so a script written for parameters treats a zero as "not given" and picks its own
// default. Each value is checked twice: its spelling when the command line is read (a
// malformed value is a usage error before anything runs), and its fit when a script
// compiles (the global must exist and its type must take the value).
#pragma once

#include <string>

// The kinds of value a -D can spell; LITERAL_TEXT is a value from a preset file, read as
// the global's own type takes it (strings included).
enum DefineLiteral { LITERAL_INT, LITERAL_FLOAT, LITERAL_BOOL, LITERAL_TEXT };

struct Define {
    std::string name;
    std::string text; // the value as given
    DefineLiteral literal;
    std::string origin; // names it in messages; "-D NAME=VALUE" when empty
};

// Reads "NAME=VALUE". False, with the reason in *error, when the name is not a name or the
// value is neither an int, a float nor a bool (true, false).
bool defineParse(const std::string& argument, Define* define, std::string* error);

// Adds a definition for every later run (a later one of the same name replaces it). The
// first call installs the runner's globals hook; a global that does not exist or cannot
// take its value refuses the run with a message naming both.
void defineAdd(const Define& define);
