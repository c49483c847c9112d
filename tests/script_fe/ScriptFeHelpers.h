// Shared helpers of the script front-end tests: compiling a snippet and reading code back
// as instruction text.
#pragma once

#include "script/CodeProgram.h"
#include "script/Compiler.h"
#include "script/LexemeParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct Compiled {
    std::unique_ptr<CodeProgram> program = std::make_unique<CodeProgram>();
    bool ok = false;
    std::string error;
    std::string out; // what the compiler printed
};

// Host registrations some cases need before compiling: a structure-typed predefined
// variable, a predefined variable of no type, a native with a broken signature index
// and a well-formed native.
inline void registerHostNames(CodeProgram& program) {
    static int32_t storage[4];
    const int32_t vec = program.addStructure("Vec2");
    program.addStructField(vec, PT_FLOAT, "x");
    program.addStructField(vec, PT_FLOAT, "y");
    program.addPredefVariable("host", PT_STRUCT_BASE + vec, storage);
    program.addPredefVariable("nothing", PT_INVALID, storage);
    program.addPredefVariable("counter", PT_INT, storage);
    program.addPredefFunction("broken", 42, nullptr);
    FunctionType sig;
    sig.clear();
    sig.returnType = PT_FLOAT;
    sig.addParam(PT_INT);
    program.addPredefFunction("itof", program.addSignature(sig), nullptr);
}

inline Compiled compileSource(const std::string& source, bool withHost = false) {
    Compiled result;
    if (withHost) registerHostNames(*result.program);
    LexemeParser lexer(source.data(), static_cast<int32_t>(source.size()));
    CCodeCompiler compiler;
    compiler.construct(&lexer, result.program.get());
    testing::internal::CaptureStdout();
    result.ok = compiler.compile();
    result.out = testing::internal::GetCapturedStdout();
    result.error = compiler.errorText();
    return result;
}

// Instructions of code[first, end) as "NAME op op", one string each.
inline std::vector<std::string> instructions(const CodeBlock& code, int32_t first, int32_t end) {
    std::vector<std::string> out;
    for (int32_t i = first; i < end;) {
        const int32_t op = code.word(i++);
        if (op < 0 || op >= OPCODE_COUNT) {
            out.push_back("? " + std::to_string(op));
            continue;
        }
        std::string line = kOpcodeInfo[op].name;
        for (int k = 0; k < kOpcodeInfo[op].operands; ++k)
            line += " " + std::to_string(code.word(i++));
        out.push_back(line);
    }
    return out;
}

// The instructions of the named script function, up to the next function or the end.
inline std::vector<std::string> functionCode(const CodeProgram& program, const std::string& name) {
    for (size_t f = 0; f < program.functions.size(); ++f) {
        if (program.functions[f].name != name) continue;
        const int32_t end = f + 1 < program.functions.size() ? program.functions[f + 1].codeOfs
                                                             : program.code.size();
        return instructions(program.code, program.functions[f].codeOfs, end);
    }
    return {"no function " + name};
}
