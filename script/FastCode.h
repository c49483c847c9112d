// The translated code that run() executes, shared by the translator (ScriptTranslator.cpp),
// which builds it, and the machine (ScriptMachine.cpp), which runs it. Every list of
// translated operations (the enum, the machine's handler table, the widths) expands the
// tables below, so the lists cannot drift apart.
#pragma once

#include "script/CodeProgram.h"
#include "script/Opcodes.h"
#include "script/interface.h"

#include <cstdint>
#include <iterator>

// Computed goto where the compiler has it; a plain switch otherwise. The translator
// decodes ahead for the switch, which has no handler to send a fresh entry to.
#if defined(__GNUC__) && !defined(FW_VM_USE_SWITCH)
#define FW_VM_COMPUTED_GOTO 1
#else
#define FW_VM_COMPUTED_GOTO 0
#endif

namespace scriptvm {

// Integer arithmetic wraps around, as scripts expect; it is done on unsigned words so
// that no overflow is undefined.
inline int32_t wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}
inline uint32_t uw(int32_t v) {
    return static_cast<uint32_t>(v);
}

// clang-format off
// The two-operand operations: X(opcode, result from a and b, whether b == 0 must end the
// run, ...), the rest of the arguments passed through to X.
#define FW_VM_BINOPS(X, ...)                                                                       \
    X(MUL_I, wrap(uw(a) * uw(b)), 0, __VA_ARGS__)                                                  \
    X(DIV_I, divI(a, b), 1, __VA_ARGS__)                                                           \
    X(MOD_I, modI(a, b), 1, __VA_ARGS__)                                                           \
    X(ADD_I, wrap(uw(a) + uw(b)), 0, __VA_ARGS__)                                                  \
    X(SUB_I, wrap(uw(a) - uw(b)), 0, __VA_ARGS__)                                                  \
    X(OP_SHL_I, wrap(uw(a) << (b & 31)), 0, __VA_ARGS__)                                           \
    X(OP_SHR_I, a >> (b & 31), 0, __VA_ARGS__)                                                     \
    X(OP_AND_I, a & b, 0, __VA_ARGS__)                                                             \
    X(OP_XOR_I, a ^ b, 0, __VA_ARGS__)                                                             \
    X(OP_OR_I, a | b, 0, __VA_ARGS__)                                                              \
    X(MUL_F, mulF(a, b), 0, __VA_ARGS__)                                                           \
    X(DIV_F, divF(a, b), 0, __VA_ARGS__)                                                           \
    X(ADD_F, addF(a, b), 0, __VA_ARGS__)                                                           \
    X(SUB_F, subF(a, b), 0, __VA_ARGS__)                                                           \
    FW_VM_COMPARES(X, __VA_ARGS__)

// The comparisons, which can also be fused with a following JUMP_ZERO.
#define FW_VM_COMPARES(X, ...)                                                                     \
    FW_VM_INT_COMPARES(X, __VA_ARGS__)                                                             \
    X(OP_G_F, asFloat(a) > asFloat(b), 0, __VA_ARGS__)                                             \
    X(OP_L_F, asFloat(a) < asFloat(b), 0, __VA_ARGS__)                                             \
    X(OP_GE_F, asFloat(a) >= asFloat(b), 0, __VA_ARGS__)                                           \
    X(OP_LE_F, asFloat(a) <= asFloat(b), 0, __VA_ARGS__)

// The integer comparisons, which can also end a counted loop's step.
#define FW_VM_INT_COMPARES(X, ...)                                                                 \
    X(OP_G_I, a > b, 0, __VA_ARGS__)                                                               \
    X(OP_L_I, a < b, 0, __VA_ARGS__)                                                               \
    X(OP_GE_I, a >= b, 0, __VA_ARGS__)                                                             \
    X(OP_LE_I, a <= b, 0, __VA_ARGS__)                                                             \
    X(OP_EQ_I, a == b, 0, __VA_ARGS__)                                                             \
    X(OP_NE_I, a != b, 0, __VA_ARGS__)

// The shapes of the translated operations past the original instructions. In the effects,
// R is a PUSH_REL, C a PUSH_CONST, P a POP_REL and X a two-operand operation; a, b, c and
// d are the entry's operands. Branch targets count from the entry itself; JUMP and
// JUMP_ZERO keep theirs in c. The width is how many words of the original code the entry
// stands for: where the code after it starts, and one past its last instruction (0 for
// the two whose length varies).

// The shapes that stand alone: X(name, width, effect).
#define FW_VM_SINGLE_SHAPES(X)                                                                     \
    X(F_SLOW, 0, "always executed by step()")                                                      \
    X(F_NOP, 0, "a = length; ADD_SP 0 and the counted forms with a count <= 0")                    \
    X(F_CALL_SCRIPT, 3, "C f, CALL of a known script function: a = its code, b = its locals, "     \
                        "c = the return address")                                                  \
    X(F_CALL_NATIVE, 3, "C f, CALL of a known native: a = native index")                           \
    X(F_CALL_NATIVE_SP, 5, "the same followed by ADD_SP b (b < 0)")                                \
    X(F_CALL_DIRECT, 3, "C f, CALL of a native with a direct entry: a = native index")             \
    X(F_CALL_DIRECT_SP, 5, "the same followed by ADD_SP b (b < 0)")                                \
    X(F_R_CALL, 3, "R a, CALL: a call through the function value in local a")                     \
    X(F_R_CALL_SCRIPT, 5, "R c, C f, CALL of a known script function: a = its code, "              \
                          "b = its locals, d = the return address")                                \
    X(F_SP_P_RET, 5, "ADD_SP a (a < 0), P b, RET")                                                 \
    X(F_SP_R_DIRECT, 9, "ADD_SP a (a > 0), R b, C f, CALL, ADD_SP d (d < 0) of a native with a "   \
                        "direct entry: \"cos(x)\". c = native index")                              \
    X(F_SP_R_MATH, 9, "the same for a math native (float(float) of a double function)")            \
    X(F_ADD_SP2, 4, "ADD_SP a, ADD_SP b")                                                          \
    X(F_SP_P, 4, "ADD_SP a (a < 0), P b")                                                          \
    X(F_R_P, 4, "R a, P b")                                                                        \
    X(F_C_P, 4, "C a, P b")                                                                        \
    X(F_P_RET, 3, "P a, RET")                                                                      \
    X(F_STR_MOVE, 6, "PUSH_STR_REL a c, POP_STR_REL b c")                                          \
    X(F_SP_R, 4, "ADD_SP a (a > 0), R b: a result slot, then a local argument")

// The shapes each two-operand operation takes: Y(shape, width, effect, ...); the entry
// of operation OP in shape S is F_S_OP.
#define FW_VM_BINOP_SHAPES(Y, ...)                                                                 \
    Y(C, 3, "C a, X", __VA_ARGS__)                                                                 \
    Y(R, 3, "R a, X", __VA_ARGS__)                                                                 \
    Y(RC, 5, "R a, C b, X", __VA_ARGS__)                                                           \
    Y(RR, 5, "R a, R b, X", __VA_ARGS__)                                                           \
    Y(RCP, 7, "R a, C b, X, P c", __VA_ARGS__)                                                     \
    Y(RRP, 7, "R a, R b, X, P c", __VA_ARGS__)                                                     \
    Y(XP, 3, "X, P a", __VA_ARGS__)                                                                \
    Y(CP, 5, "C a, X, P b", __VA_ARGS__)                                                           \
    Y(RP, 5, "R a, X, P b", __VA_ARGS__)                                                           \
    Y(RCPR, 8, "R a, C b, X, P c, RET", __VA_ARGS__)

// The shapes each comparison takes before a JUMP_ZERO.
#define FW_VM_BRANCH_SHAPES(Y, ...)                                                                \
    Y(JZ, 3, "X, JUMP_ZERO to c", __VA_ARGS__)                                                     \
    Y(CJZ, 5, "C a, X, JUMP_ZERO to c", __VA_ARGS__)                                               \
    Y(RJZ, 5, "R a, X, JUMP_ZERO to c", __VA_ARGS__)                                               \
    Y(RCJZ, 7, "R a, C b, X, JUMP_ZERO to c", __VA_ARGS__)                                         \
    Y(RRJZ, 7, "R a, R b, X, JUMP_ZERO to c", __VA_ARGS__)

// The step of a counted loop, for each integer comparison: R a, C b, ADD_I (or SUB_I, b
// negated), P a, JUMP to c, where c holds an RCJZ or RRJZ entry of that comparison (the
// loop's condition), which is done too. IC: the condition compares the stepped local
// with a constant.
#define FW_VM_LOOP_SHAPES(Y, ...)                                                                  \
    Y(LOOP_RC, 9, "step, then the condition R, C", __VA_ARGS__)                                    \
    Y(LOOP_RR, 9, "step, then the condition R, R", __VA_ARGS__)                                    \
    Y(LOOP_IC, 9, "step, then the condition on the stepped local and C", __VA_ARGS__)

// Every translated operation past the original instructions, in order: X(name, width,
// effect).
#define FW_VM_SHAPE_OF(shape, width, effect, X, op) X(F_##shape##_##op, width, effect)
#define FW_VM_BINOP_ENTRIES(op, expr, zeroCheck, X) FW_VM_BINOP_SHAPES(FW_VM_SHAPE_OF, X, op)
#define FW_VM_BRANCH_ENTRIES(op, expr, zeroCheck, X) FW_VM_BRANCH_SHAPES(FW_VM_SHAPE_OF, X, op)
#define FW_VM_LOOP_ENTRIES(op, expr, zeroCheck, X) FW_VM_LOOP_SHAPES(FW_VM_SHAPE_OF, X, op)
#define FW_VM_FAST_OPS(X)                                                                          \
    FW_VM_SINGLE_SHAPES(X)                                                                         \
    FW_VM_BINOPS(FW_VM_BINOP_ENTRIES, X)                                                           \
    FW_VM_COMPARES(FW_VM_BRANCH_ENTRIES, X)                                                        \
    FW_VM_INT_COMPARES(FW_VM_LOOP_ENTRIES, X)

// Translated operations: the original instructions first, then the shapes above.
enum FastOp : int32_t {
    F_BEFORE_SHAPES = OPCODE_COUNT - 1,
#define FW_VM_FAST_ENUM(name, width, effect) name,
    FW_VM_FAST_OPS(FW_VM_FAST_ENUM)
#undef FW_VM_FAST_ENUM
    F_COUNT
};

// An operation's shape within its group, in the order of the tables above: the entry of
// operation OP in shape S is the group's first entry for OP plus kS.
enum BinopShape : int32_t {
#define FW_VM_SHAPE_ENUM(shape, width, effect, ...) k##shape,
    FW_VM_BINOP_SHAPES(FW_VM_SHAPE_ENUM)
};
enum BranchShape : int32_t {
    FW_VM_BRANCH_SHAPES(FW_VM_SHAPE_ENUM)
#undef FW_VM_SHAPE_ENUM
};

// The width of every translated operation; an original instruction's is its own length.
inline constexpr int8_t kFastWidth[] = {
#define FW_VM_OPCODE_WIDTH(name, operands) 1 + (operands),
    FW_OPCODES(FW_VM_OPCODE_WIDTH)
#undef FW_VM_OPCODE_WIDTH
#define FW_VM_FAST_WIDTH(name, width, effect) width,
    FW_VM_FAST_OPS(FW_VM_FAST_WIDTH)
#undef FW_VM_FAST_WIDTH
};
// clang-format on
static_assert(std::size(kFastWidth) == F_COUNT, "one width per translated operation");
// As a constant, for the handlers.
template <int32_t op> inline constexpr int32_t kWidth = kFastWidth[op];

// One translated instruction. Branch targets are stored relative to the entry itself, so
// that the hot handlers need nothing but pc to find them.
struct FastInstr {
    int32_t op;
    int32_t a, b, c;
    int32_t d = 0; // a fourth operand, for the shapes that need one
    // Where the handler of op starts, counted from the decoder's own handler, so that
    // dispatch jumps straight there: 0, an entry of all zeros, is "not decoded yet".
    int32_t handler = 0;
    int32_t unused[2] = {}; // 32 bytes: an entry's index is a shift away from its address
};

// A script function as CALL sees it: codeOfs -1 when it lies outside the code.
struct FastFunction {
    int32_t codeOfs;
    int32_t localSize;
};

struct FastNative {
    NativeCallback callback;
    NativeSignature signature;
    DirectNative direct; // null: always through callback
    MathNative math;     // with direct, of a float(float) native: what direct computes
    bool asksCall;       // with direct: ScriptInterface::calling() must tell of its call
};

} // namespace scriptvm
