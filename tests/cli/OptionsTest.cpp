// fernwick-cli's batch options as a user runs them: -D parameters, --seed, the output's
// extension and --watch.
#include "../modeller/Cli.h"
#include "../modeller/TempDir.h"
#include "../support/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class OptionsTest : public ::testing::Test {
protected:
    std::string script(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        TempDir::write(path, text);
        return path;
    }
    // The first vertex line of an OBJ file written by the test.
    std::string firstVertex(const std::string& base) {
        const std::string obj = TempDir::read(dir.file(base + ".obj"));
        return obj.substr(0, obj.find('\r'));
    }
    TempDir dir;
};

// One vertex placed from the globals: x from gSize, y from gFlag, z from gCount, and as many
// vertices as gCount says (3 when it is left at 0, the parameter idiom).
constexpr char kParams[] = "int gCount; float gSize; bool gFlag; string gName;\n"
                           "struct P { int a; }\nP gP;\n"
                           "void main() { int r; float y;\n"
                           "  if (gCount == 0) gCount = 3;\n"
                           "  if (gFlag) y = 1.0; else y = -1.0;\n"
                           "  r = vertexRangeAlloc(gCount);\n"
                           "  setRangeVtx(r, 0, gSize, y, itof(gCount), 0.0, 0.0); }\n";

TEST_F(OptionsTest, DefinesSetGlobalsBeforeMain) {
    const std::string s = script("params.script", kParams);
    struct Case {
        std::vector<std::string> defines;
        const char* vertex;
        int status = 0;
    } cases[] = {
        {{}, "v 0.000000 -1.000000 3.000000"},
        {{"-D", "gCount=7"}, "v 0.000000 -1.000000 7.000000"},
        {{"-D", "gCount=-2", "-D", "gCount=+5"}, "v 0.000000 -1.000000 5.000000"}, // last wins
        {{"-DgSize=2.5"}, "v 2.500000 -1.000000 3.000000"},
        {{"-D", "gSize=4"}, "v 4.000000 -1.000000 3.000000"}, // an int spelling for a float
        {{"-D", "gSize=-1.5e2"}, "v -150.000000 -1.000000 3.000000"},
        {{"-D", "gFlag=true"}, "v 0.000000 1.000000 3.000000"},
        {{"-D", "gFlag=1"}, "v 0.000000 1.000000 3.000000"},
        {{"-D", "gFlag=false"}, "v 0.000000 -1.000000 3.000000"},
        // Too many vertices: no room, an error, and no output.
        {{"-D", "gFlag=0", "-D", "gCount=2147483647"}, nullptr, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.defines;
        args.insert(args.end(), {"-q", s, "-o", dir.file("out")});
        const CliResult r = runCli(args);
        std::string line;
        for (const std::string& a : c.defines)
            line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << r.err;
        if (c.vertex) {
            EXPECT_EQ(firstVertex("out"), c.vertex) << line;
        }
    }
}

// A declared initial value is where every run starts; a -D replaces it.
TEST_F(OptionsTest, DefinesReplaceInitialValues) {
    const std::string s = script("initial.script",
                                 "int gCount = 4; float gSize = -2; bool gFlag = true;\n"
                                 "void main() { int r; r = vertexRangeAlloc(1);\n"
                                 "  setRangeVtx(r, 0, gSize, gFlag ? 1.0 : 0.0, itof(gCount), 0.0, 0.0); }\n");
    const struct {
        std::vector<std::string> defines;
        const char* vertex;
    } cases[] = {
        {{}, "v -2.000000 1.000000 4.000000"},
        {{"-D", "gCount=7", "-D", "gFlag=false"}, "v -2.000000 0.000000 7.000000"},
        {{"-D", "gSize=0"}, "v 0.000000 1.000000 4.000000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.defines;
        args.insert(args.end(), {"-q", s, "-o", dir.file("out")});
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(firstVertex("out"), c.vertex);
    }
}

// A parameter set from a preset file sets its globals as -D does (strings too), a later -D
// wins, and a file or set that cannot be used is a usage error before anything runs.
TEST_F(OptionsTest, PresetsSetGlobalsLikeDefines) {
    const std::string s = script("p.script",
                                 "int gSides = 4; float gTaper = 0.3; bool gOn; string gBark = \"a\";\n"
                                 "void main() { int r; r = vertexRangeAlloc(1);\n"
                                 "  setRangeVtx(r, 0, itof(gSides), gTaper, gOn ? 1.0 : 0.0, 0.0, 0.0);\n"
                                 "  setTexture(gBark); }\n");
    const std::string sets = script("p.json", "{\"parameterSets\": {\"big\": {\"gSides\": \"9\", "
                                              "\"gTaper\": \"2\", \"gOn\": \"true\", \"gBark\": \"b.tga\"},"
                                              " \"bad\": {\"gSides\": \"x\"}}, \"fileFormatVersion\": \"1\"}");
    const CliResult big = runCli({"-q", "-p", sets, "-P", "big", s, "-o", dir.file("out")});
    EXPECT_EQ(big.status, 0) << big.err;
    EXPECT_EQ(firstVertex("out"), "v 9.000000 2.000000 1.000000");
    EXPECT_NE(TempDir::read(dir.file("out.mtl")).find("b.tga"), std::string::npos);
    const CliResult later = runCli({"-q", "-p", sets, "-P", "big", "-D", "gSides=2", s, "-o", dir.file("out")});
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(firstVertex("out"), "v 2.000000 2.000000 1.000000");

    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } refused[] = {
        {{"-P", "big", s}, 2, "fernwick-cli: -P big: name the file first, with -p FILE.json"},
        {{"-p", sets, "-P", "nosuch", s}, 2, "has no parameter set of that name"},
        {{"-p", dir.file("none.json"), "-P", "big", s}, 2, "cannot be read"},
        {{"-p", s, "-P", "big", s}, 2, "not a JSON file"},
        {{"-p", sets, "-P", "bad", s}, 2, "-P bad: gSides=x: gSides is an int and cannot take x"},
    };
    for (const auto& c : refused) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// --params prints the parameters as JSON and nothing else on standard output.
TEST_F(OptionsTest, ParamsPrintsJsonAlone) {
    const std::string s = script("p.script", "// Sides.\nint gSides = 4; // [3:12]\n"
                                             "void main() { return; }\n");
    const CliResult r = runCli({"--params", s});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\n  \"parameters\": [\n    {\n      \"name\": \"gSides\",\n"
                     "      \"type\": \"int\",\n      \"initial\": 4,\n      \"min\": 3,\n"
                     "      \"max\": 12,\n      \"description\": \"Sides.\",\n"
                     "      \"group\": \"\"\n    }\n  ]\n}\n");
    const std::string broken = script("b.script", "int gSides = x;\n");
    const CliResult failed = runCli({"--params", broken});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("b.script:1:14: error: the initial value of gSides"), std::string::npos)
        << failed.err;
}

// A -D holds for the scripts after it, not for those before.
TEST_F(OptionsTest, DefinesApplyToLaterScripts) {
    const std::string s = script("params.script", kParams);
    const CliResult r = runCli({"-q", s, "-o", dir.file("before"), "-D", "gCount=6", s, "-o",
                                dir.file("after"), "-e", "run " + s, "-o", dir.file("console")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(firstVertex("before"), "v 0.000000 -1.000000 3.000000");
    EXPECT_EQ(firstVertex("after"), "v 0.000000 -1.000000 6.000000");
    EXPECT_EQ(firstVertex("console"), "v 0.000000 -1.000000 6.000000");
}

// Every error is a usage error (2) with a message naming the -D. A malformed value stops
// the command before anything runs; a value that does not fit the script stops it there,
// so no later output is written from a mesh that was not meant.
TEST_F(OptionsTest, DefineErrors) {
    const std::string s = script("params.script", kParams);
    struct Case {
        std::string define;
        std::string message;
        bool ranFirst; // the first script ran and wrote its output
    } cases[] = {
        {"gNope=1", s + ": error: -D gNope=1: the script has no global gNope\n", true},
        {"gCount=1.5", s + ": error: -D gCount=1.5: gCount is an int and cannot take 1.5\n", true},
        {"gCount=true", s + ": error: -D gCount=true: gCount is an int and cannot take true\n",
         true},
        {"gCount=3000000000",
         s + ": error: -D gCount=3000000000: gCount is an int and cannot take 3000000000\n", true},
        {"gSize=false", s + ": error: -D gSize=false: gSize is a float and cannot take false\n",
         true},
        {"gSize=1e99", s + ": error: -D gSize=1e99: gSize is a float and cannot take 1e99\n", true},
        {"gFlag=2", s + ": error: -D gFlag=2: gFlag is a bool and cannot take 2\n", true},
        {"gName=1",
         s + ": error: -D gName=1: gName is a string and cannot take 1 (-D sets int, float "
             "and bool globals)\n",
         true},
        {"gP=1",
         s + ": error: -D gP=1: gP is a structure and cannot take 1 (-D sets int, float and "
             "bool globals)\n",
         true},
        {"gCount=abc",
         "fernwick-cli: -D gCount=abc: \"abc\" is not an int, a float or a bool (true, false, 1, "
         "0)\n",
         false},
        {"gCount=", "fernwick-cli: -D gCount=: \"\" is not an int, a float or a bool", false},
        {"gCount=0x10", "fernwick-cli: -D gCount=0x10: \"0x10\" is not an int, a float or a bool",
         false},
        {"gSize=1.2.3", "fernwick-cli: -D gSize=1.2.3: \"1.2.3\" is not an int, a float or a bool",
         false},
        {"gSize=nan", "fernwick-cli: -D gSize=nan: \"nan\" is not an int, a float or a bool",
         false},
        {"gCount", "fernwick-cli: -D gCount: give NAME=VALUE\n", false},
        {"=3", "fernwick-cli: -D =3: \"\" is not a name\n", false},
        {"2x=3", "fernwick-cli: -D 2x=3: \"2x\" is not a name\n", false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("first.obj"));
        std::filesystem::remove(dir.file("second.obj"));
        const CliResult r =
            runCli({"-q", s, "-o", dir.file("first"), "-D", c.define, s, "-o", dir.file("second")});
        EXPECT_EQ(r.status, 2) << c.define;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.define << "\n" << r.err;
        EXPECT_EQ(std::filesystem::exists(dir.file("first.obj")), c.ranFirst) << c.define;
        EXPECT_FALSE(std::filesystem::exists(dir.file("second.obj"))) << c.define;
    }
}

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char b : bytes)
        h = (h ^ b) * 0x100000001b3u;
    return h;
}

// grove.script draws its branches' angles and lengths from the generator and never seeds it
// itself, so the run's seed decides its shape.
TEST_F(OptionsTest, SeedPicksTheTree) {
    const std::string grove = FW_SOURCE_DIR "/tests/cli/grove.script";
    auto obj = [&](const std::vector<std::string>& seed) {
        std::vector<std::string> args = seed;
        args.insert(args.end(), {"-q", grove, "-o", "g0"});
        EXPECT_EQ(runCli(args, dir.path()).status, 0);
        return TempDir::read(dir.file("g0.obj"));
    };
    const std::string byDefault = obj({});
    // The bytes of the default run (texture coordinates as OBJ readers count them).
    EXPECT_EQ(fnv1a(byDefault), 18144304914970735984u);
    EXPECT_EQ(byDefault.size(), 38078u);
    EXPECT_EQ(obj({"--seed", "0xDEADBEEF"}), byDefault);
    EXPECT_EQ(obj({"--seed", "-559038737"}), byDefault); // the same 32 bits
    const std::string five = obj({"--seed", "5"});
    EXPECT_NE(five, byDefault);
    EXPECT_EQ(five.size() > 0, true);
    EXPECT_NE(obj({"--seed", "6"}), five);
    EXPECT_EQ(obj({"--seed", "5"}), five);

    // The seed holds for the scripts after it.
    const CliResult r =
        runCli({"-q", grove, "-o", "before", "--seed", "5", grove, "-o", "after"}, dir.path());
    EXPECT_EQ(r.status, 0);
    std::string before = TempDir::read(dir.file("before.obj"));
    std::string after = TempDir::read(dir.file("after.obj"));
    EXPECT_EQ(fnv1a(before.replace(before.find("before.mtl"), 10, "g0.mtl")), fnv1a(byDefault));
    EXPECT_EQ(after.replace(after.find("after.mtl"), 9, "g0.mtl"), five);
}

// data/tree.script takes a setting given with -D over its declared one: its own defaults
// give the same tree as naming them, another seed another tree.
TEST_F(OptionsTest, TheTreeTakesItsSettingsFromTheCommandLine) {
    auto obj = [&](const std::vector<std::string>& defines) {
        std::vector<std::string> args = defines;
        args.insert(args.end(), {"-q", "tree.script", "-o", dir.file("tree")});
        EXPECT_EQ(runCli(args, FW_SOURCE_DIR "/data").status, 0);
        return TempDir::read(dir.file("tree.obj"));
    };
    const std::string byDefault = obj({});
    EXPECT_EQ(obj({"-D", "gSeed=7", "-D", "gDepth=5", "-D", "gTaper=0.3"}), byDefault);
    EXPECT_NE(obj({"-D", "gSeed=8"}), byDefault);
}

TEST_F(OptionsTest, UsageErrors) {
    const std::string s = script("params.script", kParams);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-o", "x.foo"},
         "fernwick-cli: -o x.foo: unknown extension; known: .obj, .glb, .gltf, .stl, .ply, .png, "
         "or none for .obj\n"},
        {{"-o", "x."}, "fernwick-cli: -o x.: unknown extension"},
        {{"-o", "run.v2"}, "fernwick-cli: -o run.v2: unknown extension"},
        {{"-o", ""}, "fernwick-cli: -o \"\": give a file name\n"},
        {{"-o", "models/"}, "fernwick-cli: -o \"models/\": give a file name"},
        {{"--seed", "abc"}, "fernwick-cli: --seed abc: give a whole number"},
        {{"--seed", "4294967296"}, "fernwick-cli: --seed 4294967296: give a whole number"},
        {{"--seed", "-2147483649"}, "fernwick-cli: --seed -2147483649: give a whole number"},
        {{"--seed"}, "fernwick-cli: --seed needs an operand\n"},
        {{"--size", "800"}, "fernwick-cli: --size 800: give WIDTHxHEIGHT, each 1 to 16384\n"},
        {{"--size", "0x600"}, "fernwick-cli: --size 0x600: give"},
        {{"--size", "800x-6"}, "fernwick-cli: --size 800x-6: give"},
        {{"--size", "20000x10"}, "fernwick-cli: --size 20000x10: give"},
        {{"--watch", s, s}, "fernwick-cli: only -e, -o and --size can follow --watch SCRIPT, not "},
        {{"--watch", s, "-D", "a=1"}, "fernwick-cli: only -e, -o and --size can follow"},
        {{"--watch", s, "--watch", s}, "fernwick-cli: only -e, -o and --size can follow"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {s, "-o", dir.file("early")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("early.obj"))) << "something ran";
    }
    // Extensions are found in the last part of the name, in any case.
    EXPECT_EQ(runCli({"-q", s, "-o", dir.file("a.b/c")}).status, 1); // no such folder
    EXPECT_EQ(runCli({"-q", s, "-o", dir.file("x.OBJ"), "-o", dir.file(".hidden")}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("x.obj")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("x.mtl")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".hidden.obj")));
}

// Waits (up to a generous limit, for slow sanitizer builds) until check() holds.
template <typename Check> bool eventually(Check check, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
}

std::string vertexScript(int count) {
    return "void main() { int r; r = vertexRangeAlloc(" + std::to_string(count) + "); }\n";
}

// The watcher writes its outputs after the first run and again after every change; a
// broken save is reported and leaves the last good output alone; a signal ends it with 0.
TEST_F(OptionsTest, WatchRunsAgainWhenTheScriptChanges) {
    const std::string s = script("w.script", vertexScript(2));
    const std::string out = dir.file("w.obj");
    auto vertices = [&] {
        const std::string obj = TempDir::read(out);
        size_t n = 0;
        for (size_t at = obj.find("v "); at != std::string::npos; at = obj.find("\nv ", at + 1))
            ++n;
        return obj.find("usemtl") == std::string::npos ? size_t(-1) : n;
    };
    ChildProcess watcher(FW_BINARY_DIR "/fernwick-cli", {"-q", "--watch", s, "-o", out});
    ASSERT_TRUE(eventually([&] { return vertices() == 2; }));

    // Written as editors do: a new file renamed over the old one.
    TempDir::write(s + ".new", vertexScript(5));
    std::filesystem::rename(s + ".new", s);
    EXPECT_TRUE(eventually([&] { return vertices() == 5; }));

    // Written in place, and broken.
    TempDir::write(s, "void main() { int r; r = vertexRangeAlloc(7) }\n");
    EXPECT_TRUE(
        eventually([&] { return watcher.stderrText().find("w.script:1:") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(vertices(), 5u);
    EXPECT_TRUE(watcher.running());

    watcher.signal(SIGTERM);
    EXPECT_EQ(watcher.wait(), 0);
    EXPECT_NE(watcher.stderrText().find("error"), std::string::npos);
}

// The script's folder removed and made again: the watcher says so, watches the new folder
// and runs the script once it is back.
TEST_F(OptionsTest, WatchFollowsItsFolderBeingMadeAgain) {
    const std::string folder = dir.file("models");
    std::filesystem::create_directory(folder);
    const std::string s = folder + "/w.script", out = dir.file("w.obj");
    TempDir::write(s, vertexScript(2));
    ChildProcess watcher(FW_BINARY_DIR "/fernwick-cli", {"-q", "--watch", s, "-o", out});
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(eventually(
        [&] { return watcher.stderrText().find("was removed or moved") != std::string::npos; }));
    std::filesystem::remove(out);
    std::filesystem::create_directory(folder);
    TempDir::write(s, vertexScript(4));
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
    EXPECT_NE(TempDir::read(out).find("usemtl"), std::string::npos);
    EXPECT_NE(watcher.stderrText().find("watching " + folder + "/ again"), std::string::npos)
        << watcher.stderrText();
    watcher.signal(SIGTERM);
    EXPECT_EQ(watcher.wait(), 0);
}

} // namespace
