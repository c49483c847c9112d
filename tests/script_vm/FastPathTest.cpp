// run() executes translated code with superinstructions; step() executes the original
// instructions one at a time. These tests hold the two to the same results.
#include "VmTestSupport.h"

#include <bit>
#include <climits>
#include <random>
#include <string>

using namespace vmtest;

namespace {

int32_t fb(float f) {
    return std::bit_cast<int32_t>(f);
}

// Every two-operand opcode, in each shape the translator fuses it into, must give what
// the plain instruction gives.
struct BinopCase {
    int32_t op;
    int32_t a, b;
};

std::string binopName(const ::testing::TestParamInfo<BinopCase>& info) {
    return std::string(kOpcodeInfo[info.param.op].name) + "_" + std::to_string(info.index);
}

class FusedBinopTest : public ::testing::TestWithParam<BinopCase> {};

TEST_P(FusedBinopTest, EveryShapeAgreesWithThePlainInstruction) {
    const BinopCase& c = GetParam();
    const int32_t X = c.op;
    // main has locals 1 = a and 2 = b; ADD_SP 0 keeps neighbours from fusing.
    const std::vector<int32_t> prologue = {PUSH_CONST, c.a, POP_REL, 1,
                                           PUSH_CONST, c.b, POP_REL, 2};
    const bool compare = X >= OP_G_I && X <= OP_LE_F;
    std::vector<std::vector<int32_t>> shapes = {
        {PUSH_CONST, c.a, ADD_SP, 0, PUSH_CONST, c.b, ADD_SP, 0, X},               // plain
        {PUSH_CONST, c.a, ADD_SP, 0, PUSH_CONST, c.b, X},                          // C X
        {PUSH_CONST, c.a, ADD_SP, 0, PUSH_REL, 2, X},                              // R X
        {PUSH_REL, 1, PUSH_CONST, c.b, X},                                         // R C X
        {PUSH_REL, 1, PUSH_REL, 2, X},                                             // R R X
        {PUSH_REL, 1, PUSH_CONST, c.b, X, POP_REL, 3, PUSH_REL, 3},                // R C X P
        {PUSH_REL, 1, PUSH_REL, 2, X, POP_REL, 3, PUSH_REL, 3},                    // R R X P
        {PUSH_REL, 1, PUSH_REL, 2, ADD_SP, 0, X, POP_REL, 3, PUSH_REL, 3},         // X P
        {PUSH_CONST, c.a, ADD_SP, 0, PUSH_CONST, c.b, X, POP_REL, 3, PUSH_REL, 3}, // C X P
        {PUSH_CONST, c.a, ADD_SP, 0, PUSH_REL, 2, X, POP_REL, 3, PUSH_REL, 3},     // R X P
    };
    const size_t valueShapes = shapes.size();
    if (compare) {
        // Pushes 1 when the comparison holds, else 0, through each fused branch shape.
        const std::vector<int32_t> tail = {JUMP_ZERO, 4, PUSH_CONST, 1, JUMP, 2, PUSH_CONST, 0};
        std::vector<std::vector<int32_t>> heads = {
            {PUSH_CONST, c.a, ADD_SP, 0, PUSH_CONST, c.b, ADD_SP, 0, X},
            {PUSH_CONST, c.a, ADD_SP, 0, PUSH_CONST, c.b, X},
            {PUSH_CONST, c.a, ADD_SP, 0, PUSH_REL, 2, X},
            {PUSH_REL, 1, PUSH_CONST, c.b, X},
            {PUSH_REL, 1, PUSH_REL, 2, X},
        };
        for (auto& head : heads) {
            head.insert(head.end(), tail.begin(), tail.end());
            shapes.push_back(head);
        }
    }

    std::vector<int32_t> expected;
    for (size_t s = 0; s < shapes.size(); ++s) {
        SCOPED_TRACE("shape " + std::to_string(s));
        CodeProgram program;
        int32_t main = addFunction(program, "main", PT_VOID, {}, 3);
        append(program, prologue);
        append(program, shapes[s]);
        program.code.emit<EXIT>();
        Outcome fast = runFast(program, main);
        ASSERT_EQ(fast, runStepped(program, main));
        ASSERT_GE(fast.stack.size(), 5u);
        std::vector<int32_t> result(fast.stack.begin() + 5, fast.stack.end());
        if (s == 0) {
            expected = result;
            continue;
        }
        if ((X == DIV_I || X == MOD_I) && c.b == 0) continue; // ends mid-shape; compared above
        EXPECT_EQ(result, s >= valueShapes ? std::vector<int32_t>{expected.back() != 0} : expected);
    }

    // R C X P RET: "return a op b;" in a function that main calls, its result on top.
    CodeProgram program;
    int32_t main = addFunction(program, "main", PT_VOID, {}, 3);
    append(program, prologue);
    append(program, {ADD_SP, 1, PUSH_CONST, c.a, PUSH_CONST, 1, CALL, ADD_SP, -1, EXIT});
    addFunction(program, "g", PT_INT, {PT_INT}, 0);
    append(program, {PUSH_REL, -2, PUSH_CONST, c.b, X, POP_REL, -3, RET});
    Outcome fast = runFast(program, main);
    ASSERT_EQ(fast, runStepped(program, main));
    if ((X == DIV_I || X == MOD_I) && c.b == 0) return;
    ASSERT_GE(fast.stack.size(), 5u);
    EXPECT_EQ(std::vector<int32_t>(fast.stack.begin() + 5, fast.stack.end()), expected);
}

std::vector<BinopCase> binopCases() {
    const std::pair<int32_t, int32_t> pairs[] = {
        {7, 3},
        {-7, 2},
        {INT_MIN, -1},
        {5, 0},
        {3, 3},
        {fb(1.5f), fb(-2.25f)},
        {fb(__builtin_nanf("")), fb(1.0f)},
        // two NaNs: which payload survives must not depend on the shape
        {0x7fc00001, static_cast<int32_t>(0xffc00002u)},
        {static_cast<int32_t>(0xff800001u), 0x7fc00003},
        {0, INT_MIN},
    };
    std::vector<BinopCase> cases;
    for (int32_t op = 0; op < OPCODE_COUNT; ++op) {
        bool binop = (op >= MUL_I && op <= SUB_I) || (op >= OP_SHL_I && op <= SUB_F);
        if (!binop || op == NEG_I || op == NOT_I) continue;
        for (auto [a, b] : pairs)
            cases.push_back({op, a, b});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllBinops, FusedBinopTest, ::testing::ValuesIn(binopCases()), binopName);

// --------------------------------------------------------------------------------------
// Every translated shape at the edges of the stack: empty, and 0 to 3 words below the cap

void nativeReadsInt(ScriptInterface* s) { // int (int)
    int32_t a;
    s->getArgInt(0, &a);
    s->setReturnInt(a * 2);
}

// A math native: float(float) computed as a double function rounded once, which the
// fast path may call itself.
double twiceAndAQuarter(double x) {
    return x * 2.0 + 0.25;
}
void nativeTwiceChecked(ScriptInterface* s) {
    float x = 0;
    s->getArgFloat(0, &x);
    s->setReturnFloat(static_cast<float>(twiceAndAQuarter(x)));
}
int32_t directTwice(const int32_t* top) {
    return directWord(static_cast<float>(twiceAndAQuarter(directFloat(top, 0))));
}

// "f(x)" with x the word just above the locals: the result slot that the call makes
// first is that very word, so the argument must be read after it is zeroed. Through a
// checked native, a direct one and a math one.
TEST(StackEdgeTest, AOneArgumentCallReadsItsArgumentAfterMakingTheResultSlot) {
    for (int32_t native : {-1, -2}) {
        SCOPED_TRACE("native " + std::to_string(native));
        CodeProgram program;
        const TypeId floatParam[] = {PT_FLOAT};
        scriptRegisterFunction(&program, "plain", nativeTwiceChecked, PT_FLOAT, 1, floatParam);
        scriptRegisterMath(&program, "twice", nativeTwiceChecked, directTwice, twiceAndAQuarter);
        int32_t main = addFunction(program, "main", PT_VOID, {}, 3);
        append(program, {PUSH_CONST, fb(1.0f), POP_REL, 3, ADD_SP, 1, PUSH_REL, 4, PUSH_CONST,
                         native, CALL, ADD_SP, -1, EXIT});
        const Outcome fast = runFast(program, main);
        EXPECT_EQ(fast, runStepped(program, main));
        EXPECT_EQ(fast.stack.back(), fb(0.25f)); // f(0), not f(1)
    }
}

TEST(StackEdgeTest, EveryShapeAgreesOnAnEmptyStackAndAtTheCap) {
    const int32_t kCap = 64, kFrame = 5; // main: saved ip, saved bp, three locals
    const std::vector<std::vector<int32_t>> shapes = {
        {PUSH_CONST, 1, ADD_SP, 0},
        {PUSH_REL, 1, ADD_SP, 0},
        {PUSH_STR_REL, 1, 3, ADD_SP, 0},
        {PUSH_GLOB, 0, ADD_SP, 0},
        {PUSH_STR_GLOB, 0, 2, ADD_SP, 0},
        {POP_REL, 1, ADD_SP, 0},
        {POP_STR_REL, 1, 2, ADD_SP, 0},
        {POP_GLOB, 0, ADD_SP, 0},
        {POP_STR_GLOB, 0, 2, ADD_SP, 0},
        {ADD_SP, 3},
        {ADD_SP, -2},
        {JUMP_ZERO, 0},
        {NOT_B, NEG_I, NOT_I, NEG_F},
        {ADD_I, MUL_F},
        {DIV_I},
        {PUSH_REL, 1, POP_REL, 2},
        {PUSH_CONST, 5, POP_REL, 1},
        {ADD_SP, -1, POP_REL, 1},
        {ADD_SP, 1, ADD_SP, 2},
        {ADD_SP, -1, ADD_SP, 2},
        {ADD_SP, 2, ADD_SP, -1},
        {POP_REL, 1, RET},
        {RET},
        {PUSH_STR_REL, 1, 2, POP_STR_REL, 2, 2},
        {PUSH_CONST, 1, CALL}, // the script function g
        {PUSH_CONST, 0, PUSH_CONST, 1, ADD_SP, 0, CALL},
        {PUSH_CONST, -1, CALL}, // the native
        {PUSH_CONST, -1, CALL, ADD_SP, -1},
        {PUSH_CONST, -1, ADD_SP, 0, CALL},
        {PUSH_CONST, 3, ADD_I},
        {PUSH_CONST, 0, DIV_I},
        {PUSH_REL, 1, SUB_I},
        {PUSH_REL, 1, MOD_I},
        {PUSH_REL, 1, PUSH_CONST, 2, ADD_I},
        {PUSH_REL, 1, PUSH_REL, 2, MOD_I},
        {PUSH_REL, 1, PUSH_CONST, 2, MUL_I, POP_REL, 3},
        {PUSH_REL, 1, PUSH_REL, 2, DIV_I, POP_REL, 3},
        {ADD_I, POP_REL, 1},
        {PUSH_CONST, 3, MUL_I, POP_REL, 1},
        {PUSH_CONST, 3, MOD_I, POP_REL, 3},
        {PUSH_REL, 1, DIV_I, POP_REL, 2},
        {PUSH_REL, 2, ADD_F, POP_REL, 3},
        {ADD_SP, 2, PUSH_REL, 1},
        {ADD_SP, 1, PUSH_REL, 4},
        {OP_L_I, JUMP_ZERO, 0},
        {PUSH_CONST, 1, OP_L_I, JUMP_ZERO, 0},
        {PUSH_REL, 1, OP_L_I, JUMP_ZERO, 0},
        {PUSH_REL, 1, PUSH_CONST, 1, OP_L_I, JUMP_ZERO, 0},
        {PUSH_REL, 1, PUSH_REL, 2, OP_L_I, JUMP_ZERO, 0},
        // counted loops, condition against a constant and against another local
        {PUSH_REL, 1, PUSH_CONST, 3, OP_L_I, JUMP_ZERO, 9, PUSH_REL, 1, PUSH_CONST, 1, ADD_I,
         POP_REL, 1, JUMP, -16},
        {PUSH_REL, 1, PUSH_REL, 2, OP_L_I, JUMP_ZERO, 9, PUSH_REL, 1, PUSH_CONST, 1, ADD_I, POP_REL,
         1, JUMP, -16},
        // the condition's local is stepped in the body, the step's local is another one
        {PUSH_REL,   2,          PUSH_CONST, 5,       OP_L_I,  JUMP_ZERO, 16,       PUSH_REL,
         2,          PUSH_CONST, 1,          ADD_I,   POP_REL, 2,         PUSH_REL, 1,
         PUSH_CONST, 1,          ADD_I,      POP_REL, 1,       JUMP,      -23},
    };
    for (size_t s = 0; s < shapes.size(); ++s) {
        for (int32_t below = -1; below <= 3; ++below) {
            SCOPED_TRACE("shape " + std::to_string(s) + ", words below the cap " +
                         std::to_string(below));
            CodeProgram program;
            program.addVariable("g0", PT_INT);
            program.addVariable("g1", PT_INT);
            const TypeId intParam[] = {PT_INT};
            scriptRegisterFunction(&program, "twice", nativeReadsInt, PT_INT, 1, intParam);
            int32_t main = addFunction(program, "main", PT_VOID, {}, 3);
            // -1: an empty stack; otherwise filled to `below` words under the cap, with
            // locals 1..3 holding 1, 2, 3.
            append(program, {PUSH_CONST, 1, POP_REL, 1, PUSH_CONST, 2, POP_REL, 2, PUSH_CONST, 3,
                             POP_REL, 3, ADD_SP, below < 0 ? -1000 : kCap - below - kFrame});
            append(program, shapes[s]);
            append(program, {EXIT});
            addFunction(program, "g", PT_VOID, {}, 2);
            append(program, {PUSH_CONST, 9, POP_REL, 1, RET});
            EXPECT_EQ(runFast(program, main, kCap), runStepped(program, main, kCap));
        }
    }
}

// With no temporaries, the last local is the top of the stack: every shape that stores
// into it must leave the top as the next instruction reads it.
TEST(StackEdgeTest, StoresIntoTheTopWordAreSeenByTheNextInstruction) {
    const std::vector<std::vector<int32_t>> shapes = {
        {PUSH_CONST, 7, POP_REL, 3},
        {PUSH_CONST, 7, ADD_SP, 0, POP_REL, 3},
        {PUSH_REL, 1, POP_REL, 3},
        {PUSH_REL, 1, PUSH_CONST, 5, ADD_I, POP_REL, 3},
        {PUSH_REL, 1, PUSH_REL, 2, ADD_I, POP_REL, 3},
        {PUSH_REL, 1, PUSH_REL, 2, ADD_SP, 0, ADD_I, POP_REL, 3},
        {PUSH_REL, 1, ADD_SP, 0, PUSH_CONST, 5, MUL_I, POP_REL, 3},
        {PUSH_REL, 1, ADD_SP, 0, PUSH_REL, 2, MUL_I, POP_REL, 3},
        {PUSH_CONST, 9, PUSH_CONST, 8, ADD_SP, -1, POP_REL, 3},
        {PUSH_STR_REL, 1, 2, POP_STR_REL, 2, 2},
        {PUSH_CONST, 8, PUSH_CONST, 9, POP_STR_REL, 2, 2},
        {PUSH_CONST, 8, PUSH_CONST, 9, ADD_SP, 0, POP_STR_REL, 2, 2},
        // counted loops on local 3: against a constant, against local 1, and with the
        // condition on local 2, which the body steps
        {PUSH_REL,   2,          PUSH_CONST, 5,       OP_L_I,  JUMP_ZERO, 16,       PUSH_REL,
         2,          PUSH_CONST, 1,          ADD_I,   POP_REL, 2,         PUSH_REL, 3,
         PUSH_CONST, 1,          ADD_I,      POP_REL, 3,       JUMP,      -23},
        {PUSH_CONST, 0, POP_REL,    3, PUSH_REL, 3,       PUSH_CONST, 4,    OP_L_I, JUMP_ZERO, 9,
         PUSH_REL,   3, PUSH_CONST, 1, ADD_I,    POP_REL, 3,          JUMP, -16},
        {PUSH_REL, 3, PUSH_REL, 1, OP_G_I, JUMP_ZERO, 9, PUSH_REL, 3, PUSH_CONST, 1, SUB_I, POP_REL,
         3, JUMP, -16},
    };
    for (size_t s = 0; s < shapes.size(); ++s) {
        SCOPED_TRACE("shape " + std::to_string(s));
        CodeProgram program;
        int32_t main = addFunction(program, "main", PT_VOID, {}, 3);
        append(program,
               {PUSH_CONST, 1, POP_REL, 1, PUSH_CONST, 2, POP_REL, 2, PUSH_CONST, 3, POP_REL, 3});
        append(program, shapes[s]);
        append(program, {ADD_SP, 0, NEG_I, EXIT});
        Outcome fast = runFast(program, main);
        EXPECT_EQ(fast, runStepped(program, main));
    }
}

// --------------------------------------------------------------------------------------
// Random programs

// Natives for the random programs. Each call appends what it read to a log, so the two
// paths can be compared call by call.
std::vector<int32_t>* gLog = nullptr;

void nativeMix(ScriptInterface* s) { // int (int, float)
    int32_t a = 0;
    float f = 0;
    bool okA = s->getArgInt(0, &a);
    bool okF = s->getArgFloat(1, &f);
    gLog->insert(gLog->end(), {1, okA, a, okF, std::bit_cast<int32_t>(f)});
    s->setReturnInt(static_cast<int32_t>(static_cast<uint32_t>(a) + 1u)); // wraps, as scripts do
}

void nativeWrongReturn(ScriptInterface* s) { // float (), written as an int
    gLog->push_back(2);
    s->setReturnInt(5);
}

void nativeVoid(ScriptInterface* s) { // void (int)
    int32_t a = 0;
    bool ok = s->getArgInt(0, &a);
    gLog->insert(gLog->end(), {3, ok, a});
}

// Natives with a direct entry: run() calls that whenever the stack holds the arguments
// and the result slot, step() always calls the checked callback. Both log the same.
void nativeScaleChecked(ScriptInterface* s) { // int (int, float)
    int32_t a = 0;
    float f = 0;
    bool okA = s->getArgInt(0, &a);
    bool okF = s->getArgFloat(1, &f);
    gLog->insert(gLog->end(), {4, okA, a, okF, std::bit_cast<int32_t>(f)});
    s->setReturnInt(static_cast<int32_t>(static_cast<uint32_t>(a) * 3u - 1u));
}
int32_t directScale(const int32_t* top) {
    const int32_t a = directInt(top, 0);
    gLog->insert(gLog->end(), {4, 1, a, 1, directWord(directFloat(top, 1))});
    return static_cast<int32_t>(static_cast<uint32_t>(a) * 3u - 1u);
}

void nativeSinkChecked(ScriptInterface* s) { // void (float)
    float f = 0;
    bool ok = s->getArgFloat(0, &f);
    gLog->insert(gLog->end(), {5, ok, std::bit_cast<int32_t>(f)});
}
int32_t directSink(const int32_t* top) {
    gLog->insert(gLog->end(), {5, 1, top[0]});
    return 0;
}

void nativeHalfChecked(ScriptInterface* s) { // float ()
    gLog->push_back(6);
    s->setReturnFloat(0.5f);
}
int32_t directHalf(const int32_t*) {
    gLog->push_back(6);
    return directWord(0.5f);
}

struct RandomProgram {
    CodeProgram program;
    int32_t predef[2] = {11, 12};
    int32_t main = 0;
};

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    void build(RandomProgram& rp) {
        CodeProgram& p = rp.program;
        for (const char* g : {"g0", "g1", "g2", "g3"})
            p.addVariable(g, PT_INT);
        p.addPredefVariable("pv", PT_INT, rp.predef);
        const TypeId mix[] = {PT_INT, PT_FLOAT};
        scriptRegisterFunction(&p, "mix", nativeMix, PT_INT, 2, mix);
        scriptRegisterFunction(&p, "wrong", nativeWrongReturn, PT_FLOAT, 0, nullptr);
        scriptRegisterFunction(&p, "v", nativeVoid, PT_VOID, 1, mix);
        p.addPredefFunction("null", p.addSignature(scriptMakeSignature(PT_VOID, 0, nullptr)),
                            nullptr);
        const TypeId floatParam[] = {PT_FLOAT};
        scriptRegisterFunction(&p, "scale", nativeScaleChecked, PT_INT, 2, mix, directScale);
        scriptRegisterFunction(&p, "sink", nativeSinkChecked, PT_VOID, 1, floatParam, directSink);
        scriptRegisterFunction(&p, "half", nativeHalfChecked, PT_FLOAT, 0, nullptr, directHalf);
        scriptRegisterMath(&p, "twice", nativeTwiceChecked, directTwice, twiceAndAQuarter);
        functions_ = 1 + pick(3);
        for (int32_t f = 0; f < functions_; ++f) {
            int32_t fn = addFunction(p, f == 0 ? "main" : "f", PT_INT, {PT_INT, PT_INT}, pick(4));
            body(p);
            if (f == 0) rp.main = fn;
        }
        // Sometimes a function starts outside the code.
        if (pick(8) == 0) p.functions[functions_ - 1].codeOfs = p.code.size() + pick(3);
    }

private:
    int32_t pick(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }
    int32_t rel() { return pick(9) - 4; }
    int32_t constant() {
        const int32_t specials[] = {0, 1, -1, 2, 3, 7, INT_MIN, INT_MAX, fb(1.5f), 1000};
        return pick(4) == 0 ? static_cast<int32_t>(rng_()) : specials[pick(10)];
    }
    int32_t binop() {
        const int32_t ops[] = {MUL_I,    DIV_I,   MOD_I,  ADD_I,   SUB_I,   OP_SHL_I,
                               OP_SHR_I, OP_G_I,  OP_L_I, OP_GE_I, OP_LE_I, OP_EQ_I,
                               OP_NE_I,  OP_G_F,  OP_L_F, OP_GE_F, OP_LE_F, OP_AND_I,
                               OP_XOR_I, OP_OR_I, MUL_F,  DIV_F,   ADD_F,   SUB_F};
        return ops[pick(24)];
    }
    int32_t compare() { return OP_G_I + pick(10); }
    // Natives -1 .. -8 (the last four with direct entries) and one past them; script
    // functions and one past them.
    int32_t functionId() { return pick(3) == 0 ? -1 - pick(9) : pick(functions_ + 1); }

    void body(CodeProgram& p) {
        int32_t start = p.code.size();
        int32_t chunks = 3 + pick(25);
        for (int32_t i = 0; i < chunks; ++i)
            chunk(p, start);
        append(p, {POP_REL, -4, RET});
    }

    void chunk(CodeProgram& p, int32_t start) {
        int32_t here = p.code.size();
        switch (pick(19)) {
        case 0: { // any instruction, bad ones included
            int32_t op = pick(OPCODE_COUNT + 2);
            p.code.append(op);
            int32_t operands = op < OPCODE_COUNT ? kOpcodeInfo[op].operands : 0;
            if (operands > 0) p.code.append(op == JUMP || op == JUMP_ZERO ? pick(9) - 2 : rel());
            if (operands > 1) p.code.append(pick(4) - 1);
            break;
        }
        case 1:
            append(p, {PUSH_REL, rel(), PUSH_CONST, constant(), binop()});
            break;
        case 2:
            append(p, {PUSH_REL, rel(), PUSH_REL, rel(), binop()});
            break;
        case 3:
            append(p, {PUSH_REL, rel(), PUSH_CONST, constant(), binop(), POP_REL, rel()});
            break;
        case 4:
            append(p, {pick(2) ? PUSH_CONST : PUSH_REL, pick(2) ? constant() : rel(), binop(),
                       POP_REL, rel()});
            break;
        case 5: // a conditional skip
            append(p, {PUSH_REL, rel(), pick(2) ? PUSH_CONST : PUSH_REL, pick(5) - 1, compare(),
                       JUMP_ZERO, pick(8)});
            break;
        case 6: { // a counted loop back to an earlier condition
            int32_t local = 1 + pick(2);
            int32_t cond = p.code.size();
            append(p,
                   {PUSH_REL, local, PUSH_CONST, pick(5), compare(), JUMP_ZERO, 9, PUSH_REL, local,
                    PUSH_CONST, pick(3) - 1, pick(2) ? ADD_I : SUB_I, POP_REL, local, JUMP});
            p.code.append(cond - (p.code.size() + 1));
            break;
        }
        case 7: // a script or native call the way the compiler writes it
            append(p, {ADD_SP, 1, pick(2) ? PUSH_CONST : PUSH_REL, pick(2) ? constant() : rel(),
                       PUSH_REL, rel(), PUSH_CONST, functionId(), CALL, ADD_SP, -2});
            break;
        case 8:
            append(p, {PUSH_CONST, constant(), POP_REL, rel()});
            break;
        case 9:
            append(p, {PUSH_REL, rel(), POP_REL, rel(), PUSH_STR_REL, rel(), pick(4), POP_STR_REL,
                       rel(), pick(4)});
            break;
        case 10:
            append(p,
                   {ADD_SP, pick(5) - 2, ADD_SP, pick(5) - 2, pick(2) ? POP_REL : ADD_SP, rel()});
            break;
        case 11:
            append(p, {PUSH_GLOB, pick(7) - 2, PUSH_STR_GLOB, pick(7) - 2, pick(4) - 1,
                       POP_STR_GLOB, pick(7) - 2, pick(4) - 1, POP_GLOB, pick(7) - 2});
            break;
        case 12: // a jump anywhere into this function, operands included
            append(p, {pick(2) ? JUMP : JUMP_ZERO, start + pick(here - start + 4) - (here + 2)});
            break;
        case 13:
            append(p, {PUSH_CONST, constant(), pick(2) ? NEG_I : pick(2) ? NOT_B : NEG_F});
            break;
        case 14:
            append(p, {POP_REL, rel(), RET});
            break;
        case 15: // "return f(x);" through a function value in a local
            append(p, {ADD_SP, 1, PUSH_REL, rel(), PUSH_REL, rel(), CALL, ADD_SP, -1, POP_REL,
                       rel(), RET});
            break;
        case 16: // "return a op 3;"
            append(p, {PUSH_REL, rel(), PUSH_CONST, constant(), binop(), POP_REL, rel(), RET});
            break;
        case 17: // "f(x)" of one local, a native's result slot first
            append(p, {ADD_SP, 1, PUSH_REL, rel(), PUSH_CONST, functionId(), CALL, ADD_SP, -1});
            break;
        default:
            append(p, {PUSH_CONST, constant()});
            break;
        }
    }

    std::mt19937 rng_;
    int32_t functions_ = 1;
};

TEST(RandomProgramTest, RunAgreesWithStepping) {
    int finished = 0;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        RandomProgram rp;
        Generator(seed).build(rp);
        const int32_t caps[] = {0, 64, 300, 1000};
        int32_t cap = caps[seed % 4];

        std::vector<int32_t> slowLog, fastLog;
        gLog = &slowLog;
        bool done = false;
        Outcome slow = runStepped(rp.program, rp.main, cap, 20000, &done);
        int32_t slowPredef[2] = {rp.predef[0], rp.predef[1]};
        if (!done) continue; // may never end; run() would not come back
        ++finished;
        rp.predef[0] = 11;
        rp.predef[1] = 12;
        gLog = &fastLog;
        Outcome fast = runFast(rp.program, rp.main, cap);
        gLog = nullptr;
        ASSERT_EQ(fast, slow) << "seed " << seed;
        ASSERT_EQ(fastLog, slowLog) << "seed " << seed;
        ASSERT_EQ(rp.predef[0], slowPredef[0]) << "seed " << seed;
        ASSERT_EQ(rp.predef[1], slowPredef[1]) << "seed " << seed;
    }
    EXPECT_GT(finished, 2500);
}

} // namespace
