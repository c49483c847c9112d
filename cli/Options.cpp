/*
 * Turns fernwick-cli's arguments into Options. Settings that hold for the whole command (quiet,
 * hard warnings, timeout, up axis, export format, view, camera, turntable) are stored at once.
 * Every other argument becomes an Action, appended in command-line order for the caller to
 * perform. Each operand is checked here, so a malformed one is a usage error with status 2 before
 * anything runs. optionsParse returns 0 to end successfully (help, version, no arguments), 2 on a
 * usage error and -1 to go on; optionsSeed and optionsSize convert operands that have already
 * passed seedValid and sizeValid.
 */
#include "cli/Options.h"

#include "cli/Defines.h"
#include "cli/Outputs.h"
#include "cli/Presets.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef FW_VERSION
// Used in the --version line when the build does not define a version.
#define FW_VERSION "unknown"
#endif

// Printed to standard output for -h, --help or no arguments, and to standard error after every
// usage error.
const char kUsage[] =
    "usage: fernwick-cli [-q] [--hardwarnings] [--timeout SECONDS] [--up Y|Z]\n"
    "                    [--export-format FORMAT] [--view VIEW | --camera EX,EY,EZ,CX,CY,CZ]\n"
    "                    [--turntable N] [-e LINE | SCRIPT | -o NAME | --dump SCRIPT |\n"
    "                     -D NAME=VALUE | -p FILE.json -P SET | --params SCRIPT | --seed N |\n"
    "                     --size WxH]... [--watch SCRIPT [-e LINE | -o NAME | --size WxH]...]\n"
    "Arguments are processed in order:\n"
    "  -e LINE          execute LINE as a console line (e.g. -e \"listcmds\")\n"
    "  SCRIPT           load the script file and run it, as `run SCRIPT` does; - reads it\n"
    "                   from standard input\n"
    "  -o NAME          write the mesh made so far; the extension picks the format:\n"
    "                   .obj (NAME.obj and NAME.mtl, as without an extension), .glb, .gltf,\n"
    "                   .stl, .ply, or .png (a render of the mesh); - writes to standard\n"
    "                   output in the --export-format\n"
    "  --dump SCRIPT    compile SCRIPT and print its program image and code listing\n"
    "  -D NAME=VALUE    set the int, float or bool global NAME before main, in later runs\n"
    "  -p FILE.json     the file of parameter sets that -P takes its sets from\n"
    "  -P SET           set every global of the set before main, in later runs, as -D does\n"
    "  --params SCRIPT  print SCRIPT's parameters (its globals and their comments) as JSON\n"
    "  --seed N         start later runs from seed N instead of 0xDEADBEEF\n"
    "  --size WxH       the size of later renders (default 800x600)\n"
    "  --watch SCRIPT   run SCRIPT, and every time the file changes run it again and repeat\n"
    "                   the arguments after it, until interrupted\n"
    "  -q               print nothing on standard output; failures still go to standard error\n"
    "  --hardwarnings   count every warning of a run as an error\n"
    "  --up Y|Z         Y turns OBJ, STL and PLY outputs so that +Z becomes +Y, as in glTF\n"
    "  --export-format FORMAT  glb, stl, ply or png: the format of -o -\n"
    "  --view VIEW      renders look from front, back, left, right, top, bottom or iso\n"
    "                   (default: the front, a little above and to the right)\n"
    "  --camera EX,EY,EZ,CX,CY,CZ  renders look from the eye E at the point C\n"
    "  --turntable N    a render is N frames around +Z, NAME-000.png onwards\n"
    "                   Renders are lit from above and to the left of their camera unless\n"
    "                   -e \"lightpos X Y Z W\" places the light.\n"
    "Long options also take their operand after \"=\": --size=64x64.\n"
    "  --timeout SECONDS  stop every run that lasts longer (Ctrl-C stops one at any time)\n"
    "  -h, --help       print this help\n"
    "  --version        print the version\n"
    "Failures are written to standard error as FILE:LINE:COL: error: MESSAGE.\n"
    "An -o after a run that failed (did not compile, was stopped, filled a store) writes\n"
    "nothing and says why.\n"
    "Exit status: 0; 1 when a script could not be read, failed to compile, has no\n"
    "\"main\", was stopped by a runtime error or filled a store, or a mesh could not be\n"
    "written; 2 for a usage error, a -D that does not fit a script among them; 130 when\n"
    "Ctrl-C stopped a run.\n";

namespace {

// The 2 is the usage-error exit status the help text promises; every call in optionsParse returns
// it straight away.
int usageError(const std::string& message) {
    std::fprintf(stderr, "fernwick-cli: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// A whole number from text, all of it; base 16 after "0x".
bool wholeNumber(const std::string& text, int64_t* value) {
    // The leading minus is taken off before the base is chosen, so "-0x10" gives -16; a plus is
    // refused, because from_chars takes none.
    const bool negative = !text.empty() && text[0] == '-';
    const char* first = text.c_str() + (negative ? 1 : 0);
    const char* last = text.c_str() + text.size();
    int base = 10;
    // Base 16 needs something after the prefix: "0x" alone stays base 10 and fails at the x,
    // because the whole text must be read.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        base = 16;
    }
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(first, last, magnitude, base);
    // The magnitude may reach 2^32 so that both -2147483648 and 4294967295 fit; seedValid,
    // sizeValid and --turntable narrow the range further.
    if (first == last || error != std::errc() || end != last || magnitude > (uint64_t(1) << 32))
        return false;
    *value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

// Seeds are 32-bit: any int, or the same bits written as an unsigned number (0xDEADBEEF).
bool seedValid(const std::string& text) {
    int64_t v = 0;
    // 0xDEADBEEF, that is 3735928559, passes as the unsigned spelling of a negative int.
    return wholeNumber(text, &v) && v >= INT32_MIN && v <= int64_t(UINT32_MAX);
}

constexpr int kMaxRenderSide = 16384;

bool sizeValid(const std::string& text) {
    // The first x or X splits the text, so "64x48" gives 64 and 48, and a side cannot be written
    // in hexadecimal.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int64_t w = 0, h = 0;
    return wholeNumber(text.substr(0, x), &w) && wholeNumber(text.substr(x + 1), &h) && w >= 1 &&
           h >= 1 && w <= kMaxRenderSide && h <= kMaxRenderSide;
}

// What may follow --watch SCRIPT: what is performed again after every run of it.
bool repeatable(ActionKind kind) {
    // Only these are performed again after each rerun of the watched script; anything else after
    // --watch is a usage error.
    return kind == EXECUTE || kind == SAVE || kind == SIZE;
}

} // namespace

int optionsSeed(const std::string& operand) {
    int64_t v = 0;
    // wholeNumber's result goes unchecked, because the operand must already have passed seedValid.
    // The bits are kept, so 0xDEADBEEF becomes -559038737.
    wholeNumber(operand, &v);
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

void optionsSize(const std::string& operand, int* width, int* height) {
    // Like optionsSeed, this expects an operand that has already passed sizeValid.
    const size_t x = operand.find_first_of("xX");
    int64_t w = 0, h = 0;
    wholeNumber(operand.substr(0, x), &w);
    wholeNumber(operand.substr(x + 1), &h);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
}

int optionsParse(int argc, char** argv, Options* options) {
    // With no arguments, the usage goes to standard output and the exit status is 0.
    if (argc < 2) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool optionsEnded = false;
    bool watching = false;
    std::string presetFile; // the last -p
    bool meshMade = false; // whether an argument before could have made a mesh
    bool toStdout = false; // an -o -
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // --option=value is --option value.
        std::string split;
        const char* inlineOperand = nullptr;
        // This applies only before --: "--size=64x64" becomes arg "--size" with the operand
        // "64x64". split owns the shortened text, so arg stays valid for this iteration. Short
        // options never take this form.
        if (!optionsEnded && !strncmp(arg, "--", 2) && strchr(arg, '=')) {
            split.assign(arg, size_t(strchr(arg, '=') - arg));
            inlineOperand = strchr(arg, '=') + 1;
            arg = split.c_str();
        }
        // A flag given an inline operand, such as --help=x, matches nothing here and ends as an
        // unknown option, reported with the whole argument.
        const auto flag = [&](const char* name) {
            return !strcmp(arg, name) && !inlineOperand;
        };
        Action action{RUN, arg};
        // After --, any word not starting with a dash, and a lone dash, are all scripts to run.
        if (optionsEnded || arg[0] != '-' || !strcmp(arg, "-")) {
            action = {RUN, arg}; // "-": the script comes on standard input
        } else if (!strcmp(arg, "--") && !inlineOperand) {
            optionsEnded = true;
            continue;
        } else if (flag("-h") || flag("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (flag("--version")) {
            std::puts("fernwick-cli " FW_VERSION);
            return 0;
        } else if (flag("-q")) {
            // -q and --hardwarnings hold for the whole command wherever they stand, and they make
            // no action.
            options->quiet = true;
            continue;
        } else if (flag("--hardwarnings")) {
            options->hardWarnings = true;
            continue;
        } else if (!strcmp(arg, "--timeout")) {
            if (!inlineOperand && i + 1 >= argc)
                return usageError("--timeout needs a number of seconds above 0");
            const std::string value = inlineOperand ? inlineOperand : argv[++i];
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            // !(seconds > 0) also refuses a NaN; an empty value, as from --timeout=, and trailing
            // text such as "5s" are refused as well.
            if (value.empty() || *end != 0 || !(seconds > 0) || seconds > 1e9)
                return usageError("--timeout " + value + ": give a number of seconds above 0");
            options->timeout = seconds;
            continue;
        } else if (!strncmp(arg, "-D", 2) && arg[2] != 0) {
            // Only the attached form is handled here; a bare -D takes the next argument through
            // the table below.
            action = {DEFINE, arg + 2}; // -DNAME=VALUE, as compilers take it
        } else if (!strcmp(arg, "--up") || !strcmp(arg, "--export-format") ||
                   !strcmp(arg, "--view") || !strcmp(arg, "--camera") ||
                   !strcmp(arg, "--turntable")) {
            // These set Options fields directly, so a later occurrence overrides an earlier one,
            // and their place among the actions does not matter.
            if (!inlineOperand && i + 1 >= argc)
                return usageError(std::string(arg) + " needs an operand");
            const std::string value = inlineOperand ? inlineOperand : argv[++i];
            if (!strcmp(arg, "--turntable")) {
                int64_t n = 0;
                if (!wholeNumber(value, &n) || n < 1 || n > 3600)
                    return usageError("--turntable " + value + ": give a number of frames, 1 to 3600");
                options->turntable = int(n);
            } else if (!strcmp(arg, "--view")) {
                options->view = outputViewNumber(value);
                if (options->view < 0)
                    return usageError("--view " + value +
                                      ": give front, back, left, right, top, bottom or iso");
            } else if (!strcmp(arg, "--camera")) {
                options->lookAt = outputCameraParse(value, options->eye, options->centre);
                if (!options->lookAt)
                    return usageError("--camera " + value +
                                      ": give EX,EY,EZ,CX,CY,CZ, the eye and the point it "
                                      "looks at, apart");
            } else if (!strcmp(arg, "--up")) {
                if (value != "Y" && value != "y" && value != "Z" && value != "z")
                    return usageError("--up " + value + ": give Y (as glTF) or Z (the default)");
                options->yUp = value == "Y" || value == "y";
            } else {
                OutputFormat format;
                // The format is looked up as if from a file named with that extension: glb becomes
                // "-.glb".
                if (!outputFormatOf("-." + value, &format) || format == OUTPUT_OBJ ||
                    format == OUTPUT_GLTF)
                    return usageError("--export-format " + value +
                                      ": give glb, stl, ply or png (obj and gltf are several "
                                      "files, which standard output cannot carry)");
                options->exportFormat = value;
            }
            continue;
        } else {
            // Options whose operand becomes an action: the next argument, or for the long ones the
            // text after "=".
            static const struct {
                const char* option;
                ActionKind kind;
            } withOperand[] = {{"-e", EXECUTE},   {"-o", SAVE},     {"--dump", DUMP},
                               {"-D", DEFINE},    {"--seed", SEED}, {"--size", SIZE},
                               {"--watch", WATCH}, {"-P", PRESET}, {"--params", PARAMS}};
            bool known = false;
            // -p only records the file for later -P actions; the last -p before a -P is the one
            // that -P uses.
            if (!strcmp(arg, "-p")) {
                if (i + 1 >= argc) return usageError("-p needs an operand");
                presetFile = argv[++i];
                continue;
            }
            for (const auto& o : withOperand) {
                if (strcmp(arg, o.option) != 0) continue;
                // Only the long options take their operand after "=".
                if (inlineOperand && arg[1] != '-') break;
                if (inlineOperand) {
                    action = {o.kind, inlineOperand};
                } else {
                    if (i + 1 >= argc) return usageError(std::string(arg) + " needs an operand");
                    // The next argument is taken even if it starts with a dash, so -e -q executes
                    // the console line "-q".
                    action = {o.kind, argv[++i]};
                }
                known = true;
            }
            if (!known)
                return usageError(std::string("unknown option ") +
                                  (inlineOperand ? argv[i] : arg));
        }

        std::string error;
        Define define;
        // An output needs something before it that could have built a mesh: a script, a --watch or
        // a console line (see where meshMade is set below).
        if (action.kind == SAVE && !meshMade)
            return usageError("-o " + action.operand +
                              ": outputs come from the mesh made so far, so they belong after "
                              "the script");
        // An empty name, or one naming a folder, would write hidden ".obj" files.
        if (action.kind == SAVE && (action.operand.empty() || action.operand.back() == '/'))
            return usageError("-o \"" + action.operand + "\": give a file name");
        // A lone -o - is allowed here; whether --export-format names its format is checked after
        // the loop, because that option may come later.
        if (action.kind == SAVE && action.operand == "-") {
            toStdout = true;
        } else if (action.kind == SAVE && !outputFormatOf(action.operand, nullptr))
            return usageError("-o " + action.operand + ": unknown extension; known: " +
                              kKnownExtensions + ", or none for .obj");
        // Only the spelling is checked now; the parsed Define is dropped, and the operand stays in
        // the action for the caller.
        if (action.kind == DEFINE && !defineParse(action.operand, &define, &error))
            return usageError(error);
        // -P needs a -p before it. The file is copied into the action, so a later -p does not
        // change which file this set comes from.
        if (action.kind == PRESET) {
            if (presetFile.empty()) return usageError("-P " + action.operand + ": name the file first, with -p FILE.json");
            if (!presetCheck(presetFile, action.operand, &error)) return usageError(error);
            action.presetFile = presetFile;
        }
        if (action.kind == SEED && !seedValid(action.operand))
            return usageError("--seed " + action.operand +
                              ": give a whole number from -2147483648 to 4294967295");
        if (action.kind == SIZE && !sizeValid(action.operand))
            return usageError("--size " + action.operand + ": give WIDTHxHEIGHT, each 1 to " +
                              std::to_string(kMaxRenderSide));
        // Once --watch is seen, every later argument must be repeatable; the message quotes a
        // script's name or the option as written.
        if (watching && !repeatable(action.kind))
            return usageError(std::string("only -e, -o and --size can follow --watch SCRIPT, "
                                          "not ") +
                              (action.kind == RUN ? action.operand.c_str() : arg));
        if (action.kind == WATCH) watching = true;
        // A -e counts as making a mesh because a console line could build one; the flag is never
        // reset.
        if (action.kind == RUN || action.kind == WATCH || action.kind == EXECUTE) meshMade = true;
        // Actions keep the order of the command line.
        options->actions.push_back(action);
    }
    if (toStdout && options->exportFormat.empty())
        return usageError("-o - writes to standard output: name the format with "
                          "--export-format glb|stl|ply|png");
    // -1 tells the caller to go on and perform the actions; the 0 and 2 returned above are exit
    // statuses.
    return -1;
}
