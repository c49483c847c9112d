// libFuzzer target: any byte string must compile to an error or to well-formed code,
// terminate, and never crash; code that compiles then runs in the machine for a bounded
// number of steps, with natives that read their arguments and return nothing. Built by
// fuzz/run.sh straight from the script sources.
#include "script/CodeProgram.h"
#include "script/Compiler.h"
#include "script/GlobalStack.h"
#include "script/LexemeParser.h"
#include "script/ScriptMachine.h"
#include "script/interface.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int32_t gHostWords[8];

// Instructions a fuzzed program may run: loops without end are the norm, not a finding.
constexpr int kMaxSteps = 20000;

void anyNative(ScriptInterface*) {}

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The modeller's natives, plus predefined variables (which the modeller has none of),
// so that lookups and calls of both sign conventions are exercised.
void registerHost(CodeProgram& program) {
    auto native = [&](const char* name, TypeId ret, std::initializer_list<TypeId> params) {
        FunctionType sig;
        sig.clear();
        sig.returnType = ret;
        for (TypeId p : params)
            sig.addParam(p);
        program.addPredefFunction(name, program.addSignature(sig), anyNative);
    };
    native("vertexRangeAlloc", PT_INT, {PT_INT});
    native("setRangeVtx", PT_VOID,
           {PT_INT, PT_INT, PT_FLOAT, PT_FLOAT, PT_FLOAT, PT_FLOAT, PT_FLOAT});
    native("BindRange", PT_VOID, {PT_INT, PT_INT});
    native("T3DPush", PT_VOID, {});
    native("T3DPop", PT_VOID, {});
    native("T3DTranslate", PT_VOID, {PT_FLOAT, PT_FLOAT, PT_FLOAT});
    native("T3DRotate", PT_VOID, {PT_FLOAT, PT_FLOAT, PT_FLOAT, PT_FLOAT});
    native("T3DScale", PT_VOID, {PT_FLOAT});
    native("itof", PT_FLOAT, {PT_INT});
    native("MSRand", PT_VOID, {PT_INT});
    native("MCRand", PT_FLOAT, {});
    native("rrandf", PT_FLOAT, {PT_FLOAT, PT_FLOAT});
    native("rrandi", PT_INT, {PT_INT, PT_INT});
    native("cos", PT_FLOAT, {PT_FLOAT});
    native("sin", PT_FLOAT, {PT_FLOAT});
    native("setTexture", PT_VOID, {PT_STRING});
    const int32_t vec = program.addStructure("Vec2");
    program.addStructField(vec, PT_FLOAT, "x");
    program.addStructField(vec, PT_FLOAT, "y");
    program.addPredefVariable("hostVec", PT_STRUCT_BASE + vec, gHostWords);
    program.addPredefVariable("hostInt", PT_INT, gHostWords);
}

// Code of a successful compilation: valid opcodes, whole instructions, and jumps that
// land on an instruction start or the end of the code.
void checkCode(const CodeProgram& program, int32_t maxLine) {
    const CodeBlock& code = program.code;
    std::vector<bool> starts(code.size() + 1, false);
    int32_t ip = 0;
    while (ip < code.size()) {
        starts[ip] = true;
        const int32_t op = code.word(ip);
        check(op >= 0 && op < OPCODE_COUNT, "valid opcode");
        ip += 1 + kOpcodeInfo[op].operands;
    }
    check(ip == code.size(), "whole instructions");
    starts[ip] = true;
    for (ip = 0; ip < code.size(); ip += 1 + kOpcodeInfo[code.word(ip)].operands) {
        const int32_t op = code.word(ip);
        if (op != JUMP && op != JUMP_ZERO) continue;
        const int64_t target = int64_t(ip) + 2 + code.word(ip + 1);
        check(target >= 0 && target <= code.size() && starts[target], "jump target");
    }
    // Every word has the line of a token the compiler read.
    for (int32_t i = 0; i < code.size(); ++i)
        check(code.lineOf(i) >= 0 && code.lineOf(i) <= maxLine, "line of a word");
    for (const FunctionEntry& f : program.functions) {
        check(f.codeOfs >= 0 && f.codeOfs < code.size() && starts[f.codeOfs], "function start");
        check(f.localSize >= 0, "local size");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CodeProgram program;
    registerHost(program);
    LexemeParser lexer(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    CCodeCompiler compiler;
    compiler.construct(&lexer, &program);
    const bool ok = compiler.compile();

    check(lexer.kind() == TOKEN_EOF, "input consumed");
    check(program.globalCount == -1 && program.localStart == -1 && program.currentFunction == -1,
          "scope closed");
    check(std::strlen(compiler.errorText()) <= 7 + CCodeCompiler::kMaxErrorText, "error length");
    if (!ok) {
        check(std::strncmp(compiler.errorText(), "error: line ", 12) == 0, "error format");
        // The offending token lies before the reader, which stands past the look-ahead.
        check(compiler.errorLine() >= 1 && compiler.errorLine() <= lexer.line(), "error line");
        check(compiler.errorColumn() >= 1, "error column");
        check(std::strstr(compiler.errorText(), compiler.errorMessage()) != nullptr,
              "error message");
        return 0;
    }
    check(compiler.errorText()[0] == 0, "no error text on success");
    checkCode(program, lexer.line());
    check(program.globalWords() >= 0, "global words");
    for (const VariableEntry& v : program.variables)
        (void)program.typeName(v.type);

    GlobalStack globals;
    if (!globals.reset(&program)) return 0;
    ScriptMachine machine(&program, &globals);
    machine.setStackCap(1 << 16);
    for (size_t f = 0; f < program.functions.size(); ++f) {
        if (program.functions[f].name != "main") continue;
        if (!machine.startCall(int32_t(f), 0, nullptr)) break;
        for (int i = 0; i < kMaxSteps && machine.step(); ++i) {
        }
        break;
    }
    return 0;
}
