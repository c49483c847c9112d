// The machine has two interpreters over one state (ip, bp, value stack):
//
// - step() is the reference: it fetches and executes one instruction of the original
//   code, exactly as the bytecode defines it, with every check in place.
// - run() translates the code (ScriptTranslator.cpp) and executes the translation. There
//   is an entry for EVERY code index, not only where a straight walk would find an
//   instruction, decoded the first time it runs, so any ip a jump, call or return can
//   produce (the middle of an operand included) has its own entry, and translated ip ==
//   original ip. Because of that, an entry may also fuse the instructions that follow it
//   into one superinstruction (script/FastCode.h lists them): a jump into the middle of
//   the fused run simply lands on that position's own entry.
//
// Translated handlers only cover the common case. Whenever anything is unusual (the
// stack must grow, a pop would find it empty, a frame operand is out of range, the run
// is about to end), the handler hands over to step() for one instruction and then
// resumes at whatever ip that left. So the translation never has to reproduce a rare
// behaviour: step() is the only place that defines it.

#include "script/ScriptMachine.h"

#include "script/CodeProgram.h"
#include "script/FastCode.h"
#include "script/GlobalStack.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Set to 1 to print every instruction with the top of the stack as it executes; run()
// then goes through step() so that every instruction shows.
#ifndef FW_TRACE_EXECUTION
#define FW_TRACE_EXECUTION 0
#endif

#if defined(__GNUC__)
#define FW_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define FW_UNLIKELY(x) (x)
#endif

using namespace scriptvm;

namespace {

inline float asFloat(int32_t w) {
    return std::bit_cast<float>(w);
}
inline int32_t asWord(float f) {
    return std::bit_cast<int32_t>(f);
}

// Which NaN operand's payload a float result carries is left open by IEEE, and the
// compiler may swap the operands of + and * wherever it inlines them, so the handlers
// could disagree. The result is therefore fixed: the first NaN operand (a, below the
// top), made quiet. SSE gives exactly that when a is the instruction's first operand, so
// on x86-64 each operation is written out with its operands in that order; elsewhere the
// result is checked (FW_VM_PORTABLE_FLOATS builds that form anywhere, to test it).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(FW_VM_PORTABLE_FLOATS)
#define FW_VM_FLOAT_OP(name, insn, op)                                                             \
    inline int32_t name(int32_t a, int32_t b) {                                                    \
        float x = asFloat(a);                                                                      \
        const float y = asFloat(b);                                                                \
        asm(insn " %1, %0" : "+x"(x) : "x"(y));                                                    \
        return asWord(x);                                                                          \
    }
#else
inline bool isNaNWord(int32_t w) {
    return (uw(w) & 0x7fffffffu) > 0x7f800000u;
}
inline int32_t floatResult(float r, int32_t a, int32_t b) {
    if (FW_UNLIKELY(r != r)) {
        if (isNaNWord(a)) return wrap(uw(a) | 0x00400000u);
        if (isNaNWord(b)) return wrap(uw(b) | 0x00400000u);
    }
    return asWord(r);
}
#define FW_VM_FLOAT_OP(name, insn, op)                                                             \
    inline int32_t name(int32_t a, int32_t b) {                                                    \
        return floatResult(asFloat(a) op asFloat(b), a, b);                                        \
    }
#endif
FW_VM_FLOAT_OP(mulF, "mulss", *)
FW_VM_FLOAT_OP(divF, "divss", /)
FW_VM_FLOAT_OP(addF, "addss", +)
FW_VM_FLOAT_OP(subF, "subss", -)
#undef FW_VM_FLOAT_OP

// The divisor is never 0 here. The smallest int divided by -1 wraps to itself and
// leaves no remainder, instead of trapping.
inline int32_t divI(int32_t a, int32_t b) {
    return b == -1 ? wrap(0u - uw(a)) : a / b;
}
inline int32_t modI(int32_t a, int32_t b) {
    return b == -1 ? 0 : a % b;
}

// Result slots, frames and structures are mostly a few words: not worth a call into the
// C library. The empty asm keeps the compiler from turning the loops back into one.
#if defined(__GNUC__)
#define FW_KEEP_LOOP() asm volatile("")
#else
#define FW_KEEP_LOOP() ((void)0)
#endif

constexpr int64_t kShortRun = 8;

inline void zeroWords(int32_t* words, int64_t count) {
    if (count <= 2) { // a result slot, or no locals at all
        if (count > 0) words[0] = 0;
        if (count > 1) words[1] = 0;
        return;
    }
    if (count > kShortRun) {
        std::memset(words, 0, sizeof(int32_t) * count);
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        words[i] = 0;
        FW_KEEP_LOOP();
    }
}

// The two ranges may overlap.
inline void moveWords(int32_t* to, const int32_t* from, int64_t count) {
    if (count > kShortRun) {
        std::memmove(to, from, sizeof(int32_t) * count);
    } else if (to <= from) {
        for (int64_t i = 0; i < count; ++i) {
            to[i] = from[i];
            FW_KEEP_LOOP();
        }
    } else {
        for (int64_t i = count; i-- > 0;) {
            to[i] = from[i];
            FW_KEEP_LOOP();
        }
    }
}

#define FW_VM_EVAL(name, expr, zeroCheck, ...)                                                     \
    inline int32_t eval_##name(int32_t a, int32_t b) {                                             \
        return static_cast<int32_t>(expr);                                                         \
    }
FW_VM_BINOPS(FW_VM_EVAL)
#undef FW_VM_EVAL

} // namespace

ScriptMachine::ScriptMachine(CodeProgram* program, GlobalStack* globals)
    : program_(program), globals_(globals) {}

ScriptMachine::~ScriptMachine() {
    if (stack_.words != nullptr) std::free(stack_.words - 1);
}

void ScriptMachine::setStackCap(int32_t words) {
    stackCap_ = std::clamp<int32_t>(words, 64, kMaxStackWords);
}

const char* scriptStopName(ScriptStop stop) {
    switch (stop) {
    case STOP_DIVISION_BY_ZERO:
        return "division by zero";
    case STOP_REMAINDER_BY_ZERO:
        return "remainder by zero";
    case STOP_STACK_OVERFLOW:
        return "stack overflow";
    case STOP_BAD_CALL:
        return "bad call";
    case STOP_BAD_OPCODE:
        return "bad opcode";
    case STOP_BAD_OPERAND:
        return "bad operand";
    case STOP_INTERRUPTED:
        return "interrupted";
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Entry points

bool ScriptMachine::runFunction(const char* name) {
    const std::vector<FunctionEntry>& functions = program_->functions;
    for (size_t i = 0; i < functions.size(); ++i) {
        if (functions[i].name == name) {
            run(static_cast<int32_t>(i));
            return true;
        }
    }
    return false;
}

bool ScriptMachine::run(int32_t function) {
    stop_ = STOP_NONE;
    stopIp_ = -1;
    stopBp_ = 0;
    if (!startCall(function, 0, nullptr)) {
        // A function that cannot even start (its locals pass the stack's cap) stops where
        // its code begins, with no caller above it.
        if (stop_ != STOP_NONE) stopIp_ = program_->functions[function].codeOfs;
        return false;
    }
    // Natives called with their arguments in place learn of their call from here.
    iface_.attach(program_, globals_, &stack_, -1);
    const ScriptInterface* outer = ScriptInterface::calling();
    ScriptInterface::setCalling(&iface_);
#if FW_TRACE_EXECUTION
    while (step()) {
    }
#else
    execute();
#endif
    ScriptInterface::setCalling(outer);
    return true;
}

bool ScriptMachine::startCall(int32_t function, int32_t argc, const int32_t* argv) {
    if (function < 0 || static_cast<size_t>(function) >= program_->functions.size()) return false;
    const FunctionType* sig = program_->signature(program_->functions[function].functype);
    if (sig == nullptr || sig->paramCount < 0 || sig->paramCount > FunctionType::kMaxParams)
        return false;
    int64_t resultWords = std::max(0, program_->typeSize(sig->returnType));
    int64_t paramWords = 0;
    for (int32_t i = 0; i < sig->paramCount; ++i)
        paramWords += std::max(0, program_->typeSize(sig->params[i]));

    bp_ = 0;
    ip_ = -1;
    if (!reserve(resultWords + paramWords)) return false;
    if (resultWords + paramWords > 0) {
        int32_t* area = stack_.words + stack_.size;
        std::memset(area, 0, sizeof(int32_t) * (resultWords + paramWords));
        if (argv != nullptr && argc > 0)
            std::memcpy(area + resultWords, argv,
                        sizeof(int32_t) * std::min<int64_t>(argc, paramWords));
        stack_.size += static_cast<int32_t>(resultWords + paramWords);
    }
    return call(function);
}

// ---------------------------------------------------------------------------------------
// The simple path: one original instruction per step

int32_t ScriptMachine::fetch() {
    const CodeBlock& code = program_->code;
    int32_t word =
        static_cast<uint32_t>(ip_) < static_cast<uint32_t>(code.size()) ? code.data()[ip_] : -1;
    ip_ = wrap(uw(ip_) + 1);
    return word;
}

// Makes room for `extra` more words; false when that would pass the cap or the memory
// cannot be had. Capacity doubles, so pushing stays amortised constant.
bool ScriptMachine::reserve(int64_t extra) {
    int64_t need = static_cast<int64_t>(stack_.size) + extra;
    if (need > stackCap_) return halt(STOP_STACK_OVERFLOW);
    if (need <= stack_.capacity) return true;
    int64_t capacity = std::max<int64_t>(stack_.capacity, 256);
    while (capacity < need)
        capacity *= 2;
    capacity = std::min<int64_t>(capacity, stackCap_);
    // One word more in front, always 0: the fast path reads the word below the top even
    // when the stack is empty.
    int32_t* base = stack_.words != nullptr ? stack_.words - 1 : nullptr;
    base = static_cast<int32_t*>(std::realloc(base, sizeof(int32_t) * (capacity + 1)));
    if (base == nullptr) return halt(STOP_STACK_OVERFLOW);
    base[0] = 0;
    stack_.words = base + 1;
    stack_.capacity = static_cast<int32_t>(capacity);
    return true;
}

bool ScriptMachine::resize(int64_t size) {
    if (size <= stack_.size) {
        stack_.size = static_cast<int32_t>(std::max<int64_t>(size, 0));
        return true;
    }
    if (!reserve(size - stack_.size)) return false;
    std::memset(stack_.words + stack_.size, 0, sizeof(int32_t) * (size - stack_.size));
    stack_.size = static_cast<int32_t>(size);
    return true;
}

bool ScriptMachine::call(int32_t function) {
    if (function < 0) return callNative(nativeIndex(function));
    if (!reserve(2)) return false;
    stack_.words[stack_.size++] = ip_;
    stack_.words[stack_.size++] = bp_;
    bp_ = stack_.size;
    if (static_cast<size_t>(function) >= program_->functions.size()) return halt(STOP_BAD_CALL);
    const FunctionEntry& entry = program_->functions[function];
    if (!resize(static_cast<int64_t>(stack_.size) + std::max(0, entry.localSize))) return false;
    ip_ = entry.codeOfs;
    return true;
}

bool ScriptMachine::callNative(int32_t native) {
    if (static_cast<size_t>(native) >= program_->predefFunctions.size()) return halt(STOP_BAD_CALL);
    NativeCallback callback = program_->predefFunctions[native].callback;
    if (callback == nullptr) return halt(STOP_BAD_CALL);
    iface_.attach(program_, globals_, &stack_, native);
    iface_.setCallSite(ip_ - 1); // ip stands after the CALL
    iface_.setFrameBase(bp_);
    const ScriptInterface* outer = ScriptInterface::calling();
    ScriptInterface::setCalling(&iface_);
    callback(&iface_);
    ScriptInterface::setCalling(outer);
    return true;
}

// Word `word` of global g: a GlobalStack word for g >= 0, else a word of predefined
// variable predefIndex(g). -1 for anything that is not there.
int32_t ScriptMachine::readGlobal(int32_t g, int64_t word) const {
    if (g >= 0) {
        int64_t at = static_cast<int64_t>(g) + word;
        return globals_ != nullptr && at <= INT32_MAX ? globals_->get(static_cast<int32_t>(at))
                                                      : -1;
    }
    int64_t k = predefIndex(g);
    if (k >= static_cast<int64_t>(program_->predefVariables.size())) return -1;
    const PredefVariable& var = program_->predefVariables[k];
    if (var.storage == nullptr || word >= program_->typeSize(var.type)) return -1;
    return var.storage[word];
}

void ScriptMachine::writeGlobal(int32_t g, int64_t word, int32_t value) {
    if (g >= 0) {
        int64_t at = static_cast<int64_t>(g) + word;
        if (globals_ != nullptr && at <= INT32_MAX) globals_->set(static_cast<int32_t>(at), value);
        return;
    }
    int64_t k = predefIndex(g);
    if (k >= static_cast<int64_t>(program_->predefVariables.size())) return;
    const PredefVariable& var = program_->predefVariables[k];
    if (var.storage != nullptr && word < program_->typeSize(var.type)) var.storage[word] = value;
}

bool ScriptMachine::step() {
#if FW_TRACE_EXECUTION
    {
        int32_t at = ip_;
        int32_t op = program_->code.word(at);
        std::printf("%08x %-14s", uw(at),
                    op >= 0 && op < OPCODE_COUNT ? kOpcodeInfo[op].name : "<bad>");
        for (int i = 0; op >= 0 && op < OPCODE_COUNT && i < kOpcodeInfo[op].operands; ++i)
            std::printf(" %d", program_->code.word(at + 1 + i));
        std::printf("\t| bp %d |", bp_);
        for (int32_t i = std::max(0, stack_.size - 8); i < stack_.size; ++i)
            std::printf(" %d", stack_.words[i]);
        std::printf("\n");
    }
#endif
    stopIp_ = ip_;
    stopBp_ = bp_;
    int32_t* words;
    int32_t op = fetch();
    switch (op) {
    case PUSH_CONST: {
        int32_t v = fetch();
        if (!reserve(1)) return false;
        stack_.words[stack_.size++] = v;
        return true;
    }
    case PUSH_REL: {
        int64_t at = static_cast<int64_t>(bp_) - 1 + fetch();
        if (at < 0 || at >= stack_.size) return halt(STOP_BAD_OPERAND);
        if (!reserve(1)) return false;
        stack_.words[stack_.size] = stack_.words[at];
        ++stack_.size;
        return true;
    }
    case PUSH_STR_REL: {
        int64_t at = static_cast<int64_t>(bp_) - 1 + fetch();
        int32_t count = fetch();
        if (count <= 0) return true;
        if (at < 0 || at + count > stack_.size) return halt(STOP_BAD_OPERAND);
        if (!reserve(count)) return false;
        words = stack_.words;
        std::memcpy(words + stack_.size, words + at, sizeof(int32_t) * count);
        stack_.size += count;
        return true;
    }
    case PUSH_GLOB: {
        int32_t g = fetch();
        if (!reserve(1)) return false;
        stack_.words[stack_.size++] = readGlobal(g, 0);
        return true;
    }
    case PUSH_STR_GLOB: {
        int32_t g = fetch();
        int32_t count = fetch();
        if (count <= 0) return true;
        if (!reserve(count)) return false;
        for (int32_t i = 0; i < count; ++i)
            stack_.words[stack_.size++] = readGlobal(g, i);
        return true;
    }
    case POP_REL: {
        // The destination must still be on the stack once the word is popped.
        int64_t at = static_cast<int64_t>(bp_) - 1 + fetch();
        if (at < 0 || at >= static_cast<int64_t>(stack_.size) - 1) return halt(STOP_BAD_OPERAND);
        stack_.words[at] = stack_.words[--stack_.size];
        return true;
    }
    case POP_STR_REL: {
        int64_t at = static_cast<int64_t>(bp_) - 1 + fetch();
        int32_t count = fetch();
        if (count <= 0) return true;
        int64_t rest = static_cast<int64_t>(stack_.size) - count;
        if (rest < 0 || at < 0 || at + count > rest) return halt(STOP_BAD_OPERAND);
        words = stack_.words;
        std::memcpy(words + at, words + rest, sizeof(int32_t) * count);
        stack_.size = static_cast<int32_t>(rest);
        return true;
    }
    case POP_GLOB: {
        int32_t g = fetch();
        writeGlobal(g, 0, pop());
        return true;
    }
    case POP_STR_GLOB: {
        // Word i of the destination receives stack word size - count + i, or 0 where the
        // pops ran past the bottom of the stack. Only words that exist are visited, so a
        // huge count costs nothing.
        int32_t g = fetch();
        int32_t count = fetch();
        if (count <= 0) return true;
        int64_t rest = static_cast<int64_t>(stack_.size) - count;
        int64_t limit = count;
        if (g >= 0) {
            limit = std::min<int64_t>(
                limit, globals_ != nullptr ? static_cast<int64_t>(globals_->count()) - g : 0);
        } else {
            int64_t k = predefIndex(g);
            limit = k < static_cast<int64_t>(program_->predefVariables.size())
                        ? std::min<int64_t>(limit,
                                            program_->typeSize(program_->predefVariables[k].type))
                        : 0;
        }
        for (int64_t i = 0; i < limit; ++i)
            writeGlobal(g, i, rest + i >= 0 ? stack_.words[rest + i] : 0);
        stack_.size = static_cast<int32_t>(std::max<int64_t>(rest, 0));
        return true;
    }
    case ADD_SP: {
        int32_t d = fetch();
        return resize(static_cast<int64_t>(stack_.size) + d);
    }
    case JUMP: {
        if (scriptPollFlag.load(std::memory_order_relaxed)) {
            ip_ = stopIp_;
            if (interrupted()) return false;
            fetch();
        }
        int32_t d = fetch();
        ip_ = wrap(uw(ip_) + uw(d));
        return true;
    }
    case JUMP_ZERO: {
        int32_t d = fetch();
        if (pop() == 0) ip_ = wrap(uw(ip_) + uw(d));
        return true;
    }
    case CALL:
        if (scriptPollFlag.load(std::memory_order_relaxed)) {
            ip_ = stopIp_;
            if (interrupted()) return false;
            fetch();
        }
        return call(pop());
    case RET:
        if (!resize(bp_)) return false;
        bp_ = pop();
        ip_ = pop();
        return ip_ != -1 || halt(STOP_RETURNED);
    case EXIT:
        return halt(STOP_EXIT);
    case NOT_B: {
        int32_t v = pop();
        if (!reserve(1)) return false;
        stack_.words[stack_.size++] = v == 0;
        return true;
    }
    case NEG_I: {
        int32_t v = pop();
        if (!reserve(1)) return false;
        stack_.words[stack_.size++] = wrap(0u - uw(v));
        return true;
    }
    case NOT_I: {
        int32_t v = pop();
        if (!reserve(1)) return false;
        stack_.words[stack_.size++] = ~v;
        return true;
    }
    case NEG_F: {
        int32_t v = pop();
        if (!reserve(1)) return false;
        stack_.words[stack_.size++] = wrap(uw(v) ^ 0x80000000u);
        return true;
    }
#define FW_VM_STEP_BINOP(name, expr, zeroCheck, ...)                                               \
    case name: {                                                                                   \
        if (zeroCheck && (stack_.size == 0 || stack_.words[stack_.size - 1] == 0))                 \
            return halt(name == MOD_I ? STOP_REMAINDER_BY_ZERO : STOP_DIVISION_BY_ZERO);           \
        int32_t b = pop();                                                                         \
        int32_t a = pop();                                                                         \
        if (!reserve(1)) return false;                                                             \
        stack_.words[stack_.size++] = eval_##name(a, b);                                           \
        return true;                                                                               \
    }
        FW_VM_BINOPS(FW_VM_STEP_BINOP)
#undef FW_VM_STEP_BINOP
    default:
        // Outside 0..42, including the -1 read past the end of the code.
        return halt(STOP_BAD_OPCODE);
    }
}

std::atomic<bool> scriptPollFlag{false};

bool ScriptMachine::interrupted() {
    const bool stop = poll_ && poll_(pollUser_);
    // Cleared only now: a poll that takes long must not be asked again at once, or the
    // run would make no progress between polls.
    scriptPollFlag.store(false, std::memory_order_relaxed);
    if (!stop) return false;
    stopIp_ = ip_;
    stopBp_ = bp_;
    stop_ = STOP_INTERRUPTED;
    return true;
}

std::vector<int32_t> ScriptMachine::callSites(int limit) const {
    std::vector<int32_t> sites(static_cast<size_t>(std::max(limit, 0)));
    sites.resize(static_cast<size_t>(scriptFrameCallSites(stack_, stopBp_, sites.data(), limit)));
    return sites;
}

bool ScriptMachine::slowSteps(int count) {
    for (int i = 0; i < count; ++i)
        if (!step()) return false;
    // Somewhere the translation has no entry for: the next step ends the run.
    if (static_cast<uint32_t>(ip_) >= static_cast<uint32_t>(fastSize_ - 3)) {
        while (step()) {
        }
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The fast path

// The machine state lives in locals while translated code runs: pc (the translated ip),
// stk and n (the stack and its size), tos (the top word), cap (room without growing), fp
// (bp - 1, so frame operand r is stk[fp + r]), and the globals' words. SAVE writes them
// back to the machine, LOAD reads them again.
#define SAVE()                                                                                     \
    (ip_ = static_cast<int32_t>(pc - code), stack_.size = static_cast<int32_t>(n),                 \
     bp_ = static_cast<int32_t>(fp + 1))
#define LOAD()                                                                                     \
    (pc = code + ip_, stk = stack_.words, n = stack_.size,                                         \
     cap = std::min(stack_.capacity, stackCap_), fp = static_cast<int64_t>(bp_) - 1,               \
     gw = globals_ != nullptr ? globals_->words() : nullptr,                                       \
     gcount = globals_ != nullptr ? static_cast<uint32_t>(globals_->count()) : 0u,                 \
     tos = stk != nullptr ? stk[n - 1] : 0)
// Hands the instruction at pc to step(), then carries on where that left ip.
#define SLOW()                                                                                     \
    do {                                                                                           \
        SAVE();                                                                                    \
        if (!slowSteps(1)) return;                                                                 \
        LOAD();                                                                                    \
        DISPATCH();                                                                                \
    } while (0)
// The same for the instruction `words` code words into a superinstruction, once the
// ones before it have been done.
#define SLOW_AT(words)                                                                             \
    do {                                                                                           \
        pc += (words);                                                                             \
        SLOW();                                                                                    \
    } while (0)
// At the start of a backward jump or a call, before anything has changed: when the flag
// is up, the host's poll runs with the state saved (at poll_here), and may end the run
// right here; otherwise the instruction is dispatched again.
#define POLL()                                                                                     \
    do {                                                                                           \
        if (FW_UNLIKELY(scriptPollFlag.load(std::memory_order_relaxed))) goto poll_here;           \
    } while (0)
// The top word is also kept in tos, written through: memory always holds the truth, tos
// saves reading back what the last instruction has just stored.
#define PUSH_TOP(v) (tos = (v), stk[n] = tos, ++n)
#define SET_TOP(v) (tos = (v), stk[n - 1] = tos)
#define RELOAD_TOP() (tos = stk[n - 1])
// After storing v at frame index i without changing the size.
#define STORED(i, v) (tos = (i) == n - 1 ? (v) : tos)
// True when frame index i is a word of the stack's first `limit` words (limit >= 0).
#define INSIDE(i, limit) (static_cast<uint64_t>(i) < static_cast<uint64_t>(limit))

// Makes the frame of a script function: the return address at stack index `at`, the
// caller's frame base above it, then the callee's locals, all 0.
#define ENTER_FRAME(at, back, locals)                                                              \
    do {                                                                                           \
        const int64_t frameAt = (at), frameLocals = (locals);                                      \
        stk[frameAt] = (back);                                                                     \
        tos = static_cast<int32_t>(fp + 1);                                                        \
        stk[frameAt + 1] = tos;                                                                    \
        fp = frameAt + 1;                                                                          \
        n = frameAt + 2;                                                                           \
        zeroWords(stk + n, frameLocals);                                                           \
        n += frameLocals;                                                                          \
        if (frameLocals > 0) tos = 0;                                                              \
    } while (0)
// Calls the function value f, whose word (if it was pushed) is at stack index `at`: a
// script function gets its frame there; a native sees the stack below it. back is the
// return address; the CALL is `site` words into this entry, which is `length` long.
#define CALL_VALUE(f, at, back, site, length)                                                      \
    do {                                                                                           \
        const int32_t callee = (f);                                                                \
        if (callee >= 0) {                                                                         \
            POLL();                                                                                \
            if (FW_UNLIKELY(static_cast<uint32_t>(callee) >= functionCount ||                      \
                            functions[callee].codeOfs < 0))                                        \
                SLOW();                                                                            \
            const FastFunction& fn = functions[callee];                                            \
            if (FW_UNLIKELY((at) + 2 + fn.localSize > cap)) SLOW();                                \
            ENTER_FRAME(at, back, fn.localSize);                                                   \
            pc = code + fn.codeOfs;                                                                \
            DISPATCH();                                                                            \
        }                                                                                          \
        const uint32_t k = static_cast<uint32_t>(::nativeIndex(callee));                           \
        if (FW_UNLIKELY(k >= nativeCount || natives[k].callback == nullptr)) SLOW();               \
        n = (at);                                                                                  \
        nativeIndex = k;                                                                           \
        nativeDrop = 0;                                                                            \
        nativeSite = static_cast<int32_t>(pc - code) + (site);                                     \
        pc += (length);                                                                            \
        goto native_call;                                                                          \
    } while (0)
// Returns to the caller, with everything unusual (a broken frame, a return address
// outside the code, -1 included) left to step() at the RET `words` into this entry.
#define RETURN(words)                                                                              \
    do {                                                                                           \
        const int64_t base = fp + 1;                                                               \
        if (FW_UNLIKELY(base < 2 || base > n)) SLOW_AT(words);                                     \
        const int32_t back = stk[base - 2];                                                        \
        if (FW_UNLIKELY(static_cast<uint32_t>(back) >= static_cast<uint32_t>(codeSize)))           \
            SLOW_AT(words);                                                                        \
        fp = static_cast<int64_t>(stk[base - 1]) - 1;                                              \
        n = base - 2;                                                                              \
        RELOAD_TOP();                                                                              \
        pc = code + back;                                                                          \
        DISPATCH();                                                                                \
    } while (0)

#if FW_VM_COMPUTED_GOTO
#define CASE(name) L_##name:
#define DISPATCH() goto*(static_cast<const char*>(&&L_F_DECODE) + pc->handler)
#else
#define CASE(name) case name:
#define DISPATCH() goto dispatch
#endif

void ScriptMachine::execute() {
    translate();
    const int32_t codeSize = program_->code.size();
    if (!fast_ || static_cast<uint32_t>(ip_) >= static_cast<uint32_t>(codeSize)) {
        while (step()) {
        }
        return;
    }

#if FW_VM_COMPUTED_GOTO
    // clang-format off
    // Each handler as a distance from the decoder's, which is 0.
#define L(name)                                                                                    \
    static_cast<int32_t>(static_cast<const char*>(&&L_##name) -                                     \
                         static_cast<const char*>(&&L_F_DECODE))
    static const int32_t kHandlers[] = {
#define FW_VM_LABEL(name, operands) L(name),
        FW_OPCODES(FW_VM_LABEL)
#undef FW_VM_LABEL
#define FW_VM_LABEL(name, width, effect) L(name),
        FW_VM_FAST_OPS(FW_VM_LABEL)
#undef FW_VM_LABEL
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == F_COUNT, "one handler per operation");
#undef L
    // clang-format on
#endif

    const FastInstr* const code = fast_.get();
    const FastFunction* const functions = fastFunctions_.data();
    const uint32_t functionCount = static_cast<uint32_t>(fastFunctions_.size());
    const FastNative* const natives = fastNatives_.data();
    const uint32_t nativeCount = static_cast<uint32_t>(fastNatives_.size());
    const FastInstr* pc;
    int32_t* stk;
    int64_t n, cap, fp;
    int32_t* gw;
    uint32_t gcount;
    int32_t tos; // always stk[n - 1]; the word below an empty stack is 0
    uint32_t nativeIndex;
    int32_t nativeDrop; // words to drop after the native returns
    int32_t nativeSite; // the code index of its CALL
    LOAD();

#if FW_VM_COMPUTED_GOTO
    DISPATCH();
#else
dispatch:
    switch (pc->op) {
#endif

    // --- the original instructions ---

    CASE(PUSH_CONST) {
        if (FW_UNLIKELY(n >= cap)) SLOW();
        PUSH_TOP(pc->a);
        pc += kWidth<PUSH_CONST>;
        DISPATCH();
    }
    CASE(PUSH_REL) {
        int64_t at = fp + pc->a;
        if (FW_UNLIKELY(!INSIDE(at, n) || n >= cap)) SLOW();
        PUSH_TOP(stk[at]);
        pc += kWidth<PUSH_REL>;
        DISPATCH();
    }
    CASE(PUSH_STR_REL) { // count > 0
        int64_t at = fp + pc->a, count = pc->b;
        if (FW_UNLIKELY(at < 0 || at + count > n || n + count > cap)) SLOW();
        moveWords(stk + n, stk + at, count);
        n += count;
        RELOAD_TOP();
        pc += kWidth<PUSH_STR_REL>;
        DISPATCH();
    }
    CASE(PUSH_GLOB) { // g >= 0
        if (FW_UNLIKELY(n >= cap)) SLOW();
        PUSH_TOP(static_cast<uint32_t>(pc->a) < gcount ? gw[pc->a] : -1);
        pc += kWidth<PUSH_GLOB>;
        DISPATCH();
    }
    CASE(PUSH_STR_GLOB) { // g >= 0, count > 0
        int64_t g = pc->a, count = pc->b;
        if (FW_UNLIKELY(n + count > cap)) SLOW();
        for (int64_t i = 0; i < count; ++i)
            stk[n + i] = g + i < gcount ? gw[g + i] : -1;
        n += count;
        RELOAD_TOP();
        pc += kWidth<PUSH_STR_GLOB>;
        DISPATCH();
    }
    CASE(POP_REL) {
        int64_t at = fp + pc->a;
        if (FW_UNLIKELY(n < 1 || !INSIDE(at, n - 1))) SLOW();
        stk[at] = tos;
        --n;
        RELOAD_TOP();
        pc += kWidth<POP_REL>;
        DISPATCH();
    }
    CASE(POP_STR_REL) { // count > 0
        int64_t at = fp + pc->a, count = pc->b, rest = n - count;
        if (FW_UNLIKELY(rest < 0 || at < 0 || at + count > rest)) SLOW();
        moveWords(stk + at, stk + rest, count);
        n = rest;
        RELOAD_TOP();
        pc += kWidth<POP_STR_REL>;
        DISPATCH();
    }
    CASE(POP_GLOB) { // g >= 0
        if (FW_UNLIKELY(n < 1)) SLOW();
        if (static_cast<uint32_t>(pc->a) < gcount) gw[pc->a] = tos;
        --n;
        RELOAD_TOP();
        pc += kWidth<POP_GLOB>;
        DISPATCH();
    }
    CASE(POP_STR_GLOB) { // g >= 0, count > 0
        int64_t g = pc->a, count = pc->b, rest = n - count;
        if (FW_UNLIKELY(rest < 0)) SLOW();
        for (int64_t i = 0; i < count; ++i)
            if (g + i < gcount) gw[g + i] = stk[rest + i];
        n = rest;
        RELOAD_TOP();
        pc += kWidth<POP_STR_GLOB>;
        DISPATCH();
    }
    CASE(ADD_SP) { // d != 0
        int64_t d = pc->a;
        if (d > 0) {
            if (FW_UNLIKELY(n + d > cap)) SLOW();
            zeroWords(stk + n, d);
            n += d;
            tos = 0;
        } else {
            n = std::max<int64_t>(n + d, 0);
            RELOAD_TOP();
        }
        pc += kWidth<ADD_SP>;
        DISPATCH();
    }
    CASE(JUMP) {
        POLL();
        pc += pc->c;
        DISPATCH();
    }
    CASE(JUMP_ZERO) {
        if (FW_UNLIKELY(n < 1)) SLOW();
        int32_t v = tos;
        --n;
        RELOAD_TOP();
        pc += v == 0 ? pc->c : 2;
        DISPATCH();
    }
    CASE(CALL) { // the function value replaces itself by the return address
        if (FW_UNLIKELY(n < 1)) SLOW();
        CALL_VALUE(tos, n - 1, static_cast<int32_t>(pc - code) + kWidth<CALL>, 0, kWidth<CALL>);
    }
    CASE(RET) {
        RETURN(kWidth<RET> - 1);
    }
    CASE(EXIT) {
        SLOW();
    }
    CASE(NOT_B) {
        if (FW_UNLIKELY(n < 1)) SLOW();
        SET_TOP(tos == 0);
        pc += kWidth<NOT_B>;
        DISPATCH();
    }
    CASE(NEG_I) {
        if (FW_UNLIKELY(n < 1)) SLOW();
        SET_TOP(wrap(0u - uw(tos)));
        pc += kWidth<NEG_I>;
        DISPATCH();
    }
    CASE(NOT_I) {
        if (FW_UNLIKELY(n < 1)) SLOW();
        SET_TOP(~tos);
        pc += kWidth<NOT_I>;
        DISPATCH();
    }
    CASE(NEG_F) {
        if (FW_UNLIKELY(n < 1)) SLOW();
        SET_TOP(wrap(uw(tos) ^ 0x80000000u));
        pc += kWidth<NEG_F>;
        DISPATCH();
    }
#define FW_VM_FAST_BINOP(name, expr, zeroCheck, ...)                                               \
    CASE(name) {                                                                                   \
        if (FW_UNLIKELY(n < 2 || (zeroCheck && tos == 0))) SLOW();                                 \
        --n;                                                                                       \
        SET_TOP(eval_##name(stk[n - 1], tos));                                                     \
        pc += kWidth<name>;                                                                        \
        DISPATCH();                                                                                \
    }
    FW_VM_BINOPS(FW_VM_FAST_BINOP)
#undef FW_VM_FAST_BINOP

    // --- fallback and no-op ---

#if FW_VM_COMPUTED_GOTO
    // An entry run for the first time: decoded now, then run.
    CASE(F_DECODE) {
        decode(pc - code, kHandlers);
        DISPATCH();
    }
#endif

    CASE(F_SLOW) {
        SLOW();
    }
    CASE(F_NOP) {
        pc += pc->a;
        DISPATCH();
    }

    // --- superinstructions ---

    CASE(F_CALL_SCRIPT) { // PUSH_CONST f, CALL: a = the code, b = locals, c = return address
        POLL();
        if (FW_UNLIKELY(n + 2 + pc->b > cap)) SLOW();
        ENTER_FRAME(n, pc->c, pc->b);
        pc += pc->a;
        DISPATCH();
    }
    CASE(F_CALL_NATIVE) { // PUSH_CONST f, CALL
        if (FW_UNLIKELY(n >= cap)) SLOW();
        nativeIndex = static_cast<uint32_t>(pc->a);
        nativeDrop = 0;
        nativeSite = static_cast<int32_t>(pc - code) + 2;
        pc += kWidth<F_CALL_NATIVE>;
        goto native_call;
    }
    CASE(F_CALL_NATIVE_SP) { // PUSH_CONST f, CALL, ADD_SP d
        if (FW_UNLIKELY(n >= cap)) SLOW();
        nativeIndex = static_cast<uint32_t>(pc->a);
        nativeDrop = pc->b;
        nativeSite = static_cast<int32_t>(pc - code) + 2;
        pc += kWidth<F_CALL_NATIVE_SP>;
        goto native_call;
    }
    // A direct entry is handed no interface: for one that asks, what
    // ScriptInterface::calling() tells of the call (its CALL, the frame it was made from,
    // the stack above that) is kept true here.
#define NOTE_CALL(siteIndex)                                                                       \
    (stack_.size = static_cast<int32_t>(n), iface_.setCallSite(siteIndex),                         \
     iface_.setFrameBase(fp + 1))
    // A native with a direct entry: called with the arguments in place and its result
    // stored into the slot, with nothing of the machine's state to save or reload. A
    // stack too short for the arguments and the result goes the checked way.
#define CALL_DIRECT(k, drop, site, length)                                                         \
    do {                                                                                           \
        const FastNative& native = natives[k];                                                     \
        if (FW_UNLIKELY(n < native.signature.resultOffset)) {                                      \
            nativeIndex = static_cast<uint32_t>(k);                                                \
            nativeDrop = (drop);                                                                   \
            nativeSite = static_cast<int32_t>(pc - code) + (site);                                 \
            pc += (length);                                                                        \
            goto native_call_checked;                                                              \
        }                                                                                          \
        if (native.asksCall) NOTE_CALL(static_cast<int32_t>(pc - code) + (site));                  \
        const int32_t result = native.direct(stk + n - 1);                                         \
        if (native.signature.returnSize > 0) stk[n - native.signature.resultOffset] = result;      \
        n = std::max<int64_t>(n + (drop), 0);                                                      \
        RELOAD_TOP();                                                                              \
        pc += (length);                                                                            \
        DISPATCH();                                                                                \
    } while (0)
    CASE(F_CALL_DIRECT) { // PUSH_CONST f, CALL
        if (FW_UNLIKELY(n >= cap)) SLOW();
        CALL_DIRECT(pc->a, 0, 2, kWidth<F_CALL_DIRECT>);
    }
    CASE(F_CALL_DIRECT_SP) { // PUSH_CONST f, CALL, ADD_SP d
        if (FW_UNLIKELY(n >= cap)) SLOW();
        CALL_DIRECT(pc->a, pc->b, 2, kWidth<F_CALL_DIRECT_SP>);
    }
    CASE(F_R_CALL) { // PUSH_REL a, CALL: through a function value in a local
        int64_t at = fp + pc->a;
        if (FW_UNLIKELY(!INSIDE(at, n) || n >= cap)) SLOW();
        CALL_VALUE(stk[at], n, static_cast<int32_t>(pc - code) + kWidth<F_R_CALL>, 2,
                   kWidth<F_R_CALL>);
    }
    CASE(F_R_CALL_SCRIPT) { // PUSH_REL c, PUSH_CONST f, CALL: a = the code, b = its locals,
                            // d = the return address
        POLL();
        int64_t at = fp + pc->c;
        if (FW_UNLIKELY(!INSIDE(at, n) || n + 3 + pc->b > cap)) SLOW();
        stk[n] = stk[at];
        ENTER_FRAME(n + 1, pc->d, pc->b);
        pc += pc->a;
        DISPATCH();
    }
    CASE(F_SP_P_RET) { // ADD_SP a (a < 0), POP_REL b, RET
        n = std::max<int64_t>(n + pc->a, 0);
        int64_t at = fp + pc->b;
        if (FW_UNLIKELY(n < 1 || !INSIDE(at, n - 1))) SLOW_AT(kWidth<ADD_SP>);
        stk[at] = stk[n - 1];
        --n;
        RETURN(kWidth<F_SP_P_RET> - 1);
    }
    CASE(F_SP_R_DIRECT) { // ADD_SP a, PUSH_REL b, PUSH_CONST f, CALL, ADD_SP d: "cos(x)"
        int64_t slot = pc->a, at = fp + pc->b;
        if (FW_UNLIKELY(n + slot + 2 > cap || !INSIDE(at, n + slot))) SLOW();
        zeroWords(stk + n, slot);
        stk[n + slot] = stk[at]; // the local may be one of the new zeros
        n += slot + 1;
        CALL_DIRECT(pc->c, pc->d, 6, kWidth<F_SP_R_DIRECT>);
    }
    CASE(F_SP_R_MATH) { // the same, with the double function called right here
        int64_t slot = pc->a, at = fp + pc->b;
        if (FW_UNLIKELY(n + slot + 2 > cap || !INSIDE(at, n + slot))) SLOW();
        zeroWords(stk + n, slot);
        const int32_t x = stk[at]; // the local may be one of the new zeros
        stk[n + slot] = x;
        // The result slot is the word below the argument: a float(float) native's.
        const double result = natives[pc->c].math(static_cast<double>(asFloat(x)));
        stk[n + slot - 1] = asWord(static_cast<float>(result));
        n = std::max<int64_t>(n + slot + 1 + pc->d, 0);
        RELOAD_TOP();
        pc += kWidth<F_SP_R_MATH>;
        DISPATCH();
    }
#undef CALL_DIRECT
    CASE(F_ADD_SP2) {
        int64_t d = pc->a;
        if (d > 0) {
            if (FW_UNLIKELY(n + d > cap)) SLOW();
            zeroWords(stk + n, d);
            n += d;
        } else {
            n = std::max<int64_t>(n + d, 0);
        }
        d = pc->b;
        if (d > 0) {
            if (FW_UNLIKELY(n + d > cap)) SLOW_AT(kWidth<ADD_SP>);
            zeroWords(stk + n, d);
            n += d;
        } else {
            n = std::max<int64_t>(n + d, 0);
        }
        RELOAD_TOP();
        pc += kWidth<F_ADD_SP2>;
        DISPATCH();
    }
    CASE(F_SP_P) { // ADD_SP d (d < 0), POP_REL t
        n = std::max<int64_t>(n + pc->a, 0);
        int64_t at = fp + pc->b;
        if (FW_UNLIKELY(n < 1 || !INSIDE(at, n - 1))) {
            RELOAD_TOP();
            SLOW_AT(kWidth<ADD_SP>);
        }
        stk[at] = stk[n - 1];
        --n;
        RELOAD_TOP();
        pc += kWidth<F_SP_P>;
        DISPATCH();
    }
    CASE(F_R_P) {
        int64_t from = fp + pc->a, to = fp + pc->b;
        if (FW_UNLIKELY(!INSIDE(from, n) || !INSIDE(to, n) || n >= cap)) SLOW();
        int32_t v = stk[from];
        stk[to] = v;
        STORED(to, v);
        pc += kWidth<F_R_P>;
        DISPATCH();
    }
    CASE(F_C_P) {
        int64_t to = fp + pc->b;
        if (FW_UNLIKELY(!INSIDE(to, n) || n >= cap)) SLOW();
        stk[to] = pc->a;
        STORED(to, pc->a);
        pc += kWidth<F_C_P>;
        DISPATCH();
    }
    CASE(F_P_RET) {
        int64_t at = fp + pc->a;
        if (FW_UNLIKELY(n < 1 || !INSIDE(at, n - 1))) SLOW();
        stk[at] = tos;
        --n;
        RETURN(kWidth<F_P_RET> - 1);
    }
    CASE(F_STR_MOVE) { // PUSH_STR_REL r c, POP_STR_REL t c
        int64_t from = fp + pc->a, to = fp + pc->b, count = pc->c;
        if (FW_UNLIKELY(from < 0 || from + count > n || n + count > cap || to < 0 ||
                        to + count > n))
            SLOW();
        moveWords(stk + to, stk + from, count);
        RELOAD_TOP();
        pc += kWidth<F_STR_MOVE>;
        DISPATCH();
    }
    CASE(F_SP_R) { // ADD_SP d (d > 0), PUSH_REL r: the local may be one of the new zeros
        int64_t d = pc->a, at = fp + pc->b;
        if (FW_UNLIKELY(n + d + 1 > cap || !INSIDE(at, n + d))) SLOW();
        zeroWords(stk + n, d);
        n += d;
        PUSH_TOP(stk[at]);
        pc += kWidth<F_SP_R>;
        DISPATCH();
    }
#define FW_VM_FAST_FUSED(name, expr, zeroCheck, ...)                                               \
    CASE(F_C_##name) { /* the constant is never 0 for a division */                                \
        if (FW_UNLIKELY(n < 1 || n >= cap)) SLOW();                                                \
        SET_TOP(eval_##name(tos, pc->a));                                                          \
        pc += kWidth<F_C_##name>;                                                                  \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_R_##name) {                                                                             \
        int64_t at = fp + pc->a;                                                                   \
        if (FW_UNLIKELY(n < 1 || !INSIDE(at, n) || n >= cap)) SLOW();                              \
        int32_t b = stk[at];                                                                       \
        if (FW_UNLIKELY(zeroCheck && b == 0)) SLOW();                                              \
        SET_TOP(eval_##name(tos, b));                                                              \
        pc += kWidth<F_R_##name>;                                                                  \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RC_##name) {                                                                            \
        int64_t at = fp + pc->a;                                                                   \
        if (FW_UNLIKELY(!INSIDE(at, n) || n + 2 > cap)) SLOW();                                    \
        PUSH_TOP(eval_##name(stk[at], pc->b));                                                     \
        pc += kWidth<F_RC_##name>;                                                                 \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RR_##name) {                                                                            \
        int64_t x = fp + pc->a, y = fp + pc->b;                                                    \
        if (FW_UNLIKELY(!INSIDE(x, n) || !INSIDE(y, n) || n + 2 > cap)) SLOW();                    \
        int32_t b = stk[y];                                                                        \
        if (FW_UNLIKELY(zeroCheck && b == 0)) SLOW();                                              \
        PUSH_TOP(eval_##name(stk[x], b));                                                          \
        pc += kWidth<F_RR_##name>;                                                                 \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RCP_##name) {                                                                           \
        int64_t at = fp + pc->a, to = fp + pc->c;                                                  \
        if (FW_UNLIKELY(!INSIDE(at, n) || !INSIDE(to, n) || n + 2 > cap)) SLOW();                  \
        int32_t v = eval_##name(stk[at], pc->b);                                                   \
        stk[to] = v;                                                                               \
        STORED(to, v);                                                                             \
        pc += kWidth<F_RCP_##name>;                                                                \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RRP_##name) {                                                                           \
        int64_t x = fp + pc->a, y = fp + pc->b, to = fp + pc->c;                                   \
        if (FW_UNLIKELY(!INSIDE(x, n) || !INSIDE(y, n) || !INSIDE(to, n) || n + 2 > cap)) SLOW();  \
        int32_t b = stk[y];                                                                        \
        if (FW_UNLIKELY(zeroCheck && b == 0)) SLOW();                                              \
        int32_t v = eval_##name(stk[x], b);                                                        \
        stk[to] = v;                                                                               \
        STORED(to, v);                                                                             \
        pc += kWidth<F_RRP_##name>;                                                                \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_XP_##name) {                                                                            \
        int64_t to = fp + pc->a;                                                                   \
        if (FW_UNLIKELY(n < 2 || !INSIDE(to, n - 2) || (zeroCheck && tos == 0))) SLOW();           \
        stk[to] = eval_##name(stk[n - 2], tos);                                                    \
        n -= 2;                                                                                    \
        RELOAD_TOP();                                                                              \
        pc += kWidth<F_XP_##name>;                                                                 \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_CP_##name) { /* the constant is never 0 for a division */                               \
        int64_t to = fp + pc->b;                                                                   \
        if (FW_UNLIKELY(n < 1 || n >= cap || !INSIDE(to, n - 1))) SLOW();                          \
        stk[to] = eval_##name(tos, pc->a);                                                         \
        --n;                                                                                       \
        RELOAD_TOP();                                                                              \
        pc += kWidth<F_CP_##name>;                                                                 \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RP_##name) {                                                                            \
        int64_t at = fp + pc->a, to = fp + pc->b;                                                  \
        if (FW_UNLIKELY(n < 1 || n >= cap || !INSIDE(at, n) || !INSIDE(to, n - 1))) SLOW();        \
        int32_t b = stk[at];                                                                       \
        if (FW_UNLIKELY(zeroCheck && b == 0)) SLOW();                                              \
        stk[to] = eval_##name(tos, b);                                                             \
        --n;                                                                                       \
        RELOAD_TOP();                                                                              \
        pc += kWidth<F_RP_##name>;                                                                 \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RCPR_##name) { /* "return a + 3;": the store, then the return at 7 */                   \
        int64_t at = fp + pc->a, to = fp + pc->c;                                                  \
        if (FW_UNLIKELY(!INSIDE(at, n) || !INSIDE(to, n) || n + 2 > cap)) SLOW();                  \
        stk[to] = eval_##name(stk[at], pc->b);                                                     \
        RETURN(kWidth<F_RCPR_##name> - 1);                                                         \
    }
    FW_VM_BINOPS(FW_VM_FAST_FUSED)
#undef FW_VM_FAST_FUSED

#define FW_VM_FAST_BRANCH(name, expr, zeroCheck, ...)                                              \
    CASE(F_JZ_##name) {                                                                            \
        if (FW_UNLIKELY(n < 2)) SLOW();                                                            \
        int32_t holds = eval_##name(stk[n - 2], tos);                                              \
        n -= 2;                                                                                    \
        RELOAD_TOP();                                                                              \
        pc += holds ? kWidth<F_JZ_##name> : pc->c;                                                 \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_CJZ_##name) {                                                                           \
        if (FW_UNLIKELY(n < 1 || n >= cap)) SLOW();                                                \
        int32_t holds = eval_##name(tos, pc->a);                                                   \
        --n;                                                                                       \
        RELOAD_TOP();                                                                              \
        pc += holds ? kWidth<F_CJZ_##name> : pc->c;                                                \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RJZ_##name) {                                                                           \
        int64_t at = fp + pc->a;                                                                   \
        if (FW_UNLIKELY(n < 1 || !INSIDE(at, n) || n >= cap)) SLOW();                              \
        int32_t holds = eval_##name(tos, stk[at]);                                                 \
        --n;                                                                                       \
        RELOAD_TOP();                                                                              \
        pc += holds ? kWidth<F_RJZ_##name> : pc->c;                                                \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RCJZ_##name) {                                                                          \
        int64_t at = fp + pc->a;                                                                   \
        if (FW_UNLIKELY(!INSIDE(at, n) || n + 2 > cap)) SLOW();                                    \
        pc += eval_##name(stk[at], pc->b) ? kWidth<F_RCJZ_##name> : pc->c;                         \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_RRJZ_##name) {                                                                          \
        int64_t x = fp + pc->a, y = fp + pc->b;                                                    \
        if (FW_UNLIKELY(!INSIDE(x, n) || !INSIDE(y, n) || n + 2 > cap)) SLOW();                    \
        pc += eval_##name(stk[x], stk[y]) ? kWidth<F_RRJZ_##name> : pc->c;                         \
        DISPATCH();                                                                                \
    }
    FW_VM_COMPARES(FW_VM_FAST_BRANCH)
#undef FW_VM_FAST_BRANCH

    // The step, the jump back, and the condition the jump lands on. Should the condition
    // need anything unusual, its own entry does it.
#define FW_VM_FAST_LOOP(name, expr, zeroCheck, ...)                                                \
    CASE(F_LOOP_RC_##name) {                                                                       \
        POLL();                                                                                    \
        int64_t at = fp + pc->a;                                                                   \
        if (FW_UNLIKELY(!INSIDE(at, n) || n + 2 > cap)) SLOW();                                    \
        int32_t v = wrap(uw(stk[at]) + uw(pc->b));                                                 \
        stk[at] = v;                                                                               \
        STORED(at, v);                                                                             \
        pc += pc->c;                                                                               \
        int64_t x = fp + pc->a;                                                                    \
        if (!INSIDE(x, n)) DISPATCH();                                                             \
        pc += eval_##name(stk[x], pc->b) ? kWidth<F_RCJZ_##name> : pc->c;                          \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_LOOP_RR_##name) {                                                                       \
        POLL();                                                                                    \
        int64_t at = fp + pc->a;                                                                   \
        if (FW_UNLIKELY(!INSIDE(at, n) || n + 2 > cap)) SLOW();                                    \
        int32_t v = wrap(uw(stk[at]) + uw(pc->b));                                                 \
        stk[at] = v;                                                                               \
        STORED(at, v);                                                                             \
        pc += pc->c;                                                                               \
        int64_t x = fp + pc->a, y = fp + pc->b;                                                    \
        if (!INSIDE(x, n) || !INSIDE(y, n)) DISPATCH();                                            \
        pc += eval_##name(stk[x], stk[y]) ? kWidth<F_RRJZ_##name> : pc->c;                         \
        DISPATCH();                                                                                \
    }                                                                                              \
    CASE(F_LOOP_IC_##name) {                                                                       \
        POLL();                                                                                    \
        int64_t at = fp + pc->a;                                                                   \
        if (FW_UNLIKELY(!INSIDE(at, n) || n + 2 > cap)) SLOW();                                    \
        int32_t v = wrap(uw(stk[at]) + uw(pc->b));                                                 \
        stk[at] = v;                                                                               \
        STORED(at, v);                                                                             \
        pc += pc->c;                                                                               \
        pc += eval_##name(v, pc->b) ? kWidth<F_RCJZ_##name> : pc->c;                               \
        DISPATCH();                                                                                \
    }
    FW_VM_INT_COMPARES(FW_VM_FAST_LOOP)
#undef FW_VM_FAST_LOOP

    // clang-format off
#if !FW_VM_COMPUTED_GOTO
    default:
        SLOW();
    }
#endif

    // The host's poll, at the instruction pc stands at, which runs again afterwards.
poll_here:
    SAVE();
    if (interrupted()) return;
    LOAD();
    DISPATCH();

    // pc already stands after the call. A native with a direct entry is called as the
    // superinstructions call it; any other, or one whose arguments are not all there, goes
    // through its checked entry: the stack size is the one thing it sees of the state, and
    // everything is read back afterwards in case it touched it.
native_call:
    if (natives[nativeIndex].direct != nullptr &&
        n >= natives[nativeIndex].signature.resultOffset) {
        const FastNative& native = natives[nativeIndex];
        if (native.asksCall) NOTE_CALL(nativeSite);
        const int32_t result = native.direct(stk + n - 1);
        if (native.signature.returnSize > 0) stk[n - native.signature.resultOffset] = result;
        n = std::max<int64_t>(n + nativeDrop, 0);
        RELOAD_TOP();
        DISPATCH();
    }
native_call_checked: {
    // clang-format on
    const FastNative& native = natives[nativeIndex];
    stack_.size = static_cast<int32_t>(n);
    iface_.attach(program_, globals_, &stack_, static_cast<int32_t>(nativeIndex),
                  &native.signature);
    iface_.setCallSite(nativeSite);
    iface_.setFrameBase(fp + 1);
    native.callback(&iface_);
    stk = stack_.words;
    n = std::max<int64_t>(static_cast<int64_t>(stack_.size) + nativeDrop, 0);
    cap = std::min(stack_.capacity, stackCap_);
    gw = globals_ != nullptr ? globals_->words() : nullptr;
    gcount = globals_ != nullptr ? static_cast<uint32_t>(globals_->count()) : 0u;
    RELOAD_TOP();
    DISPATCH();
}
} // namespace

#undef CALL_VALUE
#undef POLL
#undef NOTE_CALL
#undef ENTER_FRAME
#undef RETURN
