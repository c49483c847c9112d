// The script runner and the sixteen script functions, driven through the script text.
#include "Capture.h"

#include "engine/Cvar.h"
#include "modeller/ParamStore.h"
#include "modeller/RandomGenerator.h"
#include "modeller/ScriptBindings.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "modeller/TransformStack.h"
#include "modeller/mesh.h"
#include "script/CodeProgram.h"
#include "script/GlobalStack.h"
#include "script/ScriptMachine.h"
#include "script/interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class RunnerTest : public ::testing::Test {
protected:
    void TearDown() override { scriptWndSetText(kScriptInitialText); }

    // Runs a script and returns what the console showed, without the compiler's
    // "RETURN TYPE SIZE" trace, which goes to standard output.
    std::string run(const char* text, RunResult expected = RUN_DONE) {
        scriptWndSetText(text);
        EXPECT_EQ(runScript(), expected);
        return console.take();
    }
    static Vector3 vertex(int i) { return gMesh.vertices[i].position; }

    ConsoleCapture console;
};

constexpr char kEmptyReport[] = "created 0 vtxs, 0 tris\n"
                                "min range: 0.000000 0.000000 0.000000\n"
                                "max range: 0.000000 0.000000 0.000000\n";

TEST_F(RunnerTest, CompileErrorKeepsTheMesh) {
    run("void main() { int r; r = vertexRangeAlloc(3); }");
    EXPECT_EQ(gMesh.vertexCount, 3);
    const int failures = scriptRunFailures(), runs = scriptRunCount();
    EXPECT_EQ(run("void main() {\n  int x;\n  x = 1 + 2.0;\n}\n", RUN_COMPILE_ERROR),
              "error compiling: error: line 5 col 1 - tried to add/sub exprs of differing type\n");
    EXPECT_EQ(gMesh.vertexCount, 3);
    EXPECT_EQ(scriptRunFailures(), failures + 1);
    EXPECT_EQ(scriptRunCount(), runs + 1);
}

TEST_F(RunnerTest, MissingMainIsReported) {
    EXPECT_EQ(run("void notMain() { }", RUN_NO_MAIN),
              std::string("couldn't find \"main\" function\n") + kEmptyReport);
    EXPECT_EQ(run("", RUN_NO_MAIN),
              std::string("couldn't find \"main\" function\n") + kEmptyReport);
}

TEST_F(RunnerTest, TheInitialTextCompilesToNothing) {
    scriptWndSetText(kScriptInitialText);
    EXPECT_EQ(runScript(), RUN_NO_MAIN);
}

// The natives' direct entries (taken by run()) and their checked entries (always taken
// by step()) must build the very same mesh: the demo tree uses every native.
TEST_F(RunnerTest, DirectAndCheckedNativesBuildTheSameTree) {
    std::ifstream in(FW_SOURCE_DIR "/data/tree.script", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    auto build = [&](bool stepped) {
        rngSeed(static_cast<int32_t>(0xDEADBEEFu));
        meshClear();
        t3dReset();
        CodeProgram program;
        EXPECT_TRUE(
            compileScript(script.c_str(), static_cast<int32_t>(script.size() + 1), &program));
        GlobalStack globals;
        EXPECT_TRUE(globals.reset(&program));
        ScriptMachine machine(&program, &globals);
        if (stepped) {
            int32_t main = 0;
            EXPECT_TRUE(program.findFunction("main", &main));
            EXPECT_TRUE(machine.startCall(main, 0, nullptr));
            while (machine.step()) {
            }
        } else {
            EXPECT_TRUE(machine.runFunction("main"));
        }
        EXPECT_EQ(machine.stopReason(), STOP_RETURNED);
        return std::vector<MeshVertex>(gMesh.vertices, gMesh.vertices + gMesh.vertexCount);
    };
    const std::vector<MeshVertex> fast = build(false);
    const int32_t triangles = gMesh.triangleCount;
    const std::vector<MeshVertex> stepped = build(true);
    ASSERT_GT(fast.size(), 10000u);
    ASSERT_EQ(fast.size(), stepped.size());
    EXPECT_EQ(std::memcmp(fast.data(), stepped.data(), fast.size() * sizeof(MeshVertex)), 0);
    EXPECT_EQ(gMesh.triangleCount, triangles);
    console.take();
}

TEST_F(RunnerTest, EveryRunStartsFromTheSameSeedAndAnEmptyStack) {
    const char* script = "void main() { int r; int i;\n"
                         "  T3DPush(); T3DTranslate(1.0, 0.0, 0.0);\n"
                         "  r = vertexRangeAlloc(4);\n"
                         "  for (i = 0; i < 4; i = i + 1;)\n"
                         "    setRangeVtx(r, i, MCRand(), rrandf(0.0, 10.0), itof(rrandi(0, 9)),"
                         " 0.0, 0.0);\n"
                         "}\n";
    run(script);
    std::vector<float> first;
    for (int i = 0; i < 4; ++i)
        first.insert(first.end(), {vertex(i).x, vertex(i).y, vertex(i).z});
    run(script); // the push above is not popped: the next run must reset the stack
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vertex(i).x, first[3 * i]);
        EXPECT_EQ(vertex(i).y, first[3 * i + 1]);
        EXPECT_EQ(vertex(i).z, first[3 * i + 2]);
    }
    EXPECT_GT(first[0], 0.0f); // MCRand in -1..1, translated by 1
}

// The seed is a setting of the runner: each run starts from it, and the default is the one
// every run used before it could be set.
TEST_F(RunnerTest, RunsStartFromTheRunSeed) {
    const char* script = "void main() { int r; r = vertexRangeAlloc(1);\n"
                         "  setRangeVtx(r, 0, MCRand(), MCRand(), MCRand(), 0.0, 0.0); }\n";
    EXPECT_EQ(scriptRunSeed(), static_cast<int32_t>(0xDEADBEEFu));
    run(script);
    const Vector3 byDefault = vertex(0);
    scriptSetRunSeed(12345);
    run(script);
    const Vector3 other = vertex(0);
    scriptSetRunSeed(kDefaultRunSeed);
    run(script);
    EXPECT_NE(other.x, byDefault.x);
    EXPECT_EQ(vertex(0).x, byDefault.x);
    EXPECT_EQ(vertex(0).z, byDefault.z);
}

// The globals hook sees the compiled program and zeroed globals before main, and can
// either give them values or keep main from running.
TEST_F(RunnerTest, TheGlobalsHookRunsBeforeMain) {
    const char* script = "int gCount; float gSize;\n"
                         "void main() { int r; r = vertexRangeAlloc(gCount);\n"
                         "  setRangeVtx(r, 0, gSize, 0.0, 0.0, 0.0, 0.0); }\n";
    std::vector<int32_t> seen;
    scriptSetGlobalsHook([&](CodeProgram& program, GlobalStack& globals, std::string*) {
        for (int32_t i = 0; i < globals.count(); ++i)
            seen.push_back(globals.get(i));
        EXPECT_EQ(program.variables.at(0).name, "gCount");
        globals.set(0, 2);
        const float size = 1.5f;
        int32_t word;
        std::memcpy(&word, &size, sizeof word);
        globals.set(1, word);
        return true;
    });
    run(script);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(gMesh.vertexCount, 2);
    EXPECT_EQ(vertex(0).x, 1.5f);

    scriptSetGlobalsHook([](CodeProgram&, GlobalStack&, std::string* message) {
        *message = "not this one";
        return false;
    });
    const int failures = scriptRunFailures();
    EXPECT_EQ(run(script, RUN_REFUSED), kEmptyReport);
    EXPECT_EQ(scriptLastRun().message, "not this one");
    EXPECT_EQ(scriptRunFailures(), failures + 1);
    scriptSetGlobalsHook(nullptr);
    run(script);
    EXPECT_EQ(gMesh.vertexCount, 0);
}

TEST_F(RunnerTest, NativesReachTheMeshAndTheMath) {
    run("void main() { int r; int s;\n"
        "  r = vertexRangeAlloc(3); s = vertexRangeAlloc(3);\n"
        "  setRangeVtx(r, 0, itof(r), itof(s), itof(16777217), 0.5, 0.25);\n"
        "  setRangeVtx(r, 1, cos(0.0), sin(0.0), itof(-7), 0.0, 0.0);\n"
        "  T3DRotate(90.0, 0.0, 0.0, 1.0); T3DScale(2.0);\n"
        "  setRangeVtx(s, 0, 1.0, 0.0, 0.0, 0.0, 0.0);\n"
        "  BindRange(r, s);\n"
        "}\n");
    EXPECT_EQ(vertex(0).x, 3 << 16);
    EXPECT_EQ(vertex(0).y, (3 << 16) + 3);
    EXPECT_EQ(vertex(0).z, 16777216.0f); // the nearest float
    EXPECT_EQ(gMesh.vertices[0].u, 0.5f);
    EXPECT_EQ(gMesh.vertices[0].v, 0.25f);
    EXPECT_EQ(vertex(1).x, 1);
    EXPECT_EQ(vertex(1).z, -7);
    EXPECT_NEAR(vertex(3).x, 0, 1e-6);
    EXPECT_FLOAT_EQ(vertex(3).y, -2);
    EXPECT_EQ(gMesh.triangleCount, 6);
}

// Without arrays, a long else-if chain is the natural lookup table: 2,000 branches are no
// nesting, and each key finds its branch.
TEST_F(RunnerTest, LongElseIfChainIsALookupTable) {
    std::string text = "float pick(int k) {\n  if (k == 0) return 0.0;\n";
    for (int k = 1; k < 2000; ++k)
        text +=
            "  else if (k == " + std::to_string(k) + ") return " + std::to_string(k * 10) + ".0;\n";
    text += "  else return -1.0;\n}\n"
            "void main() { int r; r = vertexRangeAlloc(2);\n"
            "  setRangeVtx(r, 0, pick(0), pick(1234), pick(1999), 0.0, 0.0);\n"
            "  setRangeVtx(r, 1, pick(2000), pick(7), pick(-1), 0.0, 0.0);\n}\n";
    run(text.c_str());
    EXPECT_EQ(vertex(0).x, 0.0f);
    EXPECT_EQ(vertex(0).y, 12340.0f);
    EXPECT_EQ(vertex(0).z, 19990.0f);
    EXPECT_EQ(vertex(1).x, -1.0f);
    EXPECT_EQ(vertex(1).y, 70.0f);
    EXPECT_EQ(vertex(1).z, -1.0f);
}

// What the editor needs to mark a problem: the line of a runtime stop and of the calls
// above it, and where a compile error's token starts.
TEST_F(RunnerTest, TheLastRunSaysWhereItFailed) {
    EXPECT_EQ(run("int f(int z) {\n"
                  "  return 5 / z;\n"
                  "}\n"
                  "void main() { int r;\n"
                  "  r = vertexRangeAlloc(1);\n"
                  "  r = f(0);\n"
                  "  r = vertexRangeAlloc(1);\n"
                  "}\n",
                  RUN_STOPPED),
              "script stopped: division by zero at line 2 (called from line 6)\n"
              "created 1 vtxs, 0 tris\n"
              "min range: 0.000000 0.000000 0.000000\n"
              "max range: 0.000000 0.000000 0.000000\n");
    const ScriptRunReport& stopped = scriptLastRun();
    EXPECT_EQ(stopped.message, "division by zero");
    EXPECT_EQ(stopped.line, 2);
    EXPECT_EQ(stopped.callLines, std::vector<int32_t>{6});

    // The console keeps the reader's place (line 5, past the look-ahead); the report has
    // the offending expression's own start.
    run("void main() {\n  int i;\n  i = 1.5;\n\n  i = 2;\n}\n", RUN_COMPILE_ERROR);
    const ScriptRunReport& failed = scriptLastRun();
    EXPECT_EQ(failed.message, "stmt: expr type 4 / float should be 3 / int");
    EXPECT_EQ(failed.line, 3);
    EXPECT_EQ(failed.column, 7);

    const int runs = scriptRunCount();
    run("void main() { }");
    EXPECT_EQ(scriptRunCount(), runs + 1);
    EXPECT_EQ(scriptLastRun().result, RUN_DONE);
    EXPECT_EQ(scriptLastRun().line, 0);
}

TEST_F(RunnerTest, TextureNameLastsOneRun) {
    run("void main() { setTexture(\"no-such-texture.bmp\"); }");
    EXPECT_STREQ(gMesh.textureName, "no-such-texture.bmp");
    run("void main() { }");
    EXPECT_STREQ(gMesh.textureName, "");
}

TEST_F(RunnerTest, SetTextureIgnoresAFailedStringRead) {
    CodeProgram program;
    registerModellerFunctions(&program);
    ASSERT_EQ(program.predefFunctions.size(), 16u);
    EXPECT_EQ(program.predefFunctions[15].name, "setTexture");
    // Attached as if it were itof (an int parameter), the string read fails and gives -1.
    int32_t words[2] = {0, 0};
    ValueStack stack{words, 2, 2};
    ScriptInterface iface;
    iface.attach(&program, nullptr, &stack, 8);
    strcpy(gMesh.textureName, "kept");
    program.predefFunctions[15].callback(&iface);
    EXPECT_STREQ(gMesh.textureName, "kept");
    EXPECT_EQ(console.take(), "");
}

TEST_F(RunnerTest, TheSixteenNamesInOrder) {
    CodeProgram program;
    registerModellerFunctions(&program);
    std::vector<std::string> names;
    for (const PredefFunction& f : program.predefFunctions)
        names.push_back(f.name);
    const std::vector<std::string> expected = {
        "vertexRangeAlloc", "setRangeVtx", "BindRange", "T3DPush",   "T3DPop", "T3DTranslate",
        "T3DRotate",        "T3DScale",    "itof",      "MSRand",    "MCRand", "rrandf",
        "rrandi",           "cos",         "sin",       "setTexture"};
    EXPECT_EQ(names, expected);
}

TEST_F(RunnerTest, ConsoleCommands) {
    conExecute("load");
    EXPECT_EQ(console.take(), "usage: load <filename>\n");
    conExecute("savemesh");
    EXPECT_EQ(console.take(), "usage savemesh <output-filename>\n");
    scriptWndSetText("void main() { int r; r = vertexRangeAlloc(2); }");
    conExecute("run /no/such/file.script");
    EXPECT_EQ(console.take(), "loadScript - fopen failed\n"
                              "created 2 vtxs, 0 tris\n"
                              "min range: 0.000000 0.000000 0.000000\n"
                              "max range: 0.000000 0.000000 0.000000\n");
    conExecute("script");
    conExecute("useTexture");
    EXPECT_EQ(console.take(), "useTexture := 1\n");
    conExecute("lightpos");
    EXPECT_EQ(console.take(), "lightpos := 30.000000 0.000000 30.000000 1.000000\n");
    conExecute("bgcolor 1 0");
    EXPECT_EQ(console.take(), "bgcolor := 1.000000 0.000000 0.000000 1.000000\n");
    EXPECT_EQ(bgcolor[0], 1.0f);
    conExecute("bgcolor 0 0 0 1");
    console.take();
}

TEST_F(RunnerTest, RegistryStartsWithTheModellersEightNames) {
    const CvarRegistry* registry = cvarRegistry();
    ASSERT_NE(registry, nullptr);
    ASSERT_GE(registry->size(), 8u);
    const char* expected[] = {"useTexture", "useBlend", "lightpos", "bgcolor",
                              "savemesh",   "run",      "load",     "script"};
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ((*registry)[i]->name, expected[i]);
}

} // namespace

// Two ways to the same BindRange line, a chain deeper than the lines kept, and vertices
// placed from two call lines. Line numbers matter here.
constexpr char kChains[] = R"(void ring(int r, float z) {
    int i;
    for (i = 0; i < 4; i = i + 1;)
        setRangeVtx(r, i, itof(i), z, 0.0, 0.0, 0.0);
}
void band(int a, int b) {
    BindRange(a, b);
}
void twice(int a, int b) {
    band(a, b);
}
void deep(int n, int a, int b) {
    if (n == 0) band(a, b);
    else deep(n - 1, a, b);
}
void main() {
    int a; int b;
    a = vertexRangeAlloc(4);
    b = vertexRangeAlloc(4);
    ring(a, 0.0);
    ring(b, 1.0);
    BindRange(a, b);
    twice(b, a);
    band(a, b);
    deep(8, a, b);
}
)";

TEST_F(RunnerTest, EveryTriangleAndVertexKnowsTheLinesThatMadeIt) {
    run(kChains);
    ASSERT_EQ(gMesh.triangleCount, 32);
    const auto whence = [this](const std::string& n) {
        conExecute(("whence " + n).c_str());
        return console.take();
    };
    EXPECT_EQ(whence("0"), "triangle 0: line 22\n");
    EXPECT_EQ(whence("7"), "triangle 7: line 22\n");
    EXPECT_EQ(whence("8"), "triangle 8: line 7 (called from line 10, line 23)\n");
    EXPECT_EQ(whence("16"), "triangle 16: line 7 (called from line 24)\n");
    // band, then nine calls of deep and the one from main: eight kept.
    EXPECT_EQ(whence("31"), "triangle 31: line 7 (called from line 13, line 14, line 14, line 14, "
                            "line 14, line 14, line 14, line 14, \u2026)\n");
    // The two rings: same line, called from two places.
    const MeshSourceChain* first = meshSourceChain(gMesh.vertexSource[0]);
    const MeshSourceChain* second = meshSourceChain(gMesh.vertexSource[7]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->line, 4);
    EXPECT_EQ(std::vector<int32_t>(first->calls, first->calls + first->callCount),
              std::vector<int32_t>{20});
    EXPECT_EQ(std::vector<int32_t>(second->calls, second->calls + second->callCount),
              std::vector<int32_t>{21});
    EXPECT_EQ(gMesh.vertexSource[3], gMesh.vertexSource[0]);
    // Rings twice, BindRange in main, band from three places: each chain kept once.
    EXPECT_EQ(meshSourceCount(), 6);
    EXPECT_TRUE(meshSourceHasLine(gMesh.triangleSource[8], 23));
    EXPECT_FALSE(meshSourceHasLine(gMesh.triangleSource[16], 23));

    // Numbers outside the store print one line and change nothing.
    for (const char* n : {"32", "-1", "x", "1x", "99999999999999999999"})
        EXPECT_EQ(whence(n),
                  std::string("whence: no triangle ") + n + ", the mesh has 32 triangles\n");
    console.take();
    conExecute("whence");
    EXPECT_EQ(console.take(), "usage: whence <triangle>\n");

    meshClear();
    EXPECT_EQ(meshSourceCount(), 0);
    EXPECT_EQ(gMesh.vertexSource[0], MESH_NO_SOURCE);
    meshAllocVertices(3);
    meshAddTriangle(0, 1, 2);
    EXPECT_EQ(whence("0"), "triangle 0: made by no script line\n");
}

// `param`: set values stay for later runs of the same text, which run "main" again without
// compiling; the list shows what each global held after the last run.
TEST_F(RunnerTest, ParamSetsAGlobalAndRerunsWithoutCompiling) {
    const char* text = "/* [Shape] */\n"
                       "// How many triangles.\n"
                       "int gCount = 2; // [1:8]\n"
                       "float gSize = 0.5;\n"
                       "bool gFlat = true;\n"
                       "string gName = \"bark\";\n"
                       "int gTwice;\n"
                       "void main() {\n"
                       "  int i;\n"
                       "  gTwice = gCount * 2;\n"
                       "  i = vertexRangeAlloc(gCount * 3);\n"
                       "}\n";
    paramStoreReset();
    run(text);
    EXPECT_EQ(gMesh.vertexCount, 6);
    const int compiles = scriptCompileCount();
    console.take();
    conExecute("param gCount 4");
    EXPECT_EQ(gMesh.vertexCount, 12);
    EXPECT_EQ(scriptCompileCount(), compiles);
    conExecute("param gName two words");
    console.take();
    conExecute("param");
    EXPECT_EQ(console.take(), "int gCount = 4 (set)\n"
                              "float gSize = 0.5\n"
                              "bool gFlat = true\n"
                              "string gName = \"two words\" (set)\n"
                              "int gTwice = 8\n");

    // Values a global cannot take, and names that are no globals, change nothing.
    for (const char* bad : {"param gCount 2.5", "param gCount x", "param gSize inf",
                            "param gFlat maybe", "param gNone 1"}) {
        conExecute(bad);
        EXPECT_NE(console.take().find("param: "), std::string::npos) << bad;
    }
    EXPECT_EQ(gMesh.vertexCount, 12);
    EXPECT_EQ(scriptCompileCount(), compiles);

    // A changed text compiles again and keeps the value while the global exists...
    const std::string edited = std::string(text) + "\n";
    run(edited.c_str());
    EXPECT_EQ(scriptCompileCount(), compiles + 1);
    EXPECT_EQ(gMesh.vertexCount, 12);
    // ... reset gives the initial values back...
    conExecute("param reset");
    EXPECT_EQ(gMesh.vertexCount, 6);
    conExecute("param gCount 3");
    EXPECT_EQ(gMesh.vertexCount, 9);
    // ... and a text without the global lets the value go.
    run("void main() { }");
    run(text);
    EXPECT_EQ(gMesh.vertexCount, 6);
    EXPECT_TRUE(paramStoreValues().empty());
}
