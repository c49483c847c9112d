/*
 * Tests the console variable layer. It covers how a line is split into conArgc/conArgv, how typed
 * variables parse their arguments into bound storage and print the result, how the registry orders
 * names and how listcmds matches patterns, and what happens with duplicate names or a freed
 * registry. Each fixture sends console output into `printed` through a hook set in SetUp and
 * cleared in TearDown. Tests that register their own variables first detach the global registry
 * with cvarRegistryExchange(nullptr). Afterwards they release their objects, free the temporary
 * registry and put the saved one back, so the engine's own commands are still there for later
 * tests.
 */
#include "engine/Cvar.h"
#include "engine/Console.h"
#include "engine/CvarOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Output hook: appends each printed fragment to the std::string passed as the user pointer, so
// `out` must point to a std::string.
void capture(const char* text, void* out) {
    *static_cast<std::string*>(out) += text;
}

class CvarTest : public testing::Test {
protected:
    void SetUp() override { conSetOutputHook(capture, &printed); }
    void TearDown() override { conSetOutputHook(nullptr, nullptr); }
    std::string printed;
};

// ---------------------------------------------------------------------------
// Line splitting

struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> args;
};

// Expected result for the SeventeenWords case: only w1 to w16, because the case expects the
// seventeenth word to be dropped.
std::vector<std::string> seventeenWords() {
    std::vector<std::string> words;
    for (int i = 1; i <= 16; ++i)
        words.push_back("w" + std::to_string(i));
    return words;
}

class ConTokenize : public testing::TestWithParam<SplitCase> {};

TEST_P(ConTokenize, Splits) {
    conTokenize(GetParam().line.c_str());
    // conTokenize fills the globals conArgv and conArgc; they are copied into strings so the whole
    // vector can be compared at once.
    std::vector<std::string> got(conArgv, conArgv + conArgc);
    EXPECT_EQ(got, GetParam().args);
}

// Each single space separates two arguments, so a doubled or trailing space yields an empty
// argument and an empty line yields one empty argument. A tab is not a separator. A word is cut
// after 127 characters: 127 x's followed by "yyy" gives two arguments, and a word of exactly 127
// still ends with an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cvar, ConTokenize,
    testing::Values(
        SplitCase{"Words", "CamPos 1 2 3", {"CamPos", "1", "2", "3"}},
        SplitCase{"TwoSpaces", "a  b", {"a", "", "b"}}, SplitCase{"TrailingSpace", "a ", {"a", ""}},
        SplitCase{"Empty", "", {""}}, SplitCase{"TabIsOrdinary", "a\tb", {"a\tb"}},
        SplitCase{"LongWord", std::string(127, 'x') + "yyy", {std::string(127, 'x'), "yyy"}},
        SplitCase{"WordOfExactly127", std::string(127, 'x'), {std::string(127, 'x'), ""}},
        SplitCase{"SeventeenWords", "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17",
                  seventeenWords()}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Typed variables

struct Storage {
    // These starting values show up in the expected output wherever a line sets fewer components
    // than the variable has. For example, "bgcolor 1 0" keeps 0.3 and 0.4.
    int i = 1;
    float f = 0.5f;
    Vector3 v = {0, 0, 0};
    float four[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    bool bools[3] = {false, false, false};
    int ints[2] = {7, 8};
    double d = 0;
};

// Global counter so a plain function pointer can be used as a handler; SetUp resets it for each
// case.
int handlerCalls = 0;
void countCall(int, const char* const*) {
    ++handlerCalls;
}

struct LinesCase {
    const char* name;
    std::vector<const char*> lines;
    const char* output;
};

class TypedCvars : public CvarTest, public testing::WithParamInterface<LinesCase> {
protected:
    void SetUp() override {
        CvarTest::SetUp();
        // Detaches the engine registry so that only the variables built in the test are found.
        saved = cvarRegistryExchange(nullptr);
        handlerCalls = 0;
    }
    void TearDown() override {
        // The test's objects are released before the temporary registry is freed.
        objects.clear();
        cvarRegistryFree();
        cvarRegistryExchange(saved);
        CvarTest::TearDown();
    }
    CvarRegistry* saved = nullptr;
    Storage s;
    std::vector<std::unique_ptr<ConsoleCommand>> objects;
};

TEST_P(TypedCvars, SetAndPrint) {
    // Most of these are bound to fields of `s`. "savemesh" has a handler but no storage, so it
    // acts as a command and prints nothing. "CamZNear" is left unbound on purpose.
    objects.emplace_back(new IntCvar(&s.i, "int", countCall));
    objects.emplace_back(new FloatCvar(&s.f, "float"));
    objects.emplace_back(new Vector3Cvar(&s.v, "CamPos"));
    objects.emplace_back(new Float4Cvar(s.four, "clearColor"));
    objects.emplace_back(new ArrayCvar(&s.four, "bgcolor"));
    objects.emplace_back(new ArrayCvar(s.bools, CVAR_BOOL, 3, "bools"));
    objects.emplace_back(new ArrayCvar(s.ints, CVAR_INT, 2, "ints"));
    objects.emplace_back(new ArrayCvar(&s.d, "double"));
    objects.emplace_back(new ArrayCvar("savemesh", countCall));
    objects.emplace_back(new FloatCvar("CamZNear"));
    for (const char* line : GetParam().lines)
        conExecute(line);
    EXPECT_EQ(printed, GetParam().output);
}

// An int takes only its leading digits: "42abc" gives 42, "x" gives 0, and overflow saturates at
// 2147483647. Floats print with six decimals. Vector and array variables overwrite only the
// components given. A bool is true for a nonzero number or any case of "true", so "yes" is false
// and "7" is true. An unknown name gets a hint when a registered name differs only in case; an
// empty name gets none.
INSTANTIATE_TEST_SUITE_P(
    Cvar, TypedCvars,
    testing::Values(
        LinesCase{"IntAlone", {"int"}, "int := 1\n"},
        LinesCase{"IntLeadingNumber", {"int 42abc", "int x"}, "int := 42\nint := 0\n"},
        LinesCase{"IntSaturates", {"int 99999999999"}, "int := 2147483647\n"},
        LinesCase{"Float", {"float -2.25e1"}, "float := -22.500000\n"},
        LinesCase{"Vector3KeepsMissingComponents",
                  {"CamPos 1 2 3", "CamPos 5"},
                  "CamPos := 1.000000 2.000000 3.000000\nCamPos := 5.000000 2.000000 3.000000\n"},
        LinesCase{
            "Float4", {"clearColor 1 0"}, "clearColor := 1.000000 0.000000 0.300000 0.400000\n"},
        LinesCase{"ArrayOfFourFloats",
                  {"bgcolor 1 0"},
                  "bgcolor := 1.000000 0.000000 0.300000 0.400000\n"},
        LinesCase{"ArrayBools", {"bools TRUE 0 7"}, "bools := true false true\n"},
        LinesCase{"ArrayBoolWords", {"bools yes tRuE"}, "bools := false true false\n"},
        LinesCase{"ArrayInts", {"ints 3"}, "ints := 3 8\n"},
        LinesCase{"ArrayDouble", {"double 0.125"}, "double := 0.125000\n"},
        LinesCase{"CommandPrintsNothing", {"savemesh out"}, ""},
        LinesCase{"Unbound", {"CamZNear 3"}, "CamZNear is not bound\n"},
        LinesCase{"Unknown", {"camPos 1", ""}, "unknown cvar \"camPos\"\ndid you mean CamPos?\nunknown cvar \"\"\n"}),
    [](const testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

// argc counts the name too. "polygonMode 3" calls the handler with argc 2 after the value is
// already 3, and the bare name still calls it with argc 1, giving "2:3 1:3 ". `value` and `seen`
// are static so the capture-less lambda can reach them.
TEST_F(CvarTest, HandlerRunsAfterSetAndBeforePrintAlsoWithoutArguments) {
    CvarRegistry* saved = cvarRegistryExchange(nullptr);
    static int value = 0;
    static std::string seen;
    seen.clear();
    {
        IntCvar cvar(&value, "polygonMode", [](int argc, const char* const*) {
            seen += std::to_string(argc) + ":" + std::to_string(value) + " ";
        });
        conExecute("polygonMode 3");
        conExecute("polygonMode");
        // Created unbound, then given storage with bind(); from then on it sets and prints like a
        // bound variable.
        FloatCvar late("CamZFar");
        float zFar = 100;
        late.bind(&zFar);
        conExecute("CamZFar 250");
        EXPECT_EQ(zFar, 250);
    }
    EXPECT_EQ(seen, "2:3 1:3 ");
    EXPECT_EQ(printed, "polygonMode := 3\npolygonMode := 3\nCamZFar := 250.000000\n");
    cvarRegistryFree();
    cvarRegistryExchange(saved);
}

// ---------------------------------------------------------------------------
// Registry and listcmds

class Registry : public CvarTest {
protected:
    void SetUp() override {
        CvarTest::SetUp();
        // Looked up before the registry is swapped out, so the fixture keeps the engine's own
        // listcmds while each test starts from an empty registry.
        listcmds = cvarFind("listcmds");
        ASSERT_NE(listcmds, nullptr);
        saved = cvarRegistryExchange(nullptr);
    }
    void TearDown() override {
        objects.clear();
        cvarRegistryFree();
        cvarRegistryExchange(saved);
        CvarTest::TearDown();
    }

    void add(const char* name) { objects.emplace_back(new ConsoleCommand(name, nullptr)); }

    // Every program name, built in reverse order.
    void addAllNames() {
        // Built in reverse so the list can show that order comes from kCvarOrder and not from
        // construction order.
        for (int i = kCvarOrderCount - 1; i >= 0; --i)
            add(kCvarOrder[i].data());
    }

    std::string list(const char* pattern) {
        printed.clear();
        const char* argv[] = {"listcmds", pattern};
        // With a null pattern argc is 1, so argv[1] is never read.
        listcmds->execute(pattern ? 2 : 1, argv);
        return printed;
    }

    ConsoleCommand* listcmds = nullptr;
    CvarRegistry* saved = nullptr;
    std::vector<std::unique_ptr<ConsoleCommand>> objects;
};

TEST_F(Registry, KeepsTheProgramOrderWhateverTheConstructionOrder) {
    add("zeta");
    addAllNames();
    add("alpha");
    std::string want;
    for (std::string_view name : kCvarOrder)
        want += std::string(name) + "\n";
    // Names missing from kCvarOrder come after the known ones, in construction order. An empty
    // pattern lists everything, just as no pattern does.
    EXPECT_EQ(list(nullptr), want + "zeta\nalpha\n");
    EXPECT_EQ(list(""), want + "zeta\nalpha\n");
}

struct PatternCase {
    const char* pattern;
    const char* listed;
};

class ListcmdsPattern : public Registry, public testing::WithParamInterface<PatternCase> {};

TEST_P(ListcmdsPattern, Lists) {
    addAllNames();
    EXPECT_EQ(list(GetParam().pattern), GetParam().listed);
}

// "*" matches any run, repeated stars act as one, and case matters ("Cam*" and "cam*" differ). A
// pattern without "*" must equal the whole name, so "lo" lists nothing while "log" lists log.
INSTANTIATE_TEST_SUITE_P(
    Cvar, ListcmdsPattern,
    testing::Values(
        PatternCase{"*FPS", "displayFPS\ncurrentFPS\n"},
        PatternCase{"Cam*", "CamPos\nCamAngle\nCamTrackMethod\nCamTrackLerpC\nCamTrackSlerpC\n"
                            "CamOffsetPos\nCamOffsetAngle\nCamZNear\nCamZFar\nCamAdjustRatio\n"
                            "CamHalfWidth\nCamHalfHeight\n"},
        PatternCase{"*Cam*", "CamPos\nCamAngle\nCamTrackMethod\nCamTrackLerpC\nCamTrackSlerpC\n"
                             "CamOffsetPos\nCamOffsetAngle\nCamZNear\nCamZFar\nCamAdjustRatio\n"
                             "CamHalfWidth\nCamHalfHeight\n"},
        PatternCase{"Cam*Lerp*", "CamTrackLerpC\n"},
        PatternCase{"cam*", "cameraKeys\ncamSpeed\ncamRot\n"},
        PatternCase{"*s",
                    "useTexture\nuseBlend\nlightpos\nsavemesh\nscript\nsetMode\ndisplayFPS\n"
                    "cameraKeys\ndepthTest\nlistcmds\nConsole\nConsoleFont\nCamPos\nCamOffsetPos\n"
                    "CamOffsetAngle\nCamAdjustRatio\n"},
        PatternCase{"log", "log\n"}, PatternCase{"lo", ""},
        PatternCase{"**FP*S", "displayFPS\ncurrentFPS\n"}));

TEST(CvarNameMatches, FollowsTheSegmentSearch) {
    EXPECT_TRUE(cvarNameMatches("*a*a", "a")); // the search resumes at the occurrence
    // A trailing star also matches an empty remainder.
    EXPECT_TRUE(cvarNameMatches("ab*", "ab"));
    EXPECT_FALSE(cvarNameMatches("abc*", "ab"));
    EXPECT_TRUE(cvarNameMatches("*", ""));
    EXPECT_FALSE(cvarNameMatches("x*y", "xz"));
}

// The second object with the same name is reported and not added, so the first stays the one found
// and the size stays 1.
TEST_F(Registry, DuplicateKeepsTheFirstObject) {
    add("bind");
    ConsoleCommand* first = objects.back().get();
    add("bind");
    EXPECT_EQ(printed, "cvarAddNew: found two cvars with name bind\n");
    EXPECT_EQ(cvarFind("bind"), first);
    EXPECT_EQ(cvarRegistry()->size(), 1u);
}

// After freeing, lookup, listing and execution all behave as if the registry were empty.
TEST_F(Registry, FreedRegistryFindsNothing) {
    add("quit");
    cvarRegistryFree();
    EXPECT_EQ(cvarFind("quit"), nullptr);
    EXPECT_EQ(list(nullptr), "");
    conExecute("quit");
    EXPECT_EQ(printed, "unknown cvar \"quit\"\n");
}

// Runs against the engine's registry without swapping it out; listcmds must be registered before
// log.
TEST(CvarStatic, EngineCommandsRegisterInProgramOrder) {
    const CvarRegistry* registry = cvarRegistry();
    ASSERT_NE(registry, nullptr);
    int listcmds = -1, log = -1;
    for (size_t i = 0; i < registry->size(); ++i) {
        std::string name = (*registry)[i]->name;
        if (name == "listcmds") listcmds = static_cast<int>(i);
        if (name == "log") log = static_cast<int>(i);
    }
    ASSERT_GE(listcmds, 0);
    EXPECT_GT(log, listcmds);
}

} // namespace
