// The translator: turns the original code into the entries that run() executes (see the
// machine's opening comment). An entry is decoded the first time it runs, fused with the
// instructions after it wherever a superinstruction fits them.

#include "script/CodeProgram.h"
#include "script/FastCode.h"
#include "script/ScriptMachine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace scriptvm;

namespace {
bool isBinop(int32_t op) {
    switch (op) {
#define FW_VM_IS(name, expr, zeroCheck, ...) case name:
        FW_VM_BINOPS(FW_VM_IS)
#undef FW_VM_IS
        return true;
    default:
        return false;
    }
}

bool isCompare(int32_t op) {
    switch (op) {
#define FW_VM_IS(name, expr, zeroCheck, ...) case name:
        FW_VM_COMPARES(FW_VM_IS)
#undef FW_VM_IS
        return true;
    default:
        return false;
    }
}

// Reads the original code the way fetch does: -1 outside it.
struct CodeReader {
    const int32_t* words;
    int64_t size;

    int32_t at(int64_t i) const { return i >= 0 && i < size ? words[i] : -1; }
    // The length of the instruction at i, or 0 when it is not a whole valid instruction.
    int64_t length(int64_t i) const {
        int32_t op = at(i);
        if (op < 0 || op >= OPCODE_COUNT) return 0;
        int64_t len = 1 + kOpcodeInfo[op].operands;
        return i + len <= size ? len : 0;
    }
    bool is(int64_t i, int32_t op) const { return length(i) != 0 && at(i) == op; }
    // The absolute target of the jump whose operand is at i (the jump ends at i + 1).
    int64_t target(int64_t i) const { return i + 1 + static_cast<int64_t>(at(i)); }
    bool inside(int64_t i) const { return i >= 0 && i < size; }
};

bool needsNonZero(int32_t op) {
    return op == DIV_I || op == MOD_I;
}

int32_t fusedOp(int32_t binop, BinopShape shape) {
    switch (binop) {
#define FW_VM_FUSED_CASE(name, expr, zeroCheck, ...)                                               \
    case name:                                                                                     \
        return F_C_##name + static_cast<int32_t>(shape);
        FW_VM_BINOPS(FW_VM_FUSED_CASE)
#undef FW_VM_FUSED_CASE
    default:
        return F_SLOW;
    }
}

int32_t fusedBranch(int32_t compare, BranchShape shape) {
    switch (compare) {
#define FW_VM_BRANCH_CASE(name, expr, zeroCheck, ...)                                              \
    case name:                                                                                     \
        return F_JZ_##name + static_cast<int32_t>(shape);
        FW_VM_COMPARES(FW_VM_BRANCH_CASE)
#undef FW_VM_BRANCH_CASE
    default:
        return F_SLOW;
    }
}

// Decodes the instruction at a code index, fused with the ones after it where a
// superinstruction fits them.
class Decoder {
public:
    Decoder(const CodeReader& code, const std::vector<FastFunction>& functions,
            const std::vector<FastNative>& natives)
        : code_(code), functions_(functions), natives_(natives) {}

    FastInstr at(int64_t i) const {
        Window w = window(i);
        FastInstr out{F_SLOW, 0, 0, 0};
        if (w.op[0] < 0) return out; // bad opcode or operands past the end: step() ends the run
        if (fromLocal(w, &out) || fromConstant(w, &out) || fromOther(w, &out)) return out;
        return single(w);
    }

private:
    // Up to five whole instructions from one index on; op is -1 past the last of them.
    struct Window {
        int32_t op[5];
        int64_t start[5];
    };

    Window window(int64_t i) const {
        Window w;
        w.start[0] = i;
        w.op[0] = code_.length(i) ? code_.at(i) : -1;
        for (int m = 1; m < 5; ++m) {
            w.start[m] =
                w.op[m - 1] >= 0 ? w.start[m - 1] + code_.length(w.start[m - 1]) : w.start[m - 1];
            w.op[m] = w.op[m - 1] >= 0 && code_.length(w.start[m]) ? code_.at(w.start[m]) : -1;
        }
        return w;
    }
    // The native with a direct entry that instructions m.. call, followed by a drop of
    // words: PUSH_CONST f, CALL, ADD_SP d (d < 0). -1 when they do not.
    int32_t directCall(const Window& w, int m) const {
        if (m > 2 || w.op[m] != PUSH_CONST || w.op[m + 1] != CALL || w.op[m + 2] != ADD_SP ||
            operand(w, m + 2, 0) >= 0)
            return -1;
        const int64_t native = nativeIndex(operand(w, m, 0));
        if (native < 0 || native >= static_cast<int64_t>(natives_.size()) ||
            natives_[native].direct == nullptr)
            return -1;
        return static_cast<int32_t>(native);
    }
    // Operand k of instruction m of the window.
    int32_t operand(const Window& w, int m, int k) const { return code_.at(w.start[m] + 1 + k); }
    // Where a comparison (instruction m) followed by JUMP_ZERO branches to, relative to
    // the window's start; 0 when they are not there or the target is outside the code.
    int32_t branch(const Window& w, int m) const {
        if (m > 2 || !isCompare(w.op[m]) || w.op[m + 1] != JUMP_ZERO) return 0;
        int64_t t = code_.target(w.start[m + 1] + 1);
        return code_.inside(t) ? static_cast<int32_t>(t - w.start[0]) : 0;
    }

    // R, then a constant or another local, an operation, a branch or a store.
    bool fromLocal(const Window& w, FastInstr* out) const {
        if (w.op[0] != PUSH_REL) return false;
        const int32_t r = operand(w, 0, 0);
        if (w.op[1] == PUSH_CONST || w.op[1] == PUSH_REL) {
            const bool constant = w.op[1] == PUSH_CONST;
            const int32_t second = operand(w, 1, 0);
            if (int32_t t = branch(w, 2)) {
                *out = {fusedBranch(w.op[2], constant ? kRCJZ : kRRJZ), r, second, t};
                return true;
            }
            if (isBinop(w.op[2]) && !(constant && needsNonZero(w.op[2]) && second == 0)) {
                if (constant && w.op[3] == POP_REL && w.op[4] == RET)
                    *out = {fusedOp(w.op[2], kRCPR), r, second, operand(w, 3, 0)};
                else if (w.op[3] == POP_REL)
                    *out = {fusedOp(w.op[2], constant ? kRCP : kRRP), r, second, operand(w, 3, 0)};
                else
                    *out = {fusedOp(w.op[2], constant ? kRC : kRR), r, second, 0};
                return true;
            }
        }
        if (int32_t t = branch(w, 1)) {
            *out = {fusedBranch(w.op[1], kRJZ), r, 0, t};
            return true;
        }
        if (isBinop(w.op[1])) {
            *out = w.op[2] == POP_REL ? FastInstr{fusedOp(w.op[1], kRP), r, operand(w, 2, 0), 0}
                                      : FastInstr{fusedOp(w.op[1], kR), r, 0, 0};
            return true;
        }
        if (w.op[1] == POP_REL) {
            *out = {F_R_P, r, operand(w, 1, 0), 0};
            return true;
        }
        if (w.op[1] == CALL) {
            *out = {F_R_CALL, r, 0, 0};
            return true;
        }
        if (w.op[1] == PUSH_CONST && w.op[2] == CALL) {
            const int32_t f = operand(w, 1, 0);
            if (f >= 0 && static_cast<size_t>(f) < functions_.size() &&
                functions_[f].codeOfs >= 0) {
                *out = {F_R_CALL_SCRIPT, static_cast<int32_t>(functions_[f].codeOfs - w.start[0]),
                        functions_[f].localSize, r, static_cast<int32_t>(w.start[2] + 1)};
                return true;
            }
        }
        return false;
    }

    // C, then a call of a known function, an operation, a branch or a store.
    bool fromConstant(const Window& w, FastInstr* out) const {
        if (w.op[0] != PUSH_CONST) return false;
        const int32_t c = operand(w, 0, 0);
        const int64_t i = w.start[0];
        if (w.op[1] == CALL) {
            if (c >= 0 && static_cast<size_t>(c) < functions_.size() &&
                functions_[c].codeOfs >= 0) {
                *out = {F_CALL_SCRIPT, static_cast<int32_t>(functions_[c].codeOfs - i),
                        functions_[c].localSize, static_cast<int32_t>(i + 3)};
                return true;
            }
            int64_t native = nativeIndex(c);
            if (c < 0 && native < static_cast<int64_t>(natives_.size()) &&
                natives_[native].callback != nullptr) {
                int32_t drop = w.op[2] == ADD_SP ? operand(w, 2, 0) : 0;
                if (natives_[native].direct != nullptr)
                    *out = {drop < 0 ? F_CALL_DIRECT_SP : F_CALL_DIRECT,
                            static_cast<int32_t>(native), drop, 0};
                else
                    *out = {drop < 0 ? F_CALL_NATIVE_SP : F_CALL_NATIVE,
                            static_cast<int32_t>(native), drop, 0};
                return true;
            }
        }
        if (int32_t t = branch(w, 1)) {
            *out = {fusedBranch(w.op[1], kCJZ), c, 0, t};
            return true;
        }
        if (isBinop(w.op[1]) && !(needsNonZero(w.op[1]) && c == 0)) {
            *out = w.op[2] == POP_REL ? FastInstr{fusedOp(w.op[1], kCP), c, operand(w, 2, 0), 0}
                                      : FastInstr{fusedOp(w.op[1], kC), c, 0, 0};
            return true;
        }
        if (w.op[1] == POP_REL) {
            *out = {F_C_P, c, operand(w, 1, 0), 0};
            return true;
        }
        return false;
    }

    // The pairs that start with anything else.
    bool fromOther(const Window& w, FastInstr* out) const {
        const int32_t op = w.op[0], next = w.op[1];
        if (int32_t t = branch(w, 0)) {
            *out = {fusedBranch(op, kJZ), 0, 0, t};
            return true;
        }
        if (isBinop(op) && next == POP_REL) {
            *out = {fusedOp(op, kXP), operand(w, 1, 0), 0, 0};
            return true;
        }
        if (op == ADD_SP) {
            const int32_t d = operand(w, 0, 0), nextOperand = operand(w, 1, 0);
            if (next == ADD_SP)
                *out = {F_ADD_SP2, d, nextOperand, 0};
            else if (int32_t native = directCall(w, 2); d > 0 && next == PUSH_REL && native >= 0)
                *out = {natives_[native].math != nullptr ? F_SP_R_MATH : F_SP_R_DIRECT, d,
                        nextOperand, native, operand(w, 4, 0)};
            else if (d > 0 && next == PUSH_REL)
                *out = {F_SP_R, d, nextOperand, 0};
            else if (d < 0 && next == POP_REL && w.op[2] == RET)
                *out = {F_SP_P_RET, d, nextOperand, 0};
            else if (d < 0 && next == POP_REL)
                *out = {F_SP_P, d, nextOperand, 0};
            else
                return false;
            return true;
        }
        if (op == POP_REL && next == RET) {
            *out = {F_P_RET, operand(w, 0, 0), 0, 0};
            return true;
        }
        if (op == PUSH_STR_REL && next == POP_STR_REL && operand(w, 0, 1) > 0 &&
            operand(w, 1, 1) == operand(w, 0, 1)) {
            *out = {F_STR_MOVE, operand(w, 0, 0), operand(w, 1, 0), operand(w, 0, 1)};
            return true;
        }
        return false;
    }

    // One instruction on its own.
    FastInstr single(const Window& w) const {
        const int32_t op = w.op[0];
        const int64_t i = w.start[0];
        const int operands = kOpcodeInfo[op].operands;
        const int32_t a = operands > 0 ? operand(w, 0, 0) : 0;
        const int32_t b = operands > 1 ? operand(w, 0, 1) : 0;
        switch (op) {
        case PUSH_GLOB:
        case POP_GLOB: // predefined variables go through step()
            return {a >= 0 ? op : F_SLOW, a, 0, 0};
        case PUSH_STR_GLOB:
        case POP_STR_GLOB:
            return b <= 0 ? FastInstr{F_NOP, 3, 0, 0} : FastInstr{a >= 0 ? op : F_SLOW, a, b, 0};
        case PUSH_STR_REL:
        case POP_STR_REL:
            return b <= 0 ? FastInstr{F_NOP, 3, 0, 0} : FastInstr{op, a, b, 0};
        case ADD_SP:
            return a == 0 ? FastInstr{F_NOP, 2, 0, 0} : FastInstr{op, a, 0, 0};
        case JUMP:
        case JUMP_ZERO: {
            int64_t t = code_.target(i + 1);
            return code_.inside(t) ? FastInstr{op, 0, 0, static_cast<int32_t>(t - i)}
                                   : FastInstr{F_SLOW, 0, 0, 0};
        }
        default:
            return {op, a, b, 0};
        }
    }

    const CodeReader& code_;
    const std::vector<FastFunction>& functions_;
    const std::vector<FastNative>& natives_;
};

// The loop entry for a step `in` at index i that jumps back to the condition `cond` at
// index t: the step, the jump and the condition in one. -1 when the condition is no
// comparison of a local with an int constant or another local.
int32_t loopOp(const FastInstr& in, const FastInstr& cond) {
    switch (cond.op) {
#define FW_VM_LOOP_CASE(name, expr, zeroCheck, ...)                                                \
    case F_RCJZ_##name:                                                                            \
        return cond.a == in.a ? F_LOOP_IC_##name : F_LOOP_RC_##name;                               \
    case F_RRJZ_##name:                                                                            \
        return F_LOOP_RR_##name;
        FW_VM_INT_COMPARES(FW_VM_LOOP_CASE)
#undef FW_VM_LOOP_CASE
    default:
        return -1;
    }
}

} // namespace

void ScriptMachine::translate() {
    const CodeReader code{program_->code.data(), program_->code.size()};

    fastFunctions_.resize(program_->functions.size());
    for (size_t f = 0; f < fastFunctions_.size(); ++f) {
        const FunctionEntry& entry = program_->functions[f];
        fastFunctions_[f].codeOfs = code.inside(entry.codeOfs) ? entry.codeOfs : -1;
        fastFunctions_[f].localSize = std::max(0, entry.localSize);
    }
    fastNatives_.resize(program_->predefFunctions.size());
    for (size_t k = 0; k < fastNatives_.size(); ++k) {
        FastNative& native = fastNatives_[k];
        native.callback = program_->predefFunctions[k].callback;
        scriptDescribeNative(program_, static_cast<int32_t>(k), &native.signature);
        const FunctionType* sig = program_->signature(program_->predefFunctions[k].functype);
        const bool direct = native.callback != nullptr && native.signature.valid &&
                            sig != nullptr && scriptAllowsDirect(*sig);
        native.direct = direct ? program_->predefFunctions[k].direct : nullptr;
        const bool math = native.direct != nullptr && sig->paramCount == 1 &&
                          sig->params[0] == PT_FLOAT && sig->returnType == PT_FLOAT;
        native.math = math ? program_->predefFunctions[k].math : nullptr;
        native.asksCall = program_->predefFunctions[k].asksCall;
    }

    // Entries past the end catch a fall-through off the last instruction. Zeroed memory
    // costs nothing until it is touched, so a large script whose run visits little of its
    // code is only decoded where it runs.
    fastSize_ = code.size + 3;
    fast_.reset(static_cast<FastInstr*>(std::calloc(fastSize_, sizeof(FastInstr))));
#if !FW_VM_COMPUTED_GOTO
    // The switch has no handler to run for an entry not yet decoded: decode every one.
    if (fast_)
        for (int64_t i = 0; i < fastSize_; ++i)
            decode(i, nullptr);
#endif
}

// Decodes entry `index`. A counted loop's step followed by its jump back becomes one entry
// that also tests the condition the jump lands on; that condition's entry is decoded
// with it, since the loop entry reads its operands. handlers: the handler of each op (in
// the computed-goto build), else null.
void ScriptMachine::decode(int64_t index, const int32_t* handlers) {
    const CodeReader code{program_->code.data(), program_->code.size()};
    const Decoder decoder(code, fastFunctions_, fastNatives_);
    auto handlerOf = [handlers](int32_t op) { return handlers != nullptr ? handlers[op] : 1; };
    FastInstr in = decoder.at(index);
    if ((in.op == F_RCP_ADD_I || in.op == F_RCP_SUB_I) && in.a == in.c &&
        code.is(index + 7, JUMP)) {
        const int64_t t = code.target(index + 8);
        if (code.inside(t)) {
            FastInstr& cond = fast_[t];
            if (cond.handler == 0) {
                // A condition is never a loop step itself: its plain entry is its own.
                const FastInstr plain = decoder.at(t);
                if (loopOp(in, plain) >= 0) {
                    cond = plain;
                    cond.handler = handlerOf(plain.op);
                }
            }
            if (const int32_t loop = cond.handler != 0 ? loopOp(in, cond) : -1; loop >= 0) {
                // Subtracting c is adding its wrapped negation.
                const int32_t step = in.op == F_RCP_SUB_I ? wrap(0u - uw(in.b)) : in.b;
                in = FastInstr{loop, in.a, step, static_cast<int32_t>(t - index)};
            }
        }
    }
    in.handler = handlerOf(in.op);
    fast_[index] = in;
}
