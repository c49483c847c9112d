// Builds small programs straight from bytecode and runs them through the translated
// path (run) and the one-instruction path (startCall + step), recording everything a
// run can leave behind so the two can be compared.
#pragma once

#include "script/CodeProgram.h"
#include "script/GlobalStack.h"
#include "script/ScriptMachine.h"
#include "script/interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace vmtest {

// Adds a script function whose code starts at the current end of the code.
inline int32_t addFunction(CodeProgram& program, const char* name, TypeId returnType,
                           std::vector<TypeId> params, int32_t localSize) {
    FunctionType sig =
        scriptMakeSignature(returnType, static_cast<int32_t>(params.size()), params.data());
    int32_t f = program.addFunction(name, program.addSignature(sig));
    program.functions[f].codeOfs = program.code.size();
    program.functions[f].localSize = localSize;
    return f;
}

inline void append(CodeProgram& program, const std::vector<int32_t>& words) {
    for (int32_t w : words)
        program.code.append(w);
}

// Everything a run leaves that a test can see.
struct Outcome {
    bool started = false;
    int32_t ip = 0;
    int32_t bp = 0;
    std::vector<int32_t> stack;
    std::vector<int32_t> globals;
    ScriptStop stop = STOP_NONE; // how the run ended, and where
    int32_t stopIp = -1;

    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "{started " << o.started << ", ip " << o.ip << ", bp " << o.bp << ", stop " << o.stop
       << " at " << o.stopIp << ", stack [";
    for (size_t i = 0; i < o.stack.size(); ++i)
        os << (i ? " " : "") << o.stack[i];
    os << "], globals [";
    for (size_t i = 0; i < o.globals.size(); ++i)
        os << (i ? " " : "") << o.globals[i];
    return os << "]}";
}

inline Outcome capture(const ScriptMachine& m, const GlobalStack& g, bool started) {
    Outcome o;
    o.started = started;
    o.ip = m.ip();
    o.bp = m.bp();
    o.stack = m.stackContents();
    o.stop = m.stopReason();
    o.stopIp = m.stopIp();
    for (int32_t i = 0; i < g.count(); ++i)
        o.globals.push_back(g.get(i));
    return o;
}

// Runs `function` to its end with run().
inline Outcome runFast(CodeProgram& program, int32_t function, int32_t stackCap = 0) {
    GlobalStack globals;
    EXPECT_TRUE(globals.reset(&program));
    ScriptMachine m(&program, &globals);
    if (stackCap > 0) m.setStackCap(stackCap);
    bool started = m.run(function);
    return capture(m, globals, started);
}

// Runs `function` one step() at a time. With a budget, *finished tells whether the run
// ended within that many steps.
inline Outcome runStepped(CodeProgram& program, int32_t function, int32_t stackCap = 0,
                          int64_t budget = -1, bool* finished = nullptr) {
    GlobalStack globals;
    EXPECT_TRUE(globals.reset(&program));
    ScriptMachine m(&program, &globals);
    if (stackCap > 0) m.setStackCap(stackCap);
    bool started = m.startCall(function, 0, nullptr);
    bool running = started;
    for (int64_t i = 0; running && (budget < 0 || i < budget); ++i)
        running = m.step();
    if (finished != nullptr) *finished = !running;
    return capture(m, globals, started);
}

} // namespace vmtest
