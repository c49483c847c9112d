/*
 * Registers natives and checks every argument and result access a native makes through
 * ScriptInterface. Registration builds a FunctionType, adds it and the predefined function to the
 * program, and drops a direct entry the signature cannot take. scriptDescribeNative turns a
 * registered signature into word offsets, which attach stores in the interface's own
 * NativeSignature. getArg and setReturn count those offsets down from the value stack's current
 * size, so they find the right words only while the native's arguments and result slot sit at the
 * top.
 */
#include "script/interface.h"

#include <cassert>
#include <limits>

// The invalid signature a cleared interface points at, so each access fails its valid check rather
// than following a null pointer.
const NativeSignature ScriptInterface::kNoSignature;
const ScriptInterface* ScriptInterface::calling_ = nullptr;

void scriptDescribeNative(const CodeProgram* program, int32_t function, NativeSignature* out) {
    *out = NativeSignature();
    if (program == nullptr || function < 0 ||
        static_cast<size_t>(function) >= program->predefFunctions.size())
        return;
    const FunctionType* sig = program->signature(program->predefFunctions[function].functype);
    if (sig == nullptr || sig->paramCount < 0 || sig->paramCount > FunctionType::kMaxParams) return;

    // Offsets are summed wide so that absurd structure sizes cannot wrap around.
    int64_t offset = 0;
    // Each argument offset is the running total including that parameter, so the first parameter,
    // on top, has an offset equal to its own size. For example, two one-word parameters and a
    // one-word result give argOffset 1 and 2 and resultOffset 3. A negative type size adds no
    // words here but is still stored as paramSize.
    for (int32_t i = 0; i < sig->paramCount; ++i) {
        int32_t size = program->typeSize(sig->params[i]);
        offset += size < 0 ? 0 : size;
        if (offset > std::numeric_limits<int32_t>::max()) return;
        out->params[i] = sig->params[i];
        out->paramSize[i] = size;
        out->argOffset[i] = static_cast<int32_t>(offset);
    }
    int32_t returnSize = program->typeSize(sig->returnType);
    offset += returnSize < 0 ? 0 : returnSize;
    // When a total passes the int32 range, out is left partly filled but valid stays false, and
    // natives can then read nothing through it.
    if (offset > std::numeric_limits<int32_t>::max()) return;
    out->paramCount = sig->paramCount;
    out->returnType = sig->returnType;
    out->returnSize = returnSize;
    out->resultOffset = static_cast<int32_t>(offset);
    out->valid = true;
}

FunctionType scriptMakeSignature(TypeId returnType, int32_t paramCount, const TypeId* paramTypes) {
    FunctionType sig;
    sig.clear();
    sig.returnType = returnType;
    for (int32_t i = 0; i < paramCount; ++i)
        sig.addParam(paramTypes[i]);
    return sig;
}

bool scriptAllowsDirect(const FunctionType& sig) {
    // Built-in one-word types and function values: sizes no structure can change.
    const auto word = [](TypeId type) {
        return type < PT_INVALID || (type >= PT_BOOL && type <= PT_STRING);
    };
    if (sig.paramCount < 0 || sig.paramCount > FunctionType::kMaxParams) return false;
    if (sig.returnType != PT_VOID && !word(sig.returnType)) return false;
    for (int32_t i = 0; i < sig.paramCount; ++i)
        if (!word(sig.params[i])) return false;
    return true;
}

int32_t scriptRegisterFunction(CodeProgram* program, const char* name, NativeCallback callback,
                               TypeId returnType, int32_t paramCount, const TypeId* paramTypes,
                               DirectNative direct) {
    assert(program != nullptr && name != nullptr && callback != nullptr);
    assert(paramCount >= 0 && paramCount <= FunctionType::kMaxParams);
    assert(paramCount == 0 || paramTypes != nullptr);
    const FunctionType sig = scriptMakeSignature(returnType, paramCount, paramTypes);
    const int32_t functype = program->addSignature(sig);
    // A direct entry the signature does not allow is dropped without any error, and the native is
    // still registered with its callback alone.
    if (direct && !scriptAllowsDirect(sig)) direct = nullptr;
    return nativeId(program->addPredefFunction(name, functype, callback, direct));
}

int32_t scriptRegisterMath(CodeProgram* program, const char* name, NativeCallback callback,
                           DirectNative direct, MathNative math) {
    const TypeId param = PT_FLOAT;
    const int32_t id = scriptRegisterFunction(program, name, callback, PT_FLOAT, 1, &param, direct);
    // math is kept only beside a direct entry that survived the check above.
    program->predefFunctions[nativeIndex(id)].math = direct != nullptr ? math : nullptr;
    return id;
}

void ScriptInterface::clear() {
    program_ = nullptr;
    globals_ = nullptr;
    stack_ = nullptr;
    function_ = -1;
    callSite_ = -1;
    frameBase_ = 0;
    sig_ = &kNoSignature;
}

void ScriptInterface::attach(CodeProgram* program, GlobalStack* globals, ValueStack* stack,
                             int32_t function) {
    // own_ lives as long as this interface, so the pointer the other attach keeps stays valid;
    // each attach of this form overwrites it.
    scriptDescribeNative(program, function, &own_);
    attach(program, globals, stack, function, &own_);
}

bool ScriptInterface::getArg(int32_t index, int32_t* dest, TypeId expected) const {
    if (dest == nullptr || !attached()) return false;
    int32_t words = program_->typeSize(expected);
    const NativeSignature& s = *sig_;
    // Both checks must pass: the declared parameter must be at least as wide as the expected type,
    // and the stack must be deep enough that the read stays inside words.
    if (s.valid && index >= 0 && index < s.paramCount && typeAccepts(expected, s.params[index]) &&
        s.paramSize[index] >= words && stack_->size >= s.argOffset[index]) {
        const int32_t* from = stack_->words + (stack_->size - s.argOffset[index]);
        for (int32_t i = 0; i < words; ++i)
            dest[i] = from[i];
        return true;
    }
    // The word count comes from the expected type, so a negative size fills nothing.
    for (int32_t i = 0; i < words; ++i)
        dest[i] = -1;
    return false;
}

bool ScriptInterface::setReturn(const int32_t* source, TypeId expected) {
    if (source == nullptr || !attached()) return false;
    const NativeSignature& s = *sig_;
    if (!s.valid || !typeAccepts(expected, s.returnType)) return false;
    int32_t words = program_->typeSize(expected);
    // resultOffset spans the result and every argument, so the write lands below all the
    // arguments.
    if (s.returnSize < words || stack_->size < s.resultOffset) return false;
    int32_t* to = stack_->words + (stack_->size - s.resultOffset);
    for (int32_t i = 0; i < words; ++i)
        to[i] = source[i];
    return true;
}

const char* ScriptInterface::getString(int32_t index) const {
    if (program_ == nullptr || index < 0 || static_cast<size_t>(index) >= program_->strings.size())
        return "";
    return program_->strings[index].c_str();
}
