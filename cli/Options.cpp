#include "cli/Options.h"

#include "cli/Defines.h"
#include "cli/Outputs.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifndef FW_VERSION
#define FW_VERSION "unknown"
#endif

const char kUsage[] =
    "usage: fernwick-cli [-q] [-e LINE | -o NAME | SCRIPT | --dump SCRIPT | -D NAME=VALUE |\n"
    "                     --seed N | --size WxH]... [--watch SCRIPT [-e LINE | -o NAME |\n"
    "                     --size WxH]...]\n"
    "Arguments are processed in order:\n"
    "  -e LINE          execute LINE as a console line (e.g. -e \"listcmds\")\n"
    "  -o NAME          write the mesh; the extension picks the format:\n"
    "                   .obj (NAME.obj and NAME.mtl, as without an extension), .glb, .gltf,\n"
    "                   .stl, .ply, or .png (a render of the mesh)\n"
    "  SCRIPT           load the script file and run it, as `run SCRIPT` does\n"
    "  --dump SCRIPT    compile SCRIPT and print its program image and code listing\n"
    "  -D NAME=VALUE    set the int, float or bool global NAME before main, in later runs\n"
    "  --seed N         start later runs from seed N instead of 0xDEADBEEF\n"
    "  --size WxH       the size of later renders (default 800x600)\n"
    "  --watch SCRIPT   run SCRIPT, and every time the file changes run it again and repeat\n"
    "                   the arguments after it, until interrupted\n"
    "  -q               print nothing on standard output; failures still go to standard error\n"
    "  -h, --help       print this help\n"
    "  --version        print the version\n"
    "Failures are written to standard error as FILE:LINE:COL: error: MESSAGE.\n"
    "Exit status: 0; 1 when a script could not be read, failed to compile, has no\n"
    "\"main\" or was stopped by a runtime error, or a mesh could not be written; 2 for a\n"
    "usage error, a -D that does not fit a script among them.\n";

namespace {

int usageError(const std::string& message) {
    std::fprintf(stderr, "fernwick-cli: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// A whole number from text, all of it; base 16 after "0x".
bool wholeNumber(const std::string& text, int64_t* value) {
    const bool negative = !text.empty() && text[0] == '-';
    const char* first = text.c_str() + (negative ? 1 : 0);
    const char* last = text.c_str() + text.size();
    int base = 10;
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        base = 16;
    }
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(first, last, magnitude, base);
    if (first == last || error != std::errc() || end != last || magnitude > (uint64_t(1) << 32))
        return false;
    *value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

// Seeds are 32-bit: any int, or the same bits written as an unsigned number (0xDEADBEEF).
bool seedValid(const std::string& text) {
    int64_t v = 0;
    return wholeNumber(text, &v) && v >= INT32_MIN && v <= int64_t(UINT32_MAX);
}

constexpr int kMaxRenderSide = 16384;

bool sizeValid(const std::string& text) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int64_t w = 0, h = 0;
    return wholeNumber(text.substr(0, x), &w) && wholeNumber(text.substr(x + 1), &h) && w >= 1 &&
           h >= 1 && w <= kMaxRenderSide && h <= kMaxRenderSide;
}

// What may follow --watch SCRIPT: what is performed again after every run of it.
bool repeatable(ActionKind kind) {
    return kind == EXECUTE || kind == SAVE || kind == SIZE;
}

} // namespace

int optionsSeed(const std::string& operand) {
    int64_t v = 0;
    wholeNumber(operand, &v);
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

void optionsSize(const std::string& operand, int* width, int* height) {
    const size_t x = operand.find_first_of("xX");
    int64_t w = 0, h = 0;
    wholeNumber(operand.substr(0, x), &w);
    wholeNumber(operand.substr(x + 1), &h);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
}

int optionsParse(int argc, char** argv, Options* options) {
    if (argc < 2) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool optionsEnded = false;
    bool watching = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        Action action{RUN, arg};
        if (optionsEnded || arg[0] != '-') {
            action = {RUN, arg};
        } else if (!strcmp(arg, "--")) {
            optionsEnded = true;
            continue;
        } else if (!strcmp(arg, "-h") || !strcmp(arg, "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!strcmp(arg, "--version")) {
            std::puts("fernwick-cli " FW_VERSION);
            return 0;
        } else if (!strcmp(arg, "-q")) {
            options->quiet = true;
            continue;
        } else if (!strncmp(arg, "-D", 2) && arg[2] != 0) {
            action = {DEFINE, arg + 2}; // -DNAME=VALUE, as compilers take it
        } else {
            static const struct {
                const char* option;
                ActionKind kind;
            } withOperand[] = {{"-e", EXECUTE},   {"-o", SAVE},     {"--dump", DUMP},
                               {"-D", DEFINE},    {"--seed", SEED}, {"--size", SIZE},
                               {"--watch", WATCH}};
            bool known = false;
            for (const auto& o : withOperand) {
                if (strcmp(arg, o.option) != 0) continue;
                if (i + 1 >= argc) return usageError(std::string(arg) + " needs an operand");
                action = {o.kind, argv[++i]};
                known = true;
            }
            if (!known) return usageError(std::string("unknown option ") + arg);
        }

        std::string error;
        Define define;
        // An empty name, or one naming a folder, would write hidden ".obj" files.
        if (action.kind == SAVE && (action.operand.empty() || action.operand.back() == '/'))
            return usageError("-o \"" + action.operand + "\": give a file name");
        if (action.kind == SAVE && !outputFormatOf(action.operand, nullptr))
            return usageError("-o " + action.operand + ": unknown extension; known: " +
                              kKnownExtensions + ", or none for .obj");
        if (action.kind == DEFINE && !defineParse(action.operand, &define, &error))
            return usageError(error);
        if (action.kind == SEED && !seedValid(action.operand))
            return usageError("--seed " + action.operand +
                              ": give a whole number from -2147483648 to 4294967295");
        if (action.kind == SIZE && !sizeValid(action.operand))
            return usageError("--size " + action.operand + ": give WIDTHxHEIGHT, each 1 to " +
                              std::to_string(kMaxRenderSide));
        if (watching && !repeatable(action.kind))
            return usageError(std::string("only -e, -o and --size can follow --watch SCRIPT, "
                                          "not ") +
                              (action.kind == RUN ? action.operand.c_str() : arg));
        if (action.kind == WATCH) watching = true;
        options->actions.push_back(action);
    }
    return -1;
}
