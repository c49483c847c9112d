// The narrow interface through which native (predefined) functions talk to a running
// script. A native gets a ScriptInterface, reads its arguments with the typed getArg
// forms and writes its result with the typed setReturn forms; every access is checked
// against the signature the native was registered with.
//
//   static void nativeAdd(ScriptInterface* s) {
//       int32_t a, b;
//       s->getArgInt(0, &a);
//       s->getArgInt(1, &b);
//       s->setReturnInt(a + b);
//   }
//   const TypeId params[] = {PT_INT, PT_INT};
//   scriptRegisterFunction(program, "add", nativeAdd, PT_INT, 2, params);
//
// While a native runs, its arguments lie on the value stack with the first one on
// top and the caller's result slot below them. A native must not push or pop.
//
// A native whose parameters and result are plain one-word values (bool, int, float,
// entity, thread, string, function values; the result may also be void) can be given a
// direct entry as well. The fast path of the machine then calls that instead, with no
// checks per call: the signature was checked once, when the native was registered, and
// the machine makes sure the stack holds the arguments and the result slot. The direct
// entry reads argument i at top[-i] (the first argument is on top) and returns the
// result word; it must do exactly what the callback does when every access succeeds,
// because step() always calls the callback.
//
//   static int32_t directAdd(const int32_t* top) { return directInt(top, 0) + directInt(top, 1); }
//   scriptRegisterFunction(program, "add", nativeAdd, PT_INT, 2, params, directAdd);
#pragma once

#include "script/CodeProgram.h"

#include <cstdint>
#include <cstring>

class GlobalStack;

// The machine's value stack as natives see it: words[0..size-1], the top at size-1.
struct ValueStack {
    int32_t* words = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
};

// A predefined function's signature with the stack distances worked out once. An
// offset counts words from the stack's size down to the first word of the value.
struct NativeSignature {
    bool valid = false; // false: no such function, or a broken signature
    int32_t paramCount = 0;
    TypeId params[FunctionType::kMaxParams] = {};
    int32_t paramSize[FunctionType::kMaxParams] = {};
    int32_t argOffset[FunctionType::kMaxParams] = {};
    TypeId returnType = PT_INVALID;
    int32_t returnSize = 0;
    int32_t resultOffset = 0;
};

// Fills *out for predefined function `function` of the program; out->valid tells
// whether natives can read and write through it.
void scriptDescribeNative(const CodeProgram* program, int32_t function, NativeSignature* out);

// The signature record of a native: return type and paramCount parameter types.
FunctionType scriptMakeSignature(TypeId returnType, int32_t paramCount, const TypeId* paramTypes);

// The code indices of the CALL instructions that the frame based at bp was called from,
// innermost first, at most limit of them: each frame holds its caller's return address at
// bp - 2 (it stands right after the CALL) and the caller's bp at bp - 1. The walk trusts
// nothing it reads, since scripts can write those words: it stops at anything that is not
// a frame below. Returns how many were written to sites.
inline int scriptFrameCallSites(const ValueStack& stack, int64_t bp, int32_t* sites, int limit) {
    int count = 0;
    while (count < limit && bp >= 2 && bp <= stack.size) {
        const int32_t back = stack.words[bp - 2];
        if (back <= 0) break; // -1: the outermost call, which no CALL made
        sites[count++] = back - 1;
        const int64_t below = stack.words[bp - 1];
        if (below >= bp) break;
        bp = below;
    }
    return count;
}

// Registers a native in the program before compiling: builds its signature, finds or
// adds it in the signature table and adds the predefined function. Returns the
// function identifier scripts call it by (-1 - its predefined-function index). A direct
// entry is kept only when the signature allows one (scriptAllowsDirect).
int32_t scriptRegisterFunction(CodeProgram* program, const char* name, NativeCallback callback,
                               TypeId returnType, int32_t paramCount, const TypeId* paramTypes,
                               DirectNative direct = nullptr);

// Registers a float(float) native that computes float(math(double(x))), such as cos.
// callback and direct must compute exactly that; the machine's fast path may also call
// math itself, with no entry in between.
int32_t scriptRegisterMath(CodeProgram* program, const char* name, NativeCallback callback,
                           DirectNative direct, MathNative math);

// Whether a native of this signature may have a direct entry: every parameter, and the
// result unless it is void, one plain word.
bool scriptAllowsDirect(const FunctionType& sig);

// The arguments of a direct entry.
inline int32_t directInt(const int32_t* top, int i) {
    return top[-i];
}
inline float directFloat(const int32_t* top, int i) {
    float value;
    std::memcpy(&value, top - i, sizeof value);
    return value;
}
inline int32_t directWord(float value) {
    int32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

class ScriptInterface {
public:
    ScriptInterface() = default;
    ScriptInterface(const ScriptInterface&) = delete;
    ScriptInterface& operator=(const ScriptInterface&) = delete;

    // Back to the cleared state: nothing attached, function -1.
    void clear();
    // Attaches the state of one native call; the signature is looked up here.
    void attach(CodeProgram* program, GlobalStack* globals, ValueStack* stack, int32_t function);
    // The same with a signature the caller has already described (kept by pointer).
    void attach(CodeProgram* program, GlobalStack* globals, ValueStack* stack, int32_t function,
                const NativeSignature* signature) {
        program_ = program;
        globals_ = globals;
        stack_ = stack;
        function_ = function;
        sig_ = signature;
    }

    // The code index of the CALL instruction that called the native; -1 outside a call.
    // program()->code.lineOf(callSite()) is the script line of the call.
    int32_t callSite() const { return callSite_; }
    void setCallSite(int32_t index) { callSite_ = index; }
    // The base of the frame the native was called from; 0 outside a call.
    void setFrameBase(int64_t bp) { frameBase_ = bp; }
    int64_t frameBase() const { return frameBase_; }

    // The interface of the call the running machine is making, also for natives called
    // through their direct entry (registered with asksCall set), which are handed none:
    // program(), callSite() and callChain() tell of the native now running (not its
    // arguments). Null while no machine runs.
    static const ScriptInterface* calling() { return calling_; }
    static void setCalling(const ScriptInterface* s) { calling_ = s; }
    // The native's call chain: its own CALL's code index, then those of the calls above
    // it, innermost first, at most limit in all. Returns how many were written.
    int callChain(int32_t* sites, int limit) const {
        if (limit <= 0 || callSite_ < 0) return 0;
        sites[0] = callSite_;
        return stack_ ? 1 + scriptFrameCallSites(*stack_, frameBase_, sites + 1, limit - 1) : 1;
    }

    CodeProgram* program() const { return program_; }
    GlobalStack* globals() const { return globals_; }
    ValueStack* stack() const { return stack_; }
    int32_t function() const { return function_; }

    // Copies argument `index` (0 = first parameter) into dest, as many words as the
    // expected type has. Expected type -1 accepts any function-typed parameter, 1..7
    // only that exact type. On failure dest is filled with all-one bits (an int reads
    // -1, a float NaN), except that nothing is touched when no call is attached.
    bool getArg(int32_t index, int32_t* dest, TypeId expected) const;
    // Copies the result into the caller's result slot; nothing is written on failure.
    bool setReturn(const int32_t* source, TypeId expected);

    bool getArgInt(int32_t index, int32_t* value) const { return readWord(index, PT_INT, value); }
    bool getArgFloat(int32_t index, float* value) const {
        int32_t word;
        if (!attached()) return false;
        bool ok = readWord(index, PT_FLOAT, &word);
        std::memcpy(value, &word, sizeof word);
        return ok;
    }
    // The word holds 0 or 1 (-1 after a failed read).
    bool getArgBool(int32_t index, int32_t* value) const { return readWord(index, PT_BOOL, value); }
    bool getArgEntity(int32_t index, int32_t* value) const {
        return readWord(index, PT_ENTITY, value);
    }
    bool getArgThread(int32_t index, int32_t* value) const {
        return readWord(index, PT_THREAD, value);
    }
    // A string-table index; getString turns it into text.
    bool getArgString(int32_t index, int32_t* value) const {
        return readWord(index, PT_STRING, value);
    }
    // A function identifier.
    bool getArgFunction(int32_t index, int32_t* value) const { return readWord(index, -1, value); }

    bool setReturnInt(int32_t value) { return writeWord(PT_INT, value); }
    bool setReturnFloat(float value) {
        int32_t word;
        std::memcpy(&word, &value, sizeof word);
        return writeWord(PT_FLOAT, word);
    }
    bool setReturnBool(bool value) { return writeWord(PT_BOOL, value ? 1 : 0); }
    bool setReturnEntity(int32_t value) { return writeWord(PT_ENTITY, value); }
    bool setReturnThread(int32_t value) { return writeWord(PT_THREAD, value); }
    bool setReturnString(int32_t value) { return writeWord(PT_STRING, value); }
    bool setReturnFunction(int32_t value) { return writeWord(-1, value); }

    // The text of string-table entry `index`; "" without a program or outside the table.
    const char* getString(int32_t index) const;

private:
    static bool typeAccepts(TypeId expected, TypeId actual) {
        return expected == -1
                   ? actual <= 0
                   : (expected >= PT_VOID && expected <= PT_STRING && expected == actual);
    }
    bool attached() const { return program_ != nullptr && stack_ != nullptr; }

    // The one-word reads and writes behind the typed forms.
    bool readWord(int32_t index, TypeId expected, int32_t* value) const {
        if (!attached()) return false;
        const NativeSignature& s = *sig_;
        if (s.valid && static_cast<uint32_t>(index) < static_cast<uint32_t>(s.paramCount) &&
            typeAccepts(expected, s.params[index]) && s.paramSize[index] >= 1 &&
            stack_->size >= s.argOffset[index]) {
            *value = stack_->words[stack_->size - s.argOffset[index]];
            return true;
        }
        *value = -1;
        return false;
    }
    bool writeWord(TypeId expected, int32_t value) {
        if (!attached()) return false;
        const NativeSignature& s = *sig_;
        if (!s.valid || !typeAccepts(expected, s.returnType) || s.returnSize < 1 ||
            stack_->size < s.resultOffset)
            return false;
        stack_->words[stack_->size - s.resultOffset] = value;
        return true;
    }

    static const NativeSignature kNoSignature;
    static const ScriptInterface* calling_;

    CodeProgram* program_ = nullptr;
    GlobalStack* globals_ = nullptr;
    ValueStack* stack_ = nullptr;
    int32_t function_ = -1;
    int32_t callSite_ = -1;
    int64_t frameBase_ = 0;
    const NativeSignature* sig_ = &kNoSignature;
    NativeSignature own_;
};
