// The script machine against Lua 5.4 and LuaJIT's interpreter (luajit -joff), as whole
// processes: every program in bench/lang/ as NAME.script, NAME.lua and (where LuaJIT
// needs other syntax) NAME.jit.lua. The three run one after the other in each round, so
// that all see the same machine; the table gives medians of the rounds' CPU times and the
// ratios ours / theirs, the last one also with each interpreter's start-up (its median
// for the empty program) taken out.
//
//     bench_lang [ROUNDS [NAME...]]      (default 9 rounds of every program)
#include "Process.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::string kScripts = FW_SOURCE_DIR "/bench/lang";
const std::string kCli = FW_BINARY_DIR "/fernwick-cli";

struct Row {
    std::string name;
    double ours, lua, jit;
};

std::string cell(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 0 ? "failed" : "%.1f", ms);
    return text;
}

std::string ratio(double a, double b) {
    char text[32];
    if (a < 0 || b <= 0)
        std::snprintf(text, sizeof text, "-");
    else
        std::snprintf(text, sizeof text, "%.2f", a / b);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const bool lua = haveCommand("lua5.4"), jit = haveCommand("luajit");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kScripts))
        if (entry.path().extension() == ".script") names.push_back(entry.path().stem());
    if (argc > 2) names.assign(argv + 2, argv + argc);
    std::sort(names.begin(), names.end());

    std::vector<Row> rows;
    for (const std::string& name : names) {
        const std::string script = kScripts + "/" + name + ".script";
        const std::string luaFile = kScripts + "/" + name + ".lua";
        std::string jitFile = kScripts + "/" + name + ".jit.lua";
        if (!fs::exists(jitFile)) jitFile = luaFile;
        std::vector<double> ours, theirs, jits;
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(processCpuMs({kCli, "-q", script}));
            if (lua) theirs.push_back(processCpuMs({"lua5.4", luaFile}));
            if (jit) jits.push_back(processCpuMs({"luajit", "-joff", jitFile}));
        }
        rows.push_back(
            {name, medianMs(ours), lua ? medianMs(theirs) : -1, jit ? medianMs(jits) : -1});
    }

    Row start{"", 0, 0, 0};
    for (const Row& row : rows)
        if (row.name == "empty") start = row;
    std::printf("\nCPU ms, median of %d rounds; ratios ours / theirs\n", rounds);
    std::printf("%-12s %9s %9s %9s %9s %9s %14s\n", "program", "ours", "lua5.4", "luajit", "/lua",
                "/luajit", "/luajit-start");
    for (const Row& row : rows) {
        const std::string net =
            row.name == "empty" ? "-" : ratio(row.ours - start.ours, row.jit - start.jit);
        std::printf("%-12s %9s %9s %9s %9s %9s %14s\n", row.name.c_str(), cell(row.ours).c_str(),
                    cell(row.lua).c_str(), cell(row.jit).c_str(), ratio(row.ours, row.lua).c_str(),
                    ratio(row.ours, row.jit).c_str(), net.c_str());
    }
    if (jit) {
        std::printf("\ngoals: ours / luajit -joff\n");
        for (const Row& row : rows) {
            if (row.name == "empty") continue;
            // The float program spends most of its time in sin and cos, as LuaJIT does; the
            // margin asked of it says the loop around them is well ahead.
            const double limit = row.name == "floats" ? 0.85 : 1.0;
            goal(row.name.c_str(), row.ours >= 0 && row.jit > 0 ? row.ours / row.jit : -1, limit);
        }
    }
    return 0;
}
