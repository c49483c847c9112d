// fernwick-cli as a user runs it: arguments in order, console output on standard output,
// and its exit status.
#include "Cli.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace {

class CliTest : public ::testing::Test {
protected:
    std::string script(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        TempDir::write(path, text);
        return path;
    }
    TempDir dir;
};

constexpr char kGood[] = "void main() { int r; r = vertexRangeAlloc(3); BindRange(r, r); }\n";
constexpr char kReport[] = "created 3 vtxs, 6 tris\n"
                           "min range: 0.000000 0.000000 0.000000\n"
                           "max range: 0.000000 0.000000 0.000000\n";

TEST_F(CliTest, ExitStatus) {
    const std::string good = script("good.script", kGood);
    const std::string bad = script("bad.script", "void main() { x = 1; }\n");
    const std::string noMain = script("nomain.script", "void other() { }\n");
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 0},
        {{good}, 0},
        {{bad}, 1},
        {{noMain}, 1},
        {{bad, good}, 1}, // any failed run counts
        {{good, dir.file("missing.script")}, 1},
        {{good, "-o", dir.file("no-such-dir/out")}, 1},
        {{good, "-o", dir.file("out")}, 0},
        {{"-e", "run " + noMain}, 1},
        {{"-e", "listcmds"}, 0},
        {{"--dump", good}, 0},
        {{"--dump", bad}, 1},
        {{"--dump", dir.path()}, 1}, // opens, but cannot be read
        {{"--dump", script("empty.script", "")}, 0},
        {{"-h"}, 0},
        {{"--help"}, 0},
        {{"-x"}, 2},
        {{"-e"}, 2},
        {{good, "-o"}, 2},
        {{"--dump"}, 2},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(runCli(c.args).status, c.status) << line;
    }
}

TEST_F(CliTest, RunsScriptsAndPrintsWhatTheConsolePrints) {
    const CliResult r = runCli({script("good.script", kGood)});
    EXPECT_EQ(r.out, kReport);
    const CliResult bad = runCli({script("bad.script", "void main() {\n  y = 2;\n}\n")});
    EXPECT_EQ(bad.out,
              "error compiling: error: line 2 col 9 - the variable y has not been defined\n"
              "created 0 vtxs, 0 tris\n"
              "min range: 0.000000 0.000000 0.000000\n"
              "max range: 0.000000 0.000000 0.000000\n");
}

TEST_F(CliTest, ArgumentsRunInOrder) {
    const std::string base = dir.file("out");
    const CliResult r = runCli({"-e", "useTexture 0", "-o", base, script("good.script", kGood),
                                "-e", "useTexture", "-o", base + "2"});
    EXPECT_EQ(r.out, std::string("useTexture := 0\n") + kReport + "useTexture := 0\n");
    EXPECT_EQ(r.status, 0);
    // The first save came before the run: an empty mesh.
    EXPECT_EQ(TempDir::read(base + ".obj"), "mtllib " + base + ".mtl\r\ng g0\r\nusemtl tex\r\n");
    EXPECT_NE(TempDir::read(base + "2.obj").find("f 1/1/1 2/2/2 1/1/1 \r\n"), std::string::npos);
}

TEST_F(CliTest, RegistryHoldsTheModellerNamesThenTheConsoleCommands) {
    EXPECT_EQ(runCli({"-e", "listcmds"}).out,
              "useTexture\nuseBlend\nlightpos\nbgcolor\nsavemesh\nrun\nload\nscript\n"
              "listcmds\nlog\n");
}

TEST_F(CliTest, RunOfAMissingFileRunsTheTextAlreadyLoaded) {
    const std::string good = script("good.script", kGood);
    const CliResult r = runCli({good, "-e", "run " + dir.file("missing.script")});
    EXPECT_EQ(r.out, std::string(kReport) + "loadScript - fopen failed\n" + kReport);
}

TEST_F(CliTest, StartsWithTheEditorsInitialText) {
    const CliResult r = runCli({"-e", "run"});
    EXPECT_EQ(r.out, "couldn't find \"main\" function\n"
                     "created 0 vtxs, 0 tris\n"
                     "min range: 0.000000 0.000000 0.000000\n"
                     "max range: 0.000000 0.000000 0.000000\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(CliTest, DumpCompilesWithoutRunning) {
    const CliResult r = runCli({"--dump", script("good.script", kGood)});
    EXPECT_NE(r.out.find("predef function #0 = vertexRangeAlloc"), std::string::npos);
    EXPECT_NE(r.out.find("predef function #15 = setTexture"), std::string::npos);
    EXPECT_NE(r.out.find("function #0 = main"), std::string::npos);
    EXPECT_EQ(r.out.find("created"), std::string::npos);
}

TEST_F(CliTest, HelpShowsTheUsage) {
    const char* usage = "usage: fernwick-cli [-e LINE | -o BASE | SCRIPT | --dump SCRIPT]...\n";
    EXPECT_EQ(runCli({"-h"}).out.rfind(usage, 0), 0u);
    EXPECT_EQ(runCli({}).out.rfind(usage, 0), 0u);
}

// An independent reader must load the tree with every triangle the tool reported.
TEST_F(CliTest, TreeLoadsInAnIndependentObjReader) {
    if (std::system("command -v assimp > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "assimp (package assimp-utils) is not installed";
    const std::string base = dir.file("tree");
    const CliResult r = runCli({"tree.script", "-o", base}, FW_SOURCE_DIR "/data");
    ASSERT_EQ(r.status, 0) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("created (\\d+) vtxs, (\\d+) tris")));
    const std::string triangles = m[2];
    EXPECT_GT(std::stoi(triangles), 1000);

    const std::string info = dir.file("info.txt");
    const std::string command =
        "assimp info " + shellQuote(base + ".obj") + " > " + shellQuote(info) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string report = TempDir::read(info);
    ASSERT_TRUE(std::regex_search(report, m, std::regex("Faces:\\s+(\\d+)"))) << report;
    EXPECT_EQ(m[1], triangles);
}

} // namespace
