// Whole scripts, compiled, run both ways: run() over the translation and step() over
// the original code must end in the same state, with the result the script computes.
#include "VmTestSupport.h"

#include "script/Compiler.h"
#include "script/LexemeParser.h"

#include <bit>
#include <cmath>
#include <string>

using namespace vmtest;

namespace {

// Reads argument 0 as a float, takes the cosine in double and returns it narrowed to float, the
// same path the C++ expectation in FloatsThroughNatives takes.
void nativeCos(ScriptInterface* s) {
    float x = 0;
    s->getArgFloat(0, &x);
    s->setReturnFloat(static_cast<float>(std::cos(static_cast<double>(x))));
}

void nativeItof(ScriptInterface* s) {
    int32_t i = 0;
    s->getArgInt(0, &i);
    s->setReturnFloat(static_cast<float>(i));
}

struct ScriptCase {
    const char* name;
    const char* text;
    int32_t result;      // the first global word after the run
    bool returns = true; // main returns (rather than stopping on a fatal condition)
};

class CompiledProgramTest : public ::testing::TestWithParam<ScriptCase> {};

// Both natives are registered before compiling so the scripts can call cos and itof. main runs
// once through runFast and once through runStepped, and the two outcomes must be equal.
TEST_P(CompiledProgramTest, RunAndStepAgree) {
    const ScriptCase& c = GetParam();
    CodeProgram program;
    const TypeId floatParam[] = {PT_FLOAT}, intParam[] = {PT_INT};
    scriptRegisterFunction(&program, "cos", nativeCos, PT_FLOAT, 1, floatParam);
    scriptRegisterFunction(&program, "itof", nativeItof, PT_FLOAT, 1, intParam);
    std::string text = c.text;
    // The length includes the terminating NUL, which ends the token stream.
    LexemeParser lexer(text.c_str(), static_cast<int32_t>(text.size()) + 1);
    CCodeCompiler compiler;
    ASSERT_TRUE(compiler.construct(&lexer, &program));
    // The compiler prints while compiling; the output is captured and thrown away so it does not
    // mix into the test log.
    testing::internal::CaptureStdout(); // the compiler's trace of return sizes
    bool compiled = compiler.compile();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(compiled) << compiler.errorText();
    int32_t main = -1;
    ASSERT_TRUE(program.findFunction("main", &main));

    Outcome fast = runFast(program, main);
    EXPECT_EQ(fast, runStepped(program, main));
    // ip is -1 only when main has returned, so a script that stops on a fault must leave it
    // elsewhere.
    EXPECT_EQ(fast.ip == -1, c.returns);
    ASSERT_FALSE(fast.globals.empty());
    EXPECT_EQ(fast.globals[0], c.result);
}

// Gives a float's bit pattern, so a float global can be compared as the int32 word in globals[0].
int32_t fb(float f) {
    return std::bit_cast<int32_t>(f);
}

// Fib(15) is 610. In FunctionValues, twice(20) is 40, plus 1 is 41, and 41 << 1 is 82.
// DivisionByZeroStopsMain keeps 5, because the division by zero stops main before the next store.
INSTANTIATE_TEST_SUITE_P(
    Scripts, CompiledProgramTest,
    ::testing::Values(ScriptCase{"Fib", R"(
            int result;
            int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
            void main() { result = fib(15); })",
                                 610},
                      ScriptCase{"CountedLoops", R"(
            int result;
            void main() {
                int i; int j; int s; s = 0;
                for (i = 0; i < 30; i = i + 1;) {
                    j = 10;
                    while (j > i) { s = s + (i ^ j) % 7; j = j - 1; }
                    if (i % 3 == 0) s = s - 1; else s = s + 2;
                }
                result = s;
            })",
                                 [] { // the same in C++
                                     int s = 0;
                                     for (int i = 0; i < 30; i = i + 1) {
                                         // The script's inner while loop, written as a for.
                                         for (int j = 10; j > i; j = j - 1)
                                             s = s + (i ^ j) % 7;
                                         s = i % 3 == 0 ? s - 1 : s + 2;
                                     }
                                     return s;
                                 }()},
                      ScriptCase{"StructuresInAndOut", R"(
            struct V { int x; int y; int z; }
            V result;
            V turn(V v, int k) { V r; r.x = v.y + k; r.y = v.z; r.z = v.x * k; return r; }
            void main() {
                V v; int i; v.x = 1; v.y = 2; v.z = 3;
                for (i = 0; i < 20; i = i + 1;) { v = turn(v, i); }
                result = v;
            })",
                                 [] {
                                     // Unsigned arithmetic wraps like the script's 32-bit words
                                     // do, whereas signed overflow in C++ would be undefined.
                                     uint32_t x = 1, y = 2, z = 3;
                                     for (uint32_t i = 0; i < 20; ++i) {
                                         uint32_t nx = y + i, ny = z, nz = x * i;
                                         x = nx, y = ny, z = nz;
                                     }
                                     return static_cast<int32_t>(x);
                                 }()},
                      ScriptCase{"FloatsThroughNatives", R"(
            float result;
            void main() {
                float s; int i; s = 0.0;
                for (i = 0; i < 50; i = i + 1;) { s = s + cos(itof(i)) * 0.5 - 0.25; }
                result = s;
            })",
                                 [] {
                                     // Float sums with the cosine taken in double, step by step as
                                     // the script does, so the final bits can match exactly.
                                     float s = 0.0f;
                                     for (int i = 0; i < 50; ++i)
                                         s = s +
                                             static_cast<float>(std::cos(static_cast<double>(i))) *
                                                 0.5f -
                                             0.25f;
                                     return fb(s);
                                 }()},
                      ScriptCase{"FunctionValues", R"(
            int result;
            int twice(int x) { return x * 2; }
            int apply(int(int) f, int x) { return f(x) + 1; }
            void main() { int(int) g; g = twice; result = apply(g, 20) << 1; })",
                                 82},
                      ScriptCase{"DivisionByZeroStopsMain", R"(
            int result;
            void main() { int z; result = 5; z = 0; result = 7 / z; result = 9; })",
                                 5, false}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

} // namespace
