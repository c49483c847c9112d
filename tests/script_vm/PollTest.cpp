// A run that never ends by itself is stopped by its host: the machine looks at the poll
// flag on backward jumps and calls, asks the host's poll there, and stops where it is
// when the poll says so, in the translated run and in single steps alike.
#include "VmTestSupport.h"

#include "script/Compiler.h"
#include "script/GlobalStack.h"
#include "script/LexemeParser.h"

#include <string>

namespace {

struct PollCase {
    const char* name;
    const char* text;
    int32_t line; // where the run is stopped: the first backward jump or call
};

class PollTest : public ::testing::TestWithParam<PollCase> {
protected:
    void SetUp() override {
        std::string text = GetParam().text;
        LexemeParser lexer(text.c_str(), static_cast<int32_t>(text.size()) + 1);
        CCodeCompiler compiler;
        ASSERT_TRUE(compiler.construct(&lexer, &program));
        testing::internal::CaptureStdout(); // the compiler's trace of return sizes
        const bool compiled = compiler.compile();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(compiled) << compiler.errorText();
        ASSERT_TRUE(program.findFunction("main", &main));
        ASSERT_TRUE(globals.reset(&program));
    }
    void TearDown() override { scriptPollFlag.store(false); }

    // A poll that stops the run.
    static bool pollStops(void* user) {
        ++*static_cast<int*>(user);
        return true;
    }

    CodeProgram program;
    GlobalStack globals;
    int32_t main = -1;
};

TEST_P(PollTest, ThePollStopsTheRunWhereItIs) {
    for (const bool stepped : {false, true}) {
        ScriptMachine machine(&program, &globals);
        int polls = 0;
        machine.setPoll(pollStops, &polls);
        scriptPollFlag.store(true);
        if (stepped) {
            ASSERT_TRUE(machine.startCall(main, 0, nullptr));
            for (int i = 0; i < 100000 && machine.step(); ++i) {
            }
        } else {
            ASSERT_TRUE(machine.run(main));
        }
        EXPECT_EQ(machine.stopReason(), STOP_INTERRUPTED) << stepped;
        EXPECT_EQ(polls, 1) << stepped;
        EXPECT_EQ(program.code.lineOf(machine.stopIp()), GetParam().line) << stepped;
        EXPECT_FALSE(scriptPollFlag.load()); // cleared once the poll has answered
    }
}

TEST_P(PollTest, WithoutTheFlagNothingIsPolled) {
    ScriptMachine machine(&program, &globals);
    int polls = 0;
    machine.setPoll(pollStops, &polls);
    machine.setStackCap(4096); // the endless recursion ends on the cap instead
    ASSERT_TRUE(machine.startCall(main, 0, nullptr));
    for (int i = 0; i < 20000 && machine.step(); ++i) {
    }
    EXPECT_EQ(polls, 0);
    EXPECT_NE(machine.stopReason(), STOP_INTERRUPTED);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PollTest,
    ::testing::Values(PollCase{"While", "void main() {\n    int a;\n    a = 1;\n"
                                        "    while (a == 1) { a = 1; }\n}\n",
                               4},
                      PollCase{"CountedFor", "void main() {\n    int i;\n"
                                             "    for (i = 0; i < 10; i = i + 0;) { }\n}\n",
                               3},
                      PollCase{"Recursion", "void down(int n) {\n    down(n + 1);\n}\n"
                                            "void main() {\n    down(0);\n}\n",
                               5}),
    [](const ::testing::TestParamInfo<PollCase>& info) { return info.param.name; });

} // namespace
