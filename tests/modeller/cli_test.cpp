// fernwick-cli as a user runs it: arguments in order, console output on standard output,
// and its exit status.
#include "../support/Process.h"
#include "../support/SizeLimit.h"
#include "Cli.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <vector>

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
        {{good, "-e", "savemesh " + dir.file("no-such-dir/out")}, 1},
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
              "error compiling: error: line 2 col 9 - the variable y has not been defined\n");
}

TEST_F(CliTest, ArgumentsRunInOrder) {
    const std::string base = dir.file("out");
    const CliResult r = runCli({"-e", "useTexture 0", "-o", base, script("good.script", kGood),
                                "-e", "useTexture", "-o", base + "2"});
    EXPECT_EQ(r.out, std::string("useTexture := 0\n") + kReport + "useTexture := 0\n");
    EXPECT_EQ(r.status, 0);
    // The first save came before the run: an empty mesh.
    EXPECT_EQ(TempDir::read(base + ".obj"), "mtllib out.mtl\r\ng g0\r\nusemtl tex\r\n");
    EXPECT_NE(TempDir::read(base + "2.obj").find("f 1/1/1 2/2/2 1/1/1 \r\n"), std::string::npos);
}

TEST_F(CliTest, RegistryHoldsTheModellerNamesThenTheConsoleCommands) {
    EXPECT_EQ(runCli({"-e", "listcmds"}).out,
              "useTexture\nuseBlend\nlightpos\nbgcolor\nsavemesh\nrun\nload\nscript\n"
              "listcmds\nlog\nwhence\nhelp\nparam\n");
}

TEST_F(CliTest, WhenceAfterTheScript) {
    const CliResult r = runCli({script("good.script", kGood), "-e", "whence 5", "-e", "whence 6"});
    EXPECT_EQ(r.out, std::string(kReport) + "triangle 5: line 1\n"
                                            "whence: no triangle 6, the mesh has 6 triangles\n");
    EXPECT_EQ(r.status, 0);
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

constexpr char kEndless[] = "void spin() {\n    int a;\n    a = 1;\n    while (a == 1) { }\n}\n"
                            "void main() {\n    int r;\n    r = vertexRangeAlloc(2);\n"
                            "    spin();\n}\n";

TEST_F(CliTest, TimeoutStopsAnEndlessRunAndReportsWhereItWas) {
    const std::string endless = script("endless.script", kEndless);
    const CliResult r = runCli({"--timeout", "0.2", endless, "-e", "whence 0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "script stopped: interrupted at line 4 (called from line 9)\n"
                     "created 2 vtxs, 0 tris\n"
                     "min range: 0.000000 0.000000 0.000000\n"
                     "max range: 0.000000 0.000000 0.000000\n"
                     "whence: no triangle 0, the mesh has 0 triangles\n");
    EXPECT_EQ(r.err, endless + ":4: error: interrupted (called from line 9)\n");
    for (const char* bad : {"0", "-1", "soon", "1e99"})
        EXPECT_EQ(runCli({"--timeout", bad, endless}).status, 2) << bad;
}

TEST_F(CliTest, CtrlCStopsTheRunReportsItAndExits130) {
    const std::string endless = script("endless.script", kEndless);
    ChildProcess cli(FW_BINARY_DIR "/fernwick-cli", {"-q", endless, "-e", "whence 0"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(cli.running());
    cli.signal(SIGINT);
    EXPECT_EQ(cli.wait(), 130);
    EXPECT_EQ(cli.stderrText(), endless + ":4: error: interrupted (called from line 9)\n");
}

TEST_F(CliTest, HelpShowsTheUsage) {
    const char* usage =
        "usage: fernwick-cli [-q] [--hardwarnings] [--timeout SECONDS] [--up Y|Z]\n";
    EXPECT_EQ(runCli({"-h"}).out.rfind(usage, 0), 0u);
    EXPECT_EQ(runCli({}).out.rfind(usage, 0), 0u);
}

// Failures go to standard error as FILE:LINE:COL for editors and build tools, while the
// console text on standard output stays as it was.
TEST_F(CliTest, DiagnosticsOnStandardError) {
    const std::string bad =
        script("bad.script", "void main() {\n  int i;\n  i = 1.5;\n\n  i = 2;\n}\n");
    CliResult r = runCli({bad});
    EXPECT_EQ(r.err, bad + ":3:7: error: stmt: expr type 4 / float should be 3 / int\n");
    EXPECT_EQ(r.out.rfind("error compiling: error: line 5 col 5 - stmt: expr type 4", 0), 0u)
        << r.out;

    const std::string missing = dir.file("missing.script");
    r = runCli({script("good.script", kGood), missing});
    EXPECT_EQ(r.err, "fernwick-cli: " + missing + ": No such file or directory\n");
    EXPECT_EQ(r.status, 1);
    r = runCli({dir.path()});
    EXPECT_EQ(r.err.rfind("fernwick-cli: " + dir.path() + ": Is a directory\n", 0), 0u) << r.err;

    // A texture that cannot be loaded is a warning at the line of its setTexture; the run
    // goes on and counts as done.
    r = runCli({script("tex.script", "void main() {\n  setTexture(\"nope.tga\");\n}\n")});
    EXPECT_EQ(r.err, dir.file("tex.script") + ":2: warning: cannot load texture nope.tga\n");
    EXPECT_EQ(r.status, 0);

    r = runCli({script("good.script", kGood)});
    EXPECT_EQ(r.err, "");
}

// An -o after a run that did not work writes nothing: a compile error, a stop, a store that
// overflowed (the mesh is cut short), a script that could not be read, and with
// --hardwarnings any warning. Standard error says why, the exit status is 1, and files
// already there stay as they were.
TEST_F(CliTest, OutputsOnlyFromRunsThatWorked) {
    const std::string good = script("good.script", kGood);
    const std::string stopped = script("stopped.script", "void main() {\n  int z; z = 1 / z;\n}\n");
    const std::string bad = script("bad.script", "void main() { x = 1; }\n");
    const std::string full = script("full.script", "void main() {\n  int a; int b;\n"
                                                   "  a = vertexRangeAlloc(65000);\n"
                                                   "  b = vertexRangeAlloc(600);\n"
                                                   "  b = vertexRangeAlloc(700);\n}\n");
    const std::string warns = script("warns.script", "void main() {\n  T3DPop();\n}\n");
    const std::string missing = dir.file("missing.script");
    const std::string out = dir.file("out");
    const std::string fullError =
        "the vertex store is full (65,536): 1,300 vertices were not placed";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        bool written;
    } cases[] = {
        {{good, "-o", out}, 0, "", true},
        {{stopped, "-o", out},
         1,
         stopped + ":2: error: division by zero\nfernwick-cli: " + out +
             ": not written: " + stopped + " was stopped\n",
         false},
        {{bad, "-o", out + ".obj"},
         1,
         bad + ":1:15: error: the variable x has not been defined\nfernwick-cli: " + out +
             ".obj: not written: " + bad + " did not compile\n",
         false},
        {{full, "-o", out},
         1,
         full + ":4: error: " + fullError + "\nfernwick-cli: " + out +
             ": not written: the run of " + full + " failed: " + fullError + "\n",
         false},
        {{missing, "-o", out},
         1,
         "fernwick-cli: " + missing + ": No such file or directory\nfernwick-cli: " + out +
             ": not written: " + missing + " could not be read\n",
         false},
        // Judged by the run before the output: a later good run writes again.
        {{stopped, good, "-o", out}, 1, stopped + ":2: error: division by zero\n", true},
        {{good, stopped, "-o", out}, 1, "", false},
        {{warns, "-o", out}, 0, warns + ":2: warning: T3D stack underflow (once)\n", true},
        {{"--hardwarnings", warns, "-o", out},
         1,
         warns + ":2: error: T3D stack underflow (once)\nfernwick-cli: " + out +
             ": not written: the run of " + warns + " had warnings (--hardwarnings)\n",
         false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        std::filesystem::remove(out + ".obj");
        std::filesystem::remove(out + ".mtl");
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << line;
        if (!c.err.empty() || c.status == 0) {
            EXPECT_EQ(r.err, c.err) << line;
        }
        EXPECT_EQ(std::filesystem::exists(out + ".obj"), c.written) << line;
        EXPECT_EQ(std::filesystem::exists(out + ".mtl"), c.written) << line;
    }
}

// The tree grown too deep overflows both stores: a failed allocation used to hand back a
// range on vertex 0, so the trunk was overwritten by twigs. Now the run is an error, said
// once per store at its first line, and the -o writes nothing.
TEST_F(CliTest, OverflowingTreeWritesNothing) {
    const std::string glb = dir.file("t.glb");
    const CliResult r = runCli({"-q", "-D", "gDepth=6", "tree.script", "-o", glb},
                               FW_SOURCE_DIR "/data");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(
        r.err, std::regex("^tree\\.script:\\d+: error: the vertex store is full \\(65,536\\): "
                          "[0-9,]+ vertices were not placed\n")))
        << r.err;
    EXPECT_NE(r.err.find("fernwick-cli: " + glb + ": not written: the run of tree.script failed"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(glb));
}

// A range whose allocation failed must not land on the vertices of the ranges before it:
// the first range keeps what was placed in it (the mesh written from the console).
TEST_F(CliTest, FailedAllocationLeavesEarlierVerticesAlone) {
    const std::string s = script("second.script", "void main() {\n"
                                                  "  int a; int b;\n"
                                                  "  a = vertexRangeAlloc(65000);\n"
                                                  "  setRangeVtx(a, 0, 1.0, 2.0, 3.0, 0.0, 0.0);\n"
                                                  "  b = vertexRangeAlloc(1000);\n"
                                                  "  setRangeVtx(b, 0, 7.0, 7.0, 7.0, 0.0, 0.0);\n"
                                                  "  BindRange(b, b);\n"
                                                  "}\n");
    const std::string base = dir.file("kept");
    const CliResult r = runCli({"-q", s, "-e", "savemesh " + base});
    EXPECT_EQ(r.status, 1);
    const std::string obj = TempDir::read(base + ".obj");
    EXPECT_EQ(obj.rfind("v 1.000000 2.000000 3.000000\r\n", 0), 0u) << obj.substr(0, 80);
    EXPECT_EQ(obj.find("7.000000"), std::string::npos);
    EXPECT_EQ(obj.find("\nf "), std::string::npos);
}

// Habits of other command-line tools: --option=value, usage errors that say what to do,
// an unknown console command that fails the command, a missing script named alone.
TEST_F(CliTest, CommandLineHabits) {
    const std::string good = script("good.script", kGood);
    const std::string missing = dir.file("missing.script");
    const std::string out = dir.file("out");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // the start of standard error
    } cases[] = {
        {{"-o", out + ".stl", good},
         2,
         "fernwick-cli: -o " + out +
             ".stl: outputs come from the mesh made so far, so they belong after the script\n"},
        {{good, "-o", "-"},
         2,
         "fernwick-cli: -o - writes to standard output: name the format with --export-format"},
        {{good, "-o", "-", "--export-format", "obj"}, 2, "fernwick-cli: --export-format obj: "},
        {{good, "-o", "-", "--export-format=gltf"}, 2, "fernwick-cli: --export-format gltf: "},
        {{"--size=64x64", "--seed=0x10", good}, 0, ""},
        {{"--size=64x", good}, 2, "fernwick-cli: --size 64x: "},
        {{"--help=x"}, 2, "fernwick-cli: unknown option --help=x\n"},
        {{"--up=X", good}, 2, "fernwick-cli: --up X: "},
        {{"-e", "bogus 1"}, 1, "fernwick-cli: -e \"bogus 1\": unknown command bogus\n"},
        {{good, "-e", "useTexture 0"}, 0, ""},
        {{missing}, 1, "fernwick-cli: " + missing + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << line;
        if (c.err.empty() || c.err.back() == '\n') {
            EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.err) << line;
        } else {
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << line << r.err;
        }
    }
    EXPECT_EQ(runCli({"-e", "bogus"}).out, "unknown cvar \"bogus\"\n"); // the console's own
}

// "-" as SCRIPT reads standard input; -o - writes the file to standard output, which then
// carries nothing else.
TEST_F(CliTest, StandardInputAndOutput) {
    const std::string prism = script("prism.script", R"(void main() {
    int a; int b;
    a = vertexRangeAlloc(3); b = vertexRangeAlloc(3);
    setRangeVtx(a, 1, 1.0, 0.0, 0.0, 0.0, 0.0); setRangeVtx(a, 2, 0.0, 1.0, 0.0, 0.0, 0.0);
    T3DTranslate(0.0, 0.0, 1.0);
    setRangeVtx(b, 1, 1.0, 0.0, 0.0, 0.0, 0.0); setRangeVtx(b, 2, 0.0, 1.0, 0.0, 0.0, 0.0);
    setRangeVtx(b, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
    BindRange(a, b);
}
)");
    const std::string stl = dir.file("prism.stl");
    const std::string command = "cat " + shellQuote(prism) + " | " +
                                shellQuote(FW_BINARY_DIR "/fernwick-cli") +
                                " - -o - --export-format stl > " + shellQuote(stl);
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(TempDir::read(stl).size(), 84u + 6u * 50u); // header, count, 6 facets
    const std::string bad = "printf 'void main() {\\n  x = 1;\\n}\\n' | " +
                            shellQuote(FW_BINARY_DIR "/fernwick-cli") + " - 2>&1 >/dev/null";
    FILE* pipe = popen(bad.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char text[256] = "";
    const size_t n = fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(text, n), "<stdin>:2:3: error: the variable x has not been defined\n");
}

// A script string never reaches a file header as lines of its own: setTexture refuses a name
// with control characters (the console and standard error show it escaped), and a texture
// whose path gains one on the way (here a folder with a line break) is not named in an MTL
// or a PLY comment: those outputs are refused, while the glb, which embeds the image, is
// written.
TEST_F(CliTest, NoInjectionThroughNames) {
    const std::string prism = "  int a; int b;\n"
                              "  a = vertexRangeAlloc(3); b = vertexRangeAlloc(3);\n"
                              "  setRangeVtx(a, 1, 1.0, 0.0, 0.0, 0.0, 0.0);\n"
                              "  setRangeVtx(b, 1, 1.0, 0.0, 1.0, 0.0, 0.0);\n"
                              "  setRangeVtx(b, 2, 0.0, 1.0, 1.0, 0.0, 0.0);\n"
                              "  BindRange(a, b);\n}\n";
    const std::string hostile =
        script("hostile.script", "void main() {\n  setTexture(\"a.tga\\nelement vertex 0\\nend_header\\n\");\n" +
                                     prism);
    const std::string out = dir.file("h");
    CliResult r = runCli({hostile, "-o", out + ".ply", "-o", out});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("setTexture(a.tga\\x0aelement vertex 0\\x0aend_header\\x0a): a texture "
                         "name cannot hold control characters\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, hostile + ":2: warning: cannot load texture "
                               "a.tga\\x0aelement vertex 0\\x0aend_header\\x0a\n");
    EXPECT_EQ(TempDir::read(out + ".ply").find("TextureFile"), std::string::npos);
    EXPECT_EQ(TempDir::read(out + ".mtl").find("map_Kd"), std::string::npos);

    const std::string folder = dir.file("odd\nname");
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(FW_SOURCE_DIR "/data/bark.tga", folder + "/t.tga");
    const std::string textured = folder + "/t.script";
    TempDir::write(textured, "void main() {\n  setTexture(\"t.tga\");\n" + prism);
    r = runCli({textured, "-o", out + "2.ply", "-o", out + "2", "-o", out + "2.glb"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fernwick-cli: " + out + "2.ply: the name odd\\x0aname/t.tga holds control "
                     "characters\n"
                     "fernwick-cli: " + out + "2.obj: the name odd\\x0aname/t.tga holds control "
                     "characters\n");
    EXPECT_FALSE(std::filesystem::exists(out + "2.ply"));
    EXPECT_FALSE(std::filesystem::exists(out + "2.obj"));
    EXPECT_TRUE(std::filesystem::exists(out + "2.glb"));
}

// A write that fails halfway (here at a file-size limit the tool inherits) leaves the old
// files whole and no temporary file, says so, and fails the run.
TEST_F(CliTest, ExportThatFailsHalfwayKeepsTheOldFiles) {
    const std::string big =
        script("big.script", "void main() { int r; r = vertexRangeAlloc(60000); }\n");
    const std::string base = dir.file("out");
    TempDir::write(base + ".obj", "old obj");
    TempDir::write(base + ".mtl", "old mtl");
    CliResult r;
    {
        SizeLimit limit(65536, false); // the tool must not die of SIGXFSZ
        ASSERT_TRUE(limit.applied());
        r = runCli({big, "-o", base});
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("meshExportObj - couldn't write " + base + ".obj: File too large\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "fernwick-cli: " + base + ".obj: File too large\n");
    EXPECT_EQ(TempDir::read(base + ".obj"), "old obj");
    EXPECT_EQ(TempDir::read(base + ".mtl"), "old mtl");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3);
}

// A FIFO or a device would hold a reader in open() or feed it for ever: scripts, textures
// and --dump refuse them at once.
TEST_F(CliTest, SpecialFilesAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(dir.file("fifo.script").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo.tga").c_str(), 0600), 0);
    const std::string texture =
        script("tex.script", "void main() {\n  setTexture(\"fifo.tga\");\n}\n");
    const std::string fifo = dir.file("fifo.script");
    const std::string refused = "fernwick-cli: " + fifo + ": not a regular file\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        // Like a missing file: that line alone, nothing else runs.
        {{fifo}, 1, refused},
        {{"--dump", fifo}, 1, refused},
        {{texture}, 0, texture + ":2: warning: cannot load texture fifo.tga\n"},
        {{"--dump", "/dev/zero"}, 1, "fernwick-cli: /dev/zero: not a regular file\n"},
    };
    for (const Case& c : cases) {
        ChildProcess cli(FW_BINARY_DIR "/fernwick-cli", c.args, dir.path());
        EXPECT_EQ(cli.wait(30), c.status) << c.args.back();
        EXPECT_EQ(cli.stderrText(), c.err);
    }
#if !defined(__SANITIZE_ADDRESS__) // the sanitizers reserve more address space than this
    // Should /dev/zero ever be read again, a memory limit ends it instead of the machine.
    ChildProcess limited("/bin/sh", {"-c", "ulimit -v 1000000 && exec \"$0\" --dump /dev/zero",
                                     FW_BINARY_DIR "/fernwick-cli"});
    EXPECT_EQ(limited.wait(30), 1);
    EXPECT_EQ(limited.stderrText(), "fernwick-cli: /dev/zero: not a regular file\n");
#endif
}

TEST_F(CliTest, QuietAndVersion) {
    const std::string bad = script("bad.script", "void main() { x = 1; }\n");
    const CliResult quiet = runCli({"-q", script("good.script", kGood), bad, "--dump", bad});
    EXPECT_EQ(quiet.out, "");
    EXPECT_NE(quiet.err.find("bad.script:1:15: error: the variable x has not been defined"),
              std::string::npos)
        << quiet.err;
    EXPECT_EQ(quiet.status, 1);
    const CliResult version = runCli({"--version"});
    EXPECT_TRUE(
        std::regex_match(version.out, std::regex("fernwick-cli [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(version.status, 0);
}

// A relative texture name is looked up in the working directory first, then beside the
// script. The MTL names it so that it is found from the MTL's own folder: as the script
// wrote it when the MTL lies beside the texture, else by a relative path.
TEST_F(CliTest, TexturesAreFoundBesideTheScriptAndFromTheMtl) {
    const std::string image = TempDir::read(FW_SOURCE_DIR "/data/bark.tga");
    ASSERT_FALSE(image.empty());
    for (const char* sub : {"scripts", "run", "out"})
        std::filesystem::create_directory(dir.file(sub));
    TempDir::write(dir.file("scripts/t.tga"), image);
    const std::string s = script("scripts/s.script", "void main() { setTexture(\"t.tga\"); }\n");
    const std::string run = dir.file("run");

    CliResult r = runCli({s, "-o", dir.file("out/m"), "-o", dir.file("scripts/m")}, run);
    EXPECT_EQ(r.out.find("Couldn't Open"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    auto mapLine = [&](const std::string& mtl) {
        const std::string text = TempDir::read(mtl);
        const size_t at = text.find("map_Kd ");
        return at == std::string::npos ? text : text.substr(at);
    };
    EXPECT_EQ(mapLine(dir.file("out/m.mtl")), "map_Kd ../scripts/t.tga\r\n");
    EXPECT_EQ(mapLine(dir.file("scripts/m.mtl")), "map_Kd t.tga\r\n");

    // One in the working directory comes first.
    TempDir::write(dir.file("run/t.tga"), image);
    r = runCli({s, "-o", dir.file("out/m"), "-o", "m"}, run);
    EXPECT_EQ(mapLine(dir.file("out/m.mtl")), "map_Kd ../run/t.tga\r\n");
    EXPECT_EQ(mapLine(dir.file("run/m.mtl")), "map_Kd t.tga\r\n");
}

// An independent reader must load the tree with every triangle the tool reported, none
// of them degenerate, and with every corner's normal on the side the face is seen from.
// assimp reads the OBJ and writes it out again as an ASCII PLY (one vertex per corner,
// with its normal), asked to find degenerate faces, which it turns into lines or points.
TEST_F(CliTest, TreeLoadsInAnIndependentReaderWithSoundFaces) {
    if (std::system("command -v assimp > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "assimp (package assimp-utils) is not installed";
    const std::string base = dir.file("tree");
    const CliResult r = runCli({"tree.script", "-o", base}, FW_SOURCE_DIR "/data");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("created (\\d+) vtxs, (\\d+) tris")));
    const int triangles = std::stoi(m[2]);
    EXPECT_GT(triangles, 1000);

    const std::string ply = dir.file("tree.ply");
    const std::string command = "assimp export " + shellQuote(base + ".obj") + " " +
                                shellQuote(ply) + " -fd > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::istringstream in(TempDir::read(ply));
    int vertexCount = 0, faceCount = 0;
    for (std::string line; std::getline(in, line) && line != "end_header";) {
        std::istringstream words(line);
        std::string element, kind;
        int count = 0;
        if (words >> element >> kind >> count && element == "element")
            (kind == "vertex" ? vertexCount : faceCount) = count;
    }
    ASSERT_EQ(faceCount, triangles);
    struct Corner {
        float p[3], n[3];
    };
    std::vector<Corner> corners(vertexCount);
    for (Corner& c : corners) {
        float s, t;
        in >> c.p[0] >> c.p[1] >> c.p[2] >> c.n[0] >> c.n[1] >> c.n[2] >> s >> t;
    }
    int degenerate = 0, against = 0;
    for (int f = 0; f < faceCount; ++f) {
        int count = 0;
        in >> count;
        std::vector<int> index(count);
        for (int& i : index)
            in >> i;
        if (count != 3) {
            ++degenerate;
            continue;
        }
        const Corner &a = corners[index[0]], &b = corners[index[1]], &c = corners[index[2]];
        const float e1[3] = {b.p[0] - a.p[0], b.p[1] - a.p[1], b.p[2] - a.p[2]};
        const float e2[3] = {c.p[0] - a.p[0], c.p[1] - a.p[1], c.p[2] - a.p[2]};
        const float face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
        if (face[0] == 0 && face[1] == 0 && face[2] == 0) ++degenerate;
        for (const Corner* corner : {&a, &b, &c}) {
            if (corner->n[0] * face[0] + corner->n[1] * face[1] + corner->n[2] * face[2] <= 0) {
                ++against;
                break;
            }
        }
    }
    ASSERT_TRUE(in) << "the PLY file ended early";
    EXPECT_EQ(degenerate, 0);
    EXPECT_EQ(against, 0) << "faces with a corner normal pointing against the face";
}

} // namespace
