// fernwick-cli's command line. Every argument is read and checked before anything runs, so
// a mistyped option never leaves half of the work done; the work itself is a list of
// actions, performed in the order the arguments give.
#pragma once

#include <string>
#include <vector>

enum ActionKind {
    EXECUTE, // -e LINE
    SAVE,    // -o NAME
    RUN,     // SCRIPT
    DUMP,    // --dump SCRIPT
    DEFINE,  // -D NAME=VALUE, for later runs
    SEED,    // --seed N, for later runs
    SIZE,    // --size WxH, for later renders
    WATCH,   // --watch SCRIPT: the actions after it are performed again after every run
};

struct Action {
    ActionKind kind;
    std::string operand;
};

struct Options {
    std::vector<Action> actions;
    bool quiet = false;
    double timeout = 0; // --timeout SECONDS: the longest a run may last; 0 for no limit
};

extern const char kUsage[];

// Reads the arguments into *options. Returns -1 when the actions are to be performed;
// otherwise the exit status to end with at once, after printing the help, the version or
// a usage error.
int optionsParse(int argc, char** argv, Options* options);

// The operands of --seed and --size, already checked by optionsParse.
int optionsSeed(const std::string& operand);
void optionsSize(const std::string& operand, int* width, int* height);
