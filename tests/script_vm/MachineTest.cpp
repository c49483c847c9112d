/*
 * Tests the script machine by building programs from raw bytecode and running each one both
 * through the translated run and one step at a time. The two outcomes must match before the stack,
 * globals, ip and bp are checked. A parameterized table gives one opcode behaviour per case: each
 * body runs as a void main with four locals and three int globals, and only the words it leaves
 * above the frame are compared. Fixture tests then cover the ways a run ends, the frame that
 * startCall lays out, single stepping, lookup by name, and how GlobalStack is sized and bounded.
 */
#include "VmTestSupport.h"

#include <bit>
#include <climits>
#include <string>

using namespace vmtest;

namespace {

// Gives the bit pattern of a float as a signed word, so float constants can go through PUSH_CONST
// and float results can be compared word for word.
int32_t fb(float f) {
    return std::bit_cast<int32_t>(f);
}
// A quiet NaN that the comparison cases feed in, expecting every ordered comparison to push 0.
constexpr float kNaN = __builtin_nanf("");

// main: void, four locals; the frame is [-1 (saved ip), 0 (saved bp), 4 locals], so the
// words a body pushes start at stack index 6. Three globals.
constexpr int32_t kFrameWords = 6;

// One table row. The body becomes main's code, pushed lists the words expected from stack index
// kFrameWords up, and globals is the expected final value of the three globals, which by default
// stay zero.
struct OpCase {
    const char* name;
    std::vector<int32_t> body; // EXIT is appended
    std::vector<int32_t> pushed;
    std::vector<int32_t> globals = {0, 0, 0};
};

class OpcodeTest : public ::testing::TestWithParam<OpCase> {};

TEST_P(OpcodeTest, BothPathsLeaveTheExpectedWords) {
    const OpCase& c = GetParam();
    CodeProgram program;
    for (const char* g : {"g0", "g1", "g2"})
        program.addVariable(g, PT_INT);
    int32_t main = addFunction(program, "main", PT_VOID, {}, 4);
    append(program, c.body);
    program.code.emit<EXIT>();

    // Both paths get a fresh GlobalStack and machine, so equality covers the whole Outcome,
    // including the stop reason and stop ip, not just the stack.
    Outcome fast = runFast(program, main);
    Outcome slow = runStepped(program, main);
    EXPECT_EQ(fast, slow);
    // This is an ASSERT and not an EXPECT so that the slice below never starts past the end of a
    // stack that was cut short.
    ASSERT_GE(fast.stack.size(), static_cast<size_t>(kFrameWords)) << fast;
    std::vector<int32_t> pushed(fast.stack.begin() + kFrameWords, fast.stack.end());
    EXPECT_EQ(pushed, c.pushed);
    EXPECT_EQ(fast.globals, c.globals);
}

const int32_t kMin = INT_MIN, kMax = INT_MAX;

// Jump operands count from the word after the operand. In BackwardJumpLoop, JUMP sits at 17, so it
// lands on 19 - 15 = 4 (PUSH_REL 1), and JUMP_ZERO at 6 lands on 8 + 11 = 19 (EXIT). In
// JumpZeroTakenOnlyOnZero, the condition is popped whether or not the jump is taken, since only
// {2} remains. Relative slot k is bp + k - 1, so -1 and 0 read the saved ip and the saved bp. STR
// forms move count words starting at the given index, and a pop fills the highest index from the
// top.
INSTANTIATE_TEST_SUITE_P(
    Opcodes, OpcodeTest,
    ::testing::Values(
        OpCase{"PushConst", {PUSH_CONST, 7}, {7}},
        OpCase{"PushRelLocalsAndFrameWords",
               {PUSH_CONST, 9, POP_REL, 1, PUSH_REL, 1, PUSH_REL, -1, PUSH_REL, 0},
               {9, -1, 0}},
        OpCase{"PushStrRelLowestFirst",
               {PUSH_CONST, 1, POP_REL, 1, PUSH_CONST, 2, POP_REL, 2, PUSH_STR_REL, 1, 2},
               {1, 2}},
        OpCase{"PopStrRelTopToHighest",
               {PUSH_CONST, 5, PUSH_CONST, 6, POP_STR_REL, 1, 2, PUSH_REL, 1, PUSH_REL, 2},
               {5, 6}},
        OpCase{"StructCopyKeepsWordOrder",
               {PUSH_CONST, 5, POP_REL, 1, PUSH_CONST, 6, POP_REL, 2, PUSH_STR_REL, 1, 2,
                POP_STR_REL, 3, 2, PUSH_STR_REL, 3, 2},
               {5, 6}},
        OpCase{"CountsOfZeroOrLessMoveNothing",
               {PUSH_CONST, 1, PUSH_STR_REL, 1, 0, POP_STR_REL, 1, 0, PUSH_STR_GLOB, 0, 0,
                POP_STR_GLOB, 0, 0, PUSH_STR_REL, 1, -1, ADD_SP, 0},
               {1}},
        OpCase{"GlobalsStartZeroed",
               {PUSH_CONST, 4, POP_GLOB, 1, PUSH_GLOB, 1, PUSH_GLOB, 0},
               {4, 0},
               {0, 4, 0}},
        OpCase{"GlobalOutsideStorageReadsMinusOneAndIgnoresWrites",
               {PUSH_GLOB, 3, PUSH_CONST, 8, POP_GLOB, 3, PUSH_STR_GLOB, 2, 2, PUSH_GLOB, -1},
               {-1, 0, -1, -1}},
        OpCase{
            "StrGlobWordOrder",
            {PUSH_CONST, 1, PUSH_CONST, 2, PUSH_CONST, 3, POP_STR_GLOB, 0, 3, PUSH_STR_GLOB, 1, 2},
            {2, 3},
            {1, 2, 3}},
        OpCase{"AddSpGrowsWithZeros", {PUSH_CONST, 5, ADD_SP, 2}, {5, 0, 0}},
        OpCase{"AddSpDrops", {PUSH_CONST, 1, PUSH_CONST, 2, ADD_SP, -1}, {1}},
        OpCase{"Jump", {JUMP, 2, PUSH_CONST, 1, PUSH_CONST, 2}, {2}},
        OpCase{"JumpZeroTakenOnlyOnZero",
               {PUSH_CONST, 0, JUMP_ZERO, 2, PUSH_CONST, 1, PUSH_CONST, 3, JUMP_ZERO, 2, PUSH_CONST,
                2},
               {2}},
        // Counts local 1 down from 3, pushing 42 on every pass.
        OpCase{"BackwardJumpLoop",
               {PUSH_CONST, 3, POP_REL, 1, PUSH_REL, 1, JUMP_ZERO, 11, PUSH_CONST, 42, PUSH_REL, 1,
                PUSH_CONST, 1, SUB_I, POP_REL, 1, JUMP, -15},
               {42, 42, 42}},
        // Lands on the operand word 0 (PUSH_CONST) and runs it with the operand 77.
        OpCase{"JumpIntoAnOperand", {JUMP, 1, PUSH_CONST, PUSH_CONST, 77}, {77}},
        OpCase{"NotB", {PUSH_CONST, 0, NOT_B, PUSH_CONST, 5, NOT_B}, {1, 0}},
        OpCase{"MulWraps",
               {PUSH_CONST, 0x10000, PUSH_CONST, 0x10000, MUL_I, PUSH_CONST, kMax, PUSH_CONST, 2,
                MUL_I},
               {0, -2}},
        OpCase{"DivTruncatesTowardZero",
               {PUSH_CONST, -7, PUSH_CONST, 2, DIV_I, PUSH_CONST, 7, PUSH_CONST, -2, DIV_I},
               {-3, -3}},
        OpCase{"ModHasTheSignOfA",
               {PUSH_CONST, -7, PUSH_CONST, 2, MOD_I, PUSH_CONST, 7, PUSH_CONST, -2, MOD_I},
               {-1, 1}},
        OpCase{"SmallestIntByMinusOneWraps",
               {PUSH_CONST, kMin, PUSH_CONST, -1, DIV_I, PUSH_CONST, kMin, PUSH_CONST, -1, MOD_I},
               {kMin, 0}},
        OpCase{"AddSubWrap",
               {PUSH_CONST, kMax, PUSH_CONST, 1, ADD_I, PUSH_CONST, kMin, PUSH_CONST, 1, SUB_I},
               {kMin, kMax}},
        OpCase{"NegAndNot",
               {PUSH_CONST, kMin, NEG_I, PUSH_CONST, 5, NEG_I, PUSH_CONST, 0, NOT_I},
               {kMin, -5, -1}},
        OpCase{"ShiftLeftMasksTheCount",
               {PUSH_CONST, 1, PUSH_CONST, 33, OP_SHL_I, PUSH_CONST, -1, PUSH_CONST, 31, OP_SHL_I},
               {2, kMin}},
        OpCase{"ShiftRightFillsTheSign",
               {PUSH_CONST, -8, PUSH_CONST, 1, OP_SHR_I, PUSH_CONST, kMin, PUSH_CONST, 31, OP_SHR_I,
                PUSH_CONST, 16, PUSH_CONST, 36, OP_SHR_I},
               {-4, -1, 1}},
        OpCase{"IntComparisonsAreSigned",
               {PUSH_CONST, -1, PUSH_CONST, 1, OP_G_I,  PUSH_CONST, -1, PUSH_CONST, 1, OP_L_I,
                PUSH_CONST, 2,  PUSH_CONST, 2, OP_GE_I, PUSH_CONST, 3,  PUSH_CONST, 2, OP_LE_I},
               {0, 1, 1, 0}},
        OpCase{"EqualityIsBitForBit",
               {PUSH_CONST, fb(0.0f), PUSH_CONST, fb(-0.0f), OP_EQ_I, PUSH_CONST, fb(0.0f),
                PUSH_CONST, fb(-0.0f), OP_NE_I, PUSH_CONST, 5, PUSH_CONST, 5, OP_EQ_I},
               {0, 1, 1}},
        OpCase{"FloatComparisons",
               {PUSH_CONST, fb(-2.0f),  PUSH_CONST, fb(-1.0f),  OP_L_F,    PUSH_CONST, fb(2.5f),
                PUSH_CONST, fb(1.0f),   OP_G_F,     PUSH_CONST, fb(1.0f),  PUSH_CONST, fb(1.0f),
                OP_GE_F,    PUSH_CONST, fb(1.0f),   PUSH_CONST, fb(-3.0f), OP_LE_F},
               {1, 1, 1, 0}},
        OpCase{"FloatComparisonsWithNaNAreFalse",
               {PUSH_CONST, fb(kNaN),   PUSH_CONST, fb(1.0f),   OP_G_F,   PUSH_CONST, fb(kNaN),
                PUSH_CONST, fb(1.0f),   OP_L_F,     PUSH_CONST, fb(1.0f), PUSH_CONST, fb(kNaN),
                OP_GE_F,    PUSH_CONST, fb(kNaN),   PUSH_CONST, fb(kNaN), OP_LE_F},
               {0, 0, 0, 0}},
        OpCase{"Bitwise",
               {PUSH_CONST, 12, PUSH_CONST, 10, OP_AND_I, PUSH_CONST, 12, PUSH_CONST, 10, OP_XOR_I,
                PUSH_CONST, 12, PUSH_CONST, 10, OP_OR_I},
               {8, 6, 14}},
        OpCase{"FloatArithmetic",
               {PUSH_CONST, fb(1.5f),   PUSH_CONST, fb(2.0f),   MUL_F,     PUSH_CONST, fb(1.0f),
                PUSH_CONST, fb(0.0f),   DIV_F,      PUSH_CONST, fb(0.1f),  PUSH_CONST, fb(0.2f),
                ADD_F,      PUSH_CONST, fb(1.0f),   PUSH_CONST, fb(0.25f), SUB_F},
               {fb(3.0f), fb(__builtin_inff()), fb(0.1f + 0.2f), fb(0.75f)}},
        // A NaN result carries the first NaN operand's payload, made quiet: a (below the
        // top) before b, whatever the operation.
        OpCase{"FloatNaNKeepsTheFirstNaNOperand",
               {PUSH_CONST, 0x7fc00001, PUSH_CONST, static_cast<int32_t>(0xffc00002u),
                ADD_F,      PUSH_CONST, fb(1.0f),   PUSH_CONST,
                0x7f800003, MUL_F,      PUSH_CONST, static_cast<int32_t>(0xff800005u),
                PUSH_CONST, 0x7fc00004, SUB_F,      PUSH_CONST,
                fb(2.0f),   PUSH_CONST, 0x7fc00006, DIV_F},
               {0x7fc00001, 0x7fc00003, static_cast<int32_t>(0xffc00005u), 0x7fc00006}},
        OpCase{"NegFFlipsTheSign",
               {PUSH_CONST, fb(2.0f), NEG_F, PUSH_CONST, fb(0.0f), NEG_F},
               {fb(-2.0f), fb(-0.0f)}},
        OpCase{"ExitStopsTheRun", {PUSH_CONST, 1, EXIT, PUSH_CONST, 2}, {1}}),
    [](const ::testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------------------------------------
// The ways a run ends, and the frame rules

class MachineTest : public ::testing::Test {
protected:
    // A fresh program for each fixture test. Functions added to it get code offsets from the
    // current end of its code.
    CodeProgram program;
};

// With no locals the frame is [result 0, -1, 0] and bp is 3, so POP_REL -2 writes index 0. RET
// then restores ip -1 and bp 0, which ends the run with only the result slot left.
TEST_F(MachineTest, MainReturnsThroughTheSavedMinusOne) {
    int32_t main = addFunction(program, "main", PT_INT, {}, 0);
    append(program, {PUSH_CONST, 7, POP_REL, -2, RET, PUSH_CONST, 99});
    Outcome fast = runFast(program, main);
    EXPECT_EQ(fast, runStepped(program, main));
    EXPECT_EQ(fast.ip, -1);
    EXPECT_EQ(fast.bp, 0);
    EXPECT_EQ(fast.stack, std::vector<int32_t>{7}); // the result slot
}

TEST_F(MachineTest, DivisionByZeroEndsTheRunWithTheStackUntouched) {
    program.addVariable("x", PT_INT);
    // x = 7 / 0; then x = 99, which must not happen. Each form reaches the division in a
    // different translated shape.
    const std::vector<std::vector<int32_t>> forms = {
        {PUSH_CONST, 7, PUSH_CONST, 0, DIV_I},
        {PUSH_CONST, 7, PUSH_CONST, 0, MOD_I},
        {PUSH_CONST, 7, PUSH_REL, 1, DIV_I},
        {PUSH_REL, 2, PUSH_REL, 1, MOD_I},
        {PUSH_REL, 2, PUSH_CONST, 0, DIV_I, POP_REL, 2},
        {PUSH_CONST, 7, PUSH_CONST, 0, ADD_SP, 0, MOD_I, POP_REL, 2},
    };
    for (const auto& form : forms) {
        // Only the code is cleared, so each pass adds another "main" whose code starts at 0 again,
        // and the value returned for that pass is the one that runs.
        program.code.clear();
        int32_t main = addFunction(program, "main", PT_VOID, {}, 2);
        append(program, {PUSH_CONST, 7, POP_REL, 2});
        append(program, form);
        int32_t afterDivision = program.code.size();
        // The forms that finish with POP_REL 2 have their division two words before the end. The
        // expected ip is just past the division instruction.
        if (program.code.word(afterDivision - 2) == POP_REL) afterDivision -= 2;
        append(program, {PUSH_CONST, 99, POP_GLOB, 0, EXIT});
        Outcome fast = runFast(program, main);
        EXPECT_EQ(fast, runStepped(program, main));
        EXPECT_EQ(fast.ip, afterDivision);
        EXPECT_EQ(fast.globals, std::vector<int32_t>{0});
        // Six words: the saved ip, the saved bp, two locals, and both division operands, which are
        // left in place because the run stops before popping them.
        ASSERT_EQ(fast.stack.size(), 6u) << fast;
        EXPECT_EQ(fast.stack[5], 0); // the divisor is still there
    }
}

TEST_F(MachineTest, AFunctionThatFallsThroughReturnsZero) {
    int32_t f = addFunction(program, "f", PT_INT, {PT_INT}, 1);
    append(program, {PUSH_CONST, 5, POP_REL, 1, RET});
    int32_t main = addFunction(program, "main", PT_INT, {}, 0);
    // ADD_SP 1 reserves a zeroed result slot, 3 is the argument, and ADD_SP -1 drops it after the
    // call. f stores only its local before RET, so the slot still holds the 0 from ADD_SP.
    append(program, {ADD_SP, 1, PUSH_CONST, 3, PUSH_CONST, f, CALL, ADD_SP, -1, POP_REL, -2, RET});
    Outcome fast = runFast(program, main);
    EXPECT_EQ(fast, runStepped(program, main));
    EXPECT_EQ(fast.stack, std::vector<int32_t>{0});
}

// int down(int n) { if (n == 0) return 0; return down(n - 1) + 1; }
void addCountingRecursion(CodeProgram& program) {
    // With no locals, rel -2 is n, rel -3 is the result slot, and JUMP_ZERO 5 skips the five-word
    // return-0 path whenever n is not zero. Each level reserves a slot, calls down(n - 1), drops
    // the argument and adds 1 to what comes back.
    int32_t f = addFunction(program, "down", PT_INT, {PT_INT}, 0);
    append(program,
           {PUSH_REL,   -2,      PUSH_CONST, 0,          OP_EQ_I, JUMP_ZERO, 5,        PUSH_CONST,
            0,          POP_REL, -3,         RET,        ADD_SP,  1,         PUSH_REL, -2,
            PUSH_CONST, 1,       SUB_I,      PUSH_CONST, f,       CALL,      ADD_SP,   -1,
            PUSH_CONST, 1,       ADD_I,      POP_REL,    -3,      RET});
}

TEST_F(MachineTest, RecursionToDepthThousand) {
    addCountingRecursion(program);
    int32_t main = addFunction(program, "main", PT_INT, {}, 0);
    // The function index pushed is 0 because down was the first function added to this program.
    append(program,
           {ADD_SP, 1, PUSH_CONST, 1000, PUSH_CONST, 0, CALL, ADD_SP, -1, POP_REL, -2, RET});
    Outcome fast = runFast(program, main);
    EXPECT_EQ(fast, runStepped(program, main));
    EXPECT_EQ(fast.stack, std::vector<int32_t>{1000});
    EXPECT_EQ(fast.ip, -1);
}

TEST_F(MachineTest, StartCallLaysOutTheFrame) {
    int32_t f = addFunction(program, "f", PT_INT, {PT_INT, PT_FLOAT, PT_INT}, 2);
    append(program, {RET});
    GlobalStack globals;
    ScriptMachine m(&program, &globals);
    const int32_t args[] = {10, 20, 30, 40}; // one more than the three parameter words
    // Only three parameter words are copied. The fourth argument is ignored, and bp, 6, is the
    // index just past the saved bp word.
    ASSERT_TRUE(m.startCall(f, 4, args));
    // result slot, parameters lowest index first, return address, frame base, locals
    EXPECT_EQ(m.stackContents(), (std::vector<int32_t>{0, 10, 20, 30, -1, 0, 0, 0}));
    EXPECT_EQ(m.bp(), 6);
    EXPECT_EQ(m.ip(), program.functions[f].codeOfs);

    ScriptMachine short_(&program, &globals);
    ASSERT_TRUE(short_.startCall(f, 1, args));
    // With a single argument, the remaining parameter words are filled with zeros.
    EXPECT_EQ(short_.stackContents(), (std::vector<int32_t>{0, 10, 0, 0, -1, 0, 0, 0}));
    // A function index outside the table, and the negative index given to run, both fail without
    // starting anything.
    EXPECT_FALSE(short_.startCall(f + 1, 0, nullptr));
    EXPECT_FALSE(short_.run(-1));
}

TEST_F(MachineTest, StepExecutesExactlyOneInstruction) {
    int32_t main = addFunction(program, "main", PT_VOID, {}, 0);
    append(program, {PUSH_CONST, 1, PUSH_CONST, 2, ADD_I, POP_STR_REL, 1, 0, EXIT});
    GlobalStack globals;
    ScriptMachine m(&program, &globals);
    ASSERT_TRUE(m.startCall(main, 0, nullptr));
    // main starts at code offset 0, so these ips are the offsets after each instruction.
    // POP_STR_REL with count 0 moves nothing, yet it still advances past its two operands.
    const int32_t ips[] = {2, 4, 5, 8};
    for (int32_t ip : ips) {
        EXPECT_TRUE(m.step());
        EXPECT_EQ(m.ip(), ip);
    }
    EXPECT_EQ(m.stackContents(), (std::vector<int32_t>{-1, 0, 3}));
    // EXIT makes step return false, with ip already past it.
    EXPECT_FALSE(m.step());
    EXPECT_EQ(m.ip(), 9);
}

TEST_F(MachineTest, CallBeyondTheTableEndsAfterPushingTheFrameWords) {
    addFunction(program, "a", PT_VOID, {}, 0);
    append(program, {RET});
    addFunction(program, "b", PT_VOID, {}, 0);
    append(program, {RET});
    int32_t main = addFunction(program, "main", PT_VOID, {}, 1);
    // main's code starts after the two one-word functions, so CALL sits at offset 2 of main and
    // the return address pushed is call + 1.
    int32_t call = program.code.size() + 2;
    append(program, {PUSH_CONST, 5, CALL, PUSH_CONST, 9, EXIT});
    Outcome fast = runFast(program, main);
    EXPECT_EQ(fast, runStepped(program, main));
    // CALL popped the index 5, pushed the return address and main's bp 2, and set bp to the stack
    // size 5. Only then does it end, because functions run only from 0 to 2.
    EXPECT_EQ(fast.stack, (std::vector<int32_t>{-1, 0, 0, call + 1, 2}));
    EXPECT_EQ(fast.bp, 5);
}

TEST_F(MachineTest, OtherEndings) {
    struct Ending {
        const char* what;
        std::vector<int32_t> body;
        int32_t ip; // relative to the start of main's code
    };
    // Each p is fresh, so main starts at offset 0 and these ips are absolute. A jump ends one word
    // past its bad target, for example 2 - 100 + 1 for JUMP -100, and a bad frame access ends past
    // its whole instruction.
    const Ending endings[] = {
        {"opcode 43", {PUSH_CONST, 1, 43}, 3},
        {"negative opcode", {-5}, 1},
        {"past the end", {PUSH_CONST, 1}, 3},
        {"operand past the end", {PUSH_CONST}, 3},
        {"jump before the code", {JUMP, -100}, -98 + 1},
        {"jump past the end", {JUMP, 50}, 53},
        {"unknown native", {PUSH_CONST, -1, CALL}, 3},
        {"frame read outside the stack", {PUSH_REL, 40}, 2},
        {"frame write outside the stack", {PUSH_CONST, 1, POP_REL, 3}, 4},
        {"structure read outside the stack", {PUSH_STR_REL, 1, 40}, 3},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        CodeProgram p;
        int32_t main = addFunction(p, "main", PT_VOID, {}, 1);
        append(p, e.body);
        Outcome fast = runFast(p, main);
        EXPECT_EQ(fast, runStepped(p, main));
        EXPECT_EQ(fast.ip, e.ip);
    }
}

TEST_F(MachineTest, UnboundedRecursionStopsAtTheStackCap) {
    // void f() { f(); }
    int32_t f = addFunction(program, "f", PT_VOID, {}, 1);
    // Each level leaves three words: the return address, the saved bp and one local. CALL pops the
    // index, so the next call starts from the same top.
    append(program, {PUSH_CONST, f, CALL, RET});
    GlobalStack globals;
    ScriptMachine m(&program, &globals);
    EXPECT_TRUE(m.runFunction("f"));
    EXPECT_LE(m.stackSize(), ScriptMachine::kMaxStackWords);
    EXPECT_GT(m.stackSize(), ScriptMachine::kMaxStackWords - 4);
    // The stop leaves ip just past the CALL at offset 2 of f.
    EXPECT_EQ(m.ip(), program.functions[f].codeOfs + 3);

    // A lower cap ends both paths in the same state.
    EXPECT_EQ(runFast(program, f, 1000), runStepped(program, f, 1000));
    // With a cap of 1000, the run stops at 999 words, which is 333 frames of three words.
    EXPECT_EQ(runFast(program, f, 1000).stack.size(), 999u);
}

TEST_F(MachineTest, RunFunctionFindsTheFirstScriptFunctionOfThatName) {
    const TypeId none[] = {PT_INVALID};
    scriptRegisterFunction(
        &program, "native", [](ScriptInterface*) {}, PT_VOID, 0, none);
    addFunction(program, "twice", PT_VOID, {}, 0);
    append(program, {PUSH_CONST, 1, POP_GLOB, 0, RET});
    addFunction(program, "twice", PT_VOID, {}, 0);
    append(program, {PUSH_CONST, 2, POP_GLOB, 0, RET});
    program.addVariable("g", PT_INT);
    GlobalStack globals;
    // reset comes after addVariable so that global 0 exists when "twice" stores into it.
    ASSERT_TRUE(globals.reset(&program));
    ScriptMachine m(&program, &globals);
    EXPECT_FALSE(m.runFunction("native"));
    EXPECT_FALSE(m.runFunction("missing"));
    EXPECT_TRUE(m.runFunction("twice"));
    // Only the first "twice", which stores 1, was run.
    EXPECT_EQ(globals.get(0), 1);
}

TEST(GlobalStackTest, SizedForTheProgramAndZeroed) {
    CodeProgram program;
    GlobalStack globals;
    EXPECT_TRUE(globals.reset(&program));
    EXPECT_EQ(globals.count(), 0);
    // Reading outside storage gives -1, even on an empty stack.
    EXPECT_EQ(globals.get(0), -1);

    int32_t s = program.addStructure("pair");
    program.addStructField(s, PT_INT, "a");
    program.addStructField(s, PT_INT, "b");
    program.addVariable("x", PT_INT);
    program.addVariable("p", PT_STRUCT_BASE + s);
    ASSERT_TRUE(globals.reset(&program));
    // x takes one word and pair p takes two, which makes three.
    EXPECT_EQ(globals.count(), 3);
    globals.set(2, 42);
    globals.set(3, 7);
    // Writes outside 0..count-1 are ignored, as the reads of 3 and -1 below show.
    globals.set(-1, 7);
    EXPECT_EQ(globals.get(2), 42);
    EXPECT_EQ(globals.get(3), -1);
    EXPECT_EQ(globals.get(-1), -1);
    // reset zeroes the words again, even though the program has not changed.
    ASSERT_TRUE(globals.reset(&program));
    EXPECT_EQ(globals.get(2), 0);
}

TEST(GlobalStackTest, MoreWordsThanTheCapAreRefused) {
    // 257 globals of a 65536-word structure: just over the cap.
    CodeProgram program;
    const int32_t row = program.addStructure("row");
    for (int i = 0; i < 256; ++i)
        program.addStructField(row, PT_INT, ("w" + std::to_string(i)).c_str());
    const int32_t block = program.addStructure("block");
    for (int i = 0; i < 256; ++i)
        program.addStructField(block, PT_STRUCT_BASE + row, ("r" + std::to_string(i)).c_str());
    for (int i = 0; i < 257; ++i)
        program.addVariable(("g" + std::to_string(i)).c_str(), PT_STRUCT_BASE + block);
    // Each block is 256 rows of 256 words, which is 65536 words, so 257 of them make 16,842,752
    // words.
    ASSERT_GT(program.globalWords(), GlobalStack::kMaxWords);

    GlobalStack globals;
    EXPECT_FALSE(globals.reset(&program));
    // A refused reset leaves no storage, so count is 0 and reads give -1.
    EXPECT_EQ(globals.count(), 0);
    EXPECT_EQ(globals.get(0), -1);
}

} // namespace
