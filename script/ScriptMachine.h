// The virtual machine: runs the bytecode of a compiled CodeProgram over a value stack
// of 32-bit words, with the globals in a GlobalStack. One machine serves one run:
//
//   GlobalStack globals;
//   if (globals.reset(&program)) {
//       ScriptMachine machine(&program, &globals);
//       machine.runFunction("main");
//   }
//
// A run ends on EXIT, on the outermost RET, on a bad opcode (running past the end of
// the code included), on an integer division or remainder by zero, on a CALL of an
// unknown function (or of a native registered without an entry point), on a frame
// operand outside the value stack, and when the value stack would grow past its cap.
// The stack and globals are then left as they are, and stopReason() tells which it was;
// the machine itself prints nothing.
//
// run() executes a translated form of the code (see ScriptMachine.cpp); step() executes
// exactly one instruction of the original code. Both give the same results.
#pragma once

#include "script/interface.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class CodeProgram;
class GlobalStack;

// The translated form of a program that run() executes (see ScriptMachine.cpp).
namespace scriptvm {
struct FastInstr;
struct FastFunction;
struct FastNative;
} // namespace scriptvm

// How a run ended. The first three are no failure of the script.
enum ScriptStop : int32_t {
    STOP_NONE,              // not run, or still running
    STOP_RETURNED,          // the outermost function returned
    STOP_EXIT,              // an EXIT instruction
    STOP_DIVISION_BY_ZERO,  // DIV_I by 0
    STOP_REMAINDER_BY_ZERO, // MOD_I by 0
    STOP_STACK_OVERFLOW,    // the value stack would pass its cap (or memory ran out)
    STOP_BAD_CALL,          // CALL of an id outside its table, or of a native without code
    STOP_BAD_OPCODE,        // an opcode outside the table, running off the code included
    STOP_BAD_OPERAND,       // a frame operand outside the value stack
    STOP_INTERRUPTED,       // the host's poll asked the run to end
};

// Raised (from any thread, or a signal handler) to make the running machine call its poll;
// one flag for every machine, so that reading it costs one instruction.
extern std::atomic<bool> scriptPollFlag;

// "division by zero", "stack overflow", ...; null for the ways a run ends normally.
const char* scriptStopName(ScriptStop stop);

class ScriptMachine {
public:
    // The value stack never grows past this many words (64 MiB), so that a script that
    // recurses without end stops instead of taking the program down.
    static constexpr int32_t kMaxStackWords = 16 * 1024 * 1024;

    // Neither is owned; both must outlive the machine. The code must not change while
    // the machine runs it.
    ScriptMachine(CodeProgram* program, GlobalStack* globals);
    ~ScriptMachine();
    ScriptMachine(const ScriptMachine&) = delete;
    ScriptMachine& operator=(const ScriptMachine&) = delete;

    // Runs the first script function of that name to its end. False only when there is
    // no such function; true whatever ended the run.
    bool runFunction(const char* name);
    // startCall, then every instruction until the run ends. False only if startCall fails.
    bool run(int32_t function);
    // Sets up the outermost call of a script function: result slot and parameter words
    // (the first min(argc, parameter size) of argv copied in, lowest stack index first,
    // the rest 0), return address -1, then the call itself. False for an unknown
    // function or a broken signature, or when the stack cannot hold the frame.
    bool startCall(int32_t function, int32_t argc, const int32_t* argv);
    // Executes one instruction; false when it ended the run.
    bool step();

    // How the last run ended, and the code index of the instruction it ended at (-1 when
    // it ended before the first instruction; the function's first one when the function
    // could not even start).
    ScriptStop stopReason() const { return stop_; }
    int32_t stopIp() const { return stopIp_; }
    // The code indices of the CALL instructions that the stopped instruction's function
    // was called from, innermost first, at most `limit` of them.
    std::vector<int32_t> callSites(int limit) const;

    // For tests and tools.
    int32_t ip() const { return ip_; }
    int32_t bp() const { return bp_; }
    int32_t stackSize() const { return stack_.size; }
    const int32_t* stackData() const { return stack_.words; }
    // The word at a stack index; 0 outside the stack.
    int32_t stackWord(int32_t index) const {
        return index >= 0 && index < stack_.size ? stack_.words[index] : 0;
    }
    std::vector<int32_t> stackContents() const {
        return std::vector<int32_t>(stack_.words, stack_.words + stack_.size);
    }
    const ScriptInterface& nativeInterface() const { return iface_; }
    // Lowers the stack cap (kept within 64..kMaxStackWords), so tests can reach it quickly.
    void setStackCap(int32_t words);

    // Lets the host look up from a long run. Every run that does not end soon passes a
    // backward jump or a call of a script function; at each of them the machine reads
    // scriptPollFlag, and when it is set calls poll(user) there, with its state saved, and
    // clears the flag afterwards. A true answer ends the run as STOP_INTERRUPTED at that
    // instruction. Without a poll (the default) the flag is only cleared.
    using PollHook = bool (*)(void* user);
    void setPoll(PollHook poll, void* user) {
        poll_ = poll;
        pollUser_ = user;
    }

private:
    // Simple path.
    bool halt(ScriptStop why) {
        stop_ = why;
        return false;
    }
    int32_t fetch();
    int32_t pop() { return stack_.size > 0 ? stack_.words[--stack_.size] : 0; }
    bool reserve(int64_t extra);
    bool resize(int64_t size);
    bool call(int32_t function);
    bool callNative(int32_t native);
    int32_t readGlobal(int32_t g, int64_t word) const;
    void writeGlobal(int32_t g, int64_t word, int32_t value);

    // Asks the host's poll at the instruction ip_ stands at: true when the run ends there.
    bool interrupted();

    // Fast path.
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    void translate();
    void decode(int64_t index, const int32_t* handlers);
    void execute();
    bool slowSteps(int count);

    CodeProgram* program_;
    GlobalStack* globals_;
    ScriptInterface iface_;
    int32_t ip_ = 0;
    int32_t bp_ = 0;
    ValueStack stack_;
    int32_t stackCap_ = kMaxStackWords;
    ScriptStop stop_ = STOP_NONE;
    int32_t stopIp_ = -1; // where the instruction being stepped started
    int32_t stopBp_ = 0;  // and the frame it ran in
    PollHook poll_ = nullptr;
    void* pollUser_ = nullptr;

    // One entry per code index (and a few past the end), decoded when first run.
    std::unique_ptr<scriptvm::FastInstr[], FreeDeleter> fast_;
    int64_t fastSize_ = 0;
    std::vector<scriptvm::FastFunction> fastFunctions_;
    std::vector<scriptvm::FastNative> fastNatives_;
};
