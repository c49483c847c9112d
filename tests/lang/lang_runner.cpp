// Runs every .script file under tests/lang/ through fernwick-cli and checks it against
// the expectations written in its own comments:
//
//   // expect: TEXT        a line the console prints, in order. All such lines together
//                          must equal the console output exactly, apart from the
//                          compiler's "RETURN TYPE SIZE: n" trace and the three report
//                          lines every run ends with ("created ...", "min range: ...",
//                          "max range: ...").
//   // expect-mesh: V T    the report line "created V vtxs, T tris".
//   // expect-obj: TEXT    a vertex line ("v x y z") of the mesh written afterwards with
//                          savemesh; all such lines together must equal the file's v lines.
//   // expect-stderr: TEXT a line on standard error, in order; with any such line, they
//                          must equal standard error exactly (otherwise it is not looked
//                          at). The file is named as the runner names it: its bare name.
//   // expect-exit: N      the exit status; by default 1 when an expected line is a
//                          compile error, the missing-main message or a runtime stop,
//                          else 0.
//
// Scripts have no print statement, so they show values through vertex positions: they
// allocate one range with a vertex per three values and place each vertex with the
// transform stack untouched, so the OBJ file holds the numbers exactly as given:
//
//   void main() {
//       int out;
//       out = vertexRangeAlloc(1);
//       setRangeVtx(out, 0, itof(7 / 2), 7.0 / 2.0, 0.0, 0.0, 0.0);
//   }
//   // expect-obj: v 3.000000 3.500000 0.000000
//
// Booleans show as (b ? 1.0 : 0.0); vertices that are never placed show as zeros.
// Hard limits (deep recursion, full stores, the transform stack's depth) live in limit/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = fs::path(FW_SOURCE_DIR) / "tests" / "lang";

struct Expectations {
    std::vector<std::string> lines;
    std::vector<std::string> obj;
    std::vector<std::string> err;
    std::string mesh;
    int exit = -1;
};

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

Expectations readExpectations(const fs::path& script) {
    std::ifstream in(script, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Expectations e;
    for (const std::string& line : splitLines(text.str())) {
        const size_t at = line.find("// expect");
        if (at == std::string::npos) continue;
        const std::string directive = line.substr(at + 3);
        const auto value = [&](const char* prefix) { return directive.substr(strlen(prefix)); };
        if (startsWith(directive, "expect: "))
            e.lines.push_back(value("expect: "));
        else if (startsWith(directive, "expect-obj: "))
            e.obj.push_back(value("expect-obj: "));
        else if (startsWith(directive, "expect-stderr: "))
            e.err.push_back(value("expect-stderr: "));
        else if (startsWith(directive, "expect-mesh: "))
            e.mesh = value("expect-mesh: ");
        else if (startsWith(directive, "expect-exit: "))
            e.exit = std::stoi(value("expect-exit: "));
    }
    if (e.exit < 0) {
        e.exit = 0;
        for (const std::string& l : e.lines)
            if (startsWith(l, "error compiling: ") || startsWith(l, "script stopped: ") ||
                l == "couldn't find \"main\" function" || l.find(": error: ") != std::string::npos)
                e.exit = 1;
    }
    return e;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    std::vector<std::string> lines;
    std::string report;
    std::vector<std::string> obj;
    std::vector<std::string> err;
    int exit = -1;
};

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return splitLines(text.str());
}

Outcome runScript(const fs::path& script, bool wantObj) {
    Outcome o;
    std::string dir;
    std::string pattern = (fs::temp_directory_path() / "fw-lang-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir = pattern;
    const std::string base = dir + "/out";
    std::string command = "cd " + quote(script.parent_path().string()) + " && " +
                          quote(FW_BINARY_DIR "/fernwick-cli") + " " +
                          quote(script.filename().string());
    // Saved from the console rather than with -o, which writes nothing after a run that
    // failed: the mesh a failed run leaves is worth a look here.
    if (wantObj) command += " -e " + quote("savemesh " + base);
    command += " 2>" + quote(dir + "/stderr");
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
            out.append(buf, n);
        const int status = pclose(pipe);
        o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    for (const std::string& line : splitLines(out)) {
        if (startsWith(line, "RETURN TYPE SIZE: ") || startsWith(line, "min range: ") ||
            startsWith(line, "max range: "))
            continue;
        if (startsWith(line, "created "))
            o.report = line;
        else
            o.lines.push_back(line);
    }
    if (wantObj)
        for (const std::string& line : readLines(base + ".obj"))
            if (startsWith(line, "v ")) o.obj.push_back(line);
    o.err = readLines(dir + "/stderr");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return o;
}

std::vector<fs::path> allScripts() {
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot))
        if (entry.is_regular_file() && entry.path().extension() == ".script")
            scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

class LangTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(LangTest, MatchesItsExpectations) {
    const fs::path& script = GetParam();
    const Expectations e = readExpectations(script);
    ASSERT_TRUE(!e.lines.empty() || !e.obj.empty() || !e.mesh.empty() || !e.err.empty())
        << script << " states no expectations";
    const Outcome o = runScript(script, !e.obj.empty());
    EXPECT_EQ(o.lines, e.lines) << script;
    if (!e.err.empty()) {
        EXPECT_EQ(o.err, e.err) << script;
    }
    if (!e.obj.empty()) {
        EXPECT_EQ(o.obj, e.obj) << script;
    }
    if (!e.mesh.empty()) {
        const size_t blank = e.mesh.find(' ');
        EXPECT_EQ(o.report, "created " + e.mesh.substr(0, blank) + " vtxs, " +
                                e.mesh.substr(blank + 1) + " tris")
            << script;
    }
    EXPECT_EQ(o.exit, e.exit) << script;
}

std::string testName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = fs::relative(info.param, kRoot).replace_extension().string();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lang, LangTest, ::testing::ValuesIn(allScripts()), testName);

} // namespace
