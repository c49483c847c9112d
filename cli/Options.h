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
    PRESET,  // -P SET (of the file an earlier -p named), for later runs
    PARAMS,  // --params SCRIPT
};

struct Action {
    ActionKind kind;
    std::string operand;
    std::string presetFile = {}; // PRESET: the file of the set
};

struct Options {
    std::vector<Action> actions;
    bool quiet = false;
    bool hardWarnings = false; // every warning of a run is an error
    bool yUp = false;          // --up Y: OBJ, STL and PLY turned so that +Z becomes +Y
    std::string exportFormat;  // --export-format: the format of -o -, by its extension
    int view = 0;              // --view: renders look from it (OutputSettings::view)
    bool lookAt = false;       // --camera: renders look from eye at centre
    int turntable = 0;         // --turntable N: renders are N frames around +Z
    float eye[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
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
