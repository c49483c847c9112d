/*
 * Checks the stack code the script compiler emits by compiling small sources through the shared
 * helpers and comparing a disassembly of one named function with an expected list of instructions.
 * A table of cases drives the parameterised CodeShape test, and each case also fixes what
 * compiling prints. Further tests compare two sources whose code must match and walk the program's
 * code block word by word to check the line recorded for each word. The last test checks the
 * function and global records of a compiled program. compileSource and functionCode come from
 * ScriptFeHelpers.h; compileSource returns a Compiled result whose ok, error, out and program
 * fields the tests read.
 */
#include "ScriptFeHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One code-shape case, the gtest parameter that CodeShape compiles and checks; name becomes the
// instance's suffix and is what PrintTo shows.
struct ShapeCase {
    const char* name;
    // A complete script, compiled on its own, so every function and struct it uses must be
    // declared in it.
    std::string source;
    // Only this function's code is compared, so calls into other functions show up just as their
    // call sequences.
    std::string function;
    // Expected disassembly, one string per instruction with its operands. Jump operands count
    // words from the end of the jump instruction. In while_jumps_back_to_condition the words run
    // PUSH_REL 0-1, PUSH_CONST 2-3, OP_L_I 4, JUMP_ZERO 5-6, body 7-13, JUMP 14-15 and RET 16. So
    // JUMP_ZERO 9 lands on 7 + 9 = 16, and JUMP -16 lands on 16 - 16 = 0, the condition.
    std::vector<std::string> code;
    // Empty by default. Cases whose source returns a value expect a line with the returned type's
    // size in words: 1 for int, 2 for the struct P of make.
    std::string printed = ""; // what compiling prints
};

// Lets gtest show a failing case by its name instead of a byte dump of the whole struct.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries no state of its own; each instance reads its case through GetParam.
class CodeShape : public testing::TestWithParam<ShapeCase> {};

// The call cases show the frame layout. In sub(a, b), a sits at REL -2, b at REL -3 and the result
// slot at REL -4. A caller reserves the result with ADD_SP 1, pushes b and then a, pushes the
// function id (0 for the first function), CALLs, and drops both arguments with ADD_SP -2. This
// leaves the result on top to be popped into r. A function's end adds a RET after any return's own
// RET.
TEST_P(CodeShape, CompilesTo) {
    // The true argument registers the host names, so the native and predefined-variable cases can
    // resolve itof, counter, host and Vec2.
    const Compiled c = compileSource(GetParam().source, true);
    // ASSERT ends the test on a failed compile, before program is dereferenced below.
    ASSERT_TRUE(c.ok) << c.error;
    // Struct values move with counted forms. For the two-word P, make reads q with PUSH_STR_REL -4
    // 2 and writes its result slot at -6. Field offsets add up: in B { int k; A a; }, a.y is at
    // offset 2, so with pad at global 0 and g at global 1, g.a.y is PUSH_GLOB 3.
    EXPECT_EQ(functionCode(*c.program, GetParam().function), GetParam().code);
    // Output must match exactly, so a case expecting nothing fails if anything at all is printed.
    EXPECT_EQ(c.out, GetParam().printed);
}

// With the host names registered, "itof" is predefined function 1 (id -2) and "counter"
// predefined variable 2 (location -3).
const ShapeCase kShapes[] = {
    {"arguments_run_last_to_first",
     "int sub(int a, int b) { return a - b; }\n"
     "void main() { int x = 1; int y = 2; int r = sub(x, y); }",
     "main",
     {"PUSH_CONST 1", "POP_REL 1", "PUSH_CONST 2", "POP_REL 2", "ADD_SP 1", "PUSH_REL 2",
      "PUSH_REL 1", "PUSH_CONST 0", "CALL", "ADD_SP -2", "POP_REL 3", "RET"},
     "RETURN TYPE SIZE: 1\n"},
    {"parameters_and_result_slot",
     "int sub(int a, int b) { return a - b; }",
     "sub",
     {"PUSH_REL -2", "PUSH_REL -3", "SUB_I", "POP_REL -4", "RET", "RET"},
     "RETURN TYPE SIZE: 1\n"},
    {"argument_code_keeps_its_own_order",
     "int sub(int a, int b) { return a - b; }\n"
     "void main() { int r = sub(sub(1, 2), 3 + 4); }",
     "main",
     {"ADD_SP 1", "PUSH_CONST 3", "PUSH_CONST 4", "ADD_I", "ADD_SP 1", "PUSH_CONST 2",
      "PUSH_CONST 1", "PUSH_CONST 0", "CALL", "ADD_SP -2", "PUSH_CONST 0", "CALL", "ADD_SP -2",
      "POP_REL 1", "RET"},
     "RETURN TYPE SIZE: 1\n"},
    {"struct_result_and_parameters",
     "struct P { int a; float b; }\nP make(int a, P q) { return q; }",
     "make",
     {"PUSH_STR_REL -4 2", "POP_STR_REL -6 2", "RET", "RET"},
     "RETURN TYPE SIZE: 2\n"},
    {"struct_call_reserves_and_drops",
     "struct P { int a; float b; }\nP make(int a, P q) { return q; }\n"
     "void main() { P p; p = make(1, p); make(2, p); }",
     "main",
     {"ADD_SP 2", "PUSH_STR_REL 1 2", "PUSH_CONST 1", "PUSH_CONST 0", "CALL", "ADD_SP -3",
      "POP_STR_REL 1 2", "ADD_SP 2", "PUSH_STR_REL 1 2", "PUSH_CONST 2", "PUSH_CONST 0", "CALL",
      "ADD_SP -3", "ADD_SP -2", "RET"},
     "RETURN TYPE SIZE: 2\n"},
    {"struct_copies_use_counted_forms",
     "struct P { int a; float b; }\nP g;\nvoid main() { P l; l = g; g = l; l.b = g.b; }",
     "main",
     {"PUSH_STR_GLOB 0 2", "POP_STR_REL 1 2", "PUSH_STR_REL 1 2", "POP_STR_GLOB 0 2", "PUSH_GLOB 1",
      "POP_REL 2", "RET"}},
    {"nested_field_offsets",
     "struct A { int x; float y; }\nstruct B { int k; A a; }\nint pad;\nB g;\n"
     "void main() { B l; l.a.y = g.a.y; l.a = g.a; }",
     "main",
     {"PUSH_GLOB 3", "POP_REL 3", "PUSH_STR_GLOB 2 2", "POP_STR_REL 2 2", "RET"}},
    {"for_places_body_before_step",
     "void main() { int i; int s; for (i = 0; i < 3; i = i + 1;) { s = s + i; } }",
     "main",
     {"PUSH_CONST 0", "POP_REL 1", "PUSH_REL 1", "PUSH_CONST 3", "OP_L_I", "JUMP_ZERO 16",
      "PUSH_REL 2", "PUSH_REL 1", "ADD_I", "POP_REL 2", "PUSH_REL 1", "PUSH_CONST 1", "ADD_I",
      "POP_REL 1", "JUMP -23", "RET"}},
    {"while_jumps_back_to_condition",
     "void main() { int i; while (i < 3) i = i + 1; }",
     "main",
     {"PUSH_REL 1", "PUSH_CONST 3", "OP_L_I", "JUMP_ZERO 9", "PUSH_REL 1", "PUSH_CONST 1", "ADD_I",
      "POP_REL 1", "JUMP -16", "RET"}},
    {"if_else_jumps",
     "void main() { int a; if (a == 1) a = 2; else a = 3; }",
     "main",
     {"PUSH_REL 1", "PUSH_CONST 1", "OP_EQ_I", "JUMP_ZERO 6", "PUSH_CONST 2", "POP_REL 1", "JUMP 4",
      "PUSH_CONST 3", "POP_REL 1", "RET"}},
    {"if_condition_continues_after_parenthesis",
     "void main() { bool a; bool b; if (a) == b; }",
     "main",
     {"PUSH_REL 1", "PUSH_REL 2", "OP_EQ_I", "JUMP_ZERO 0", "RET"}},
    {"conditional_and_its_two_jumps",
     "void main() { bool c; int a = c ? 10 : 20; }",
     "main",
     {"PUSH_REL 1", "JUMP_ZERO 4", "PUSH_CONST 10", "JUMP 2", "PUSH_CONST 20", "POP_REL 2", "RET"}},
    {"logic_does_not_short_circuit",
     "void main() { bool a; bool b; bool c = a && b || !a; }",
     "main",
     {"PUSH_REL 1", "PUSH_REL 2", "OP_AND_I", "PUSH_REL 1", "NOT_B", "OP_OR_I", "POP_REL 3",
      "RET"}},
    {"precedence_and_left_association",
     "void main() { int a = 1 - 2 - 3 * 4 % 5 << 1 | 6 ^ 7 & ~8; }",
     "main",
     {"PUSH_CONST 1", "PUSH_CONST 2", "SUB_I",        "PUSH_CONST 3", "PUSH_CONST 4",
      "MUL_I",        "PUSH_CONST 5", "MOD_I",        "SUB_I",        "PUSH_CONST 1",
      "OP_SHL_I",     "PUSH_CONST 6", "PUSH_CONST 7", "PUSH_CONST 8", "NOT_I",
      "OP_AND_I",     "OP_XOR_I",     "OP_OR_I",      "POP_REL 1",    "RET"}},
    {"negative_literal_is_negated",
     "void main() { int a = -5; float f = -(-0.5); }",
     "main",
     {"PUSH_CONST 5", "NEG_I", "POP_REL 1", "PUSH_CONST 1056964608", "NEG_F", "NEG_F", "POP_REL 2",
      "RET"}},
    {"float_operators",
     "void main() { bool b = 1.0 / 2.0 >= 0.5 * 3f - .5; }",
     "main",
     {"PUSH_CONST 1065353216", "PUSH_CONST 1073741824", "DIV_F", "PUSH_CONST 1056964608",
      "PUSH_CONST 1077936128", "MUL_F", "PUSH_CONST 1056964608", "SUB_F", "OP_GE_F", "POP_REL 1",
      "RET"}},
    {"constant_conversions",
     "void main() { float a = 1.2.3; float b = .; int c = 4294967297; int d = 2147483648; }",
     "main",
     {"PUSH_CONST 1067030938", "POP_REL 1", "PUSH_CONST 0", "POP_REL 2", "PUSH_CONST 1",
      "POP_REL 3", "PUSH_CONST -2147483648", "POP_REL 4", "RET"}},
    {"float_constants_near_the_largest_float",
     "void main() { float a = 340282350000000000000000000000000000000.0;\n"
     "float b = 340282356779733661637539395458142568448.0; }",
     "main",
     {"PUSH_CONST 2139095039", "POP_REL 1", "PUSH_CONST 2139095040", "POP_REL 2", "RET"}},
    {"strings_get_their_own_entries",
     "void main() { string s = \"a\"; bool e = \"a\" == s; }",
     "main",
     {"PUSH_CONST 0", "POP_REL 1", "PUSH_CONST 1", "PUSH_REL 1", "OP_EQ_I", "POP_REL 2", "RET"}},
    {"function_value_call",
     "int twice(int v) { return v + v; }\n"
     "void main() { int(int) f; f = twice; int r = f(2); }",
     "main",
     {"PUSH_CONST 0", "POP_REL 1", "ADD_SP 1", "PUSH_CONST 2", "PUSH_REL 1", "CALL", "ADD_SP -1",
      "POP_REL 2", "RET"},
     "RETURN TYPE SIZE: 1\n"},
    {"native_call_result_dropped",
     "void main() { itof(3); float f = itof(4); }",
     "main",
     {"ADD_SP 1", "PUSH_CONST 3", "PUSH_CONST -2", "CALL", "ADD_SP -1", "ADD_SP -1", "ADD_SP 1",
      "PUSH_CONST 4", "PUSH_CONST -2", "CALL", "ADD_SP -1", "POP_REL 1", "RET"}},
    {"predefined_variables_use_global_forms",
     "void main() { counter = 2; int c = counter; Vec2 v = host; host = v; }",
     "main",
     {"PUSH_CONST 2", "POP_GLOB -3", "PUSH_GLOB -3", "POP_REL 1", "PUSH_STR_GLOB -1 2",
      "POP_STR_REL 2 2", "PUSH_STR_REL 2 2", "POP_STR_GLOB -1 2", "RET"}},
    {"empty_statements_emit_nothing",
     "void main() { ; int a; a = 1; ; return; }",
     "main",
     {"PUSH_CONST 1", "POP_REL 1", "RET", "RET"}},
    {"expression_statement_drops_value",
     "void main() { 1 + 2; }",
     "main",
     {"PUSH_CONST 1", "PUSH_CONST 2", "ADD_I", "ADD_SP -1", "RET"}},
    {"recursion_calls_itself",
     "int f(int n) { return f(n); }",
     "f",
     {"ADD_SP 1", "PUSH_REL -2", "PUSH_CONST 0", "CALL", "ADD_SP -1", "POP_REL -3", "RET", "RET"},
     "RETURN TYPE SIZE: 1\n"},
};

// Each instance is named after its case, for example Compiler/CodeShape.CompilesTo/if_else_jumps.
INSTANTIATE_TEST_SUITE_P(Compiler, CodeShape, testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// An else-if chain is compiled in a loop, but to the very code of the nested form.
TEST(CodeShapeProgram, ElseIfChainIsTheNestedForm) {
    // The chain tests a against 0, 1 and 2, and takes a final else.
    const Compiled chain = compileSource("void main() { int a = 2; int b;\n"
                                         "  if (a == 0) b = 1; else if (a == 1) b = 2;\n"
                                         "  else if (a == 2) { b = 3; } else b = 4; }");
    // The same tests with each later if wrapped in its own block inside the else.
    const Compiled nested = compileSource("void main() { int a = 2; int b;\n"
                                          "  if (a == 0) b = 1; else { if (a == 1) b = 2;\n"
                                          "  else { if (a == 2) { b = 3; } else b = 4; } } }");
    ASSERT_TRUE(chain.ok) << chain.error;
    ASSERT_TRUE(nested.ok) << nested.error;
    // Whole instruction lists are compared, so the jump offsets must also agree word for word.
    EXPECT_EQ(functionCode(*chain.program, "main"), functionCode(*nested.program, "main"));
}

// After "else", "if" is a keyword only where a statement would take it for one: here the
// then-part declared a variable called "if", so "else if = 2;" assigns it.
TEST(CodeShapeProgram, ElseFollowedByAVariableNamedIf) {
    // The then-part is a single unbraced declaration, and the else branch then uses the declared
    // name.
    const Compiled c = compileSource("void main() { if (true) int if = 1; else if = 2; }");
    const Compiled braced = compileSource("void main() { if (true) int if = 1; else { if = 2; } }");
    ASSERT_TRUE(c.ok) << c.error;
    // Matching the braced form shows that else if = 2 compiled as a plain assignment, not as the
    // start of an else-if chain.
    EXPECT_EQ(functionCode(*c.program, "main"), functionCode(*braced.program, "main"));
}

// The line table: every word carries the line of the last token read before it was
// emitted. A call is placed on the line of the callee's name, wherever its arguments
// end, and a for loop's step keeps its own lines after it is moved behind the body.
TEST(CodeShapeProgram, EveryWordHasItsLine) {
    const Compiled c = compileSource("int f(int z) {\n"       // 1
                                     "  return 5 /\n"         // 2
                                     "    z;\n"               // 3
                                     "}\n"                    // 4
                                     "void main() { int i;\n" // 5
                                     "  i = f(\n"             // 6
                                     "    1);\n"              // 7
                                     "  for (i = 0; i < 2;\n" // 8
                                     "       i = i + 1;) {\n" // 9
                                     "    i = i; }\n"         // 10
                                     "}\n");                  // 11
    // Stops here on a failed compile, since program is dereferenced next.
    ASSERT_TRUE(c.ok) << c.error;
    const CodeBlock& code = c.program->code;
    std::vector<std::string> lines;
    // Steps from opcode to opcode. kOpcodeInfo gives each opcode's operand count, and i skips that
    // many operand words; a wrong count would misread operands as opcodes.
    for (int32_t i = 0; i < code.size();) {
        const int32_t op = code.word(i);
        // Records each instruction as its opcode name and line, in the same form as expected
        // below.
        lines.push_back(std::string(kOpcodeInfo[op].name) + " " + std::to_string(code.lineOf(i)));
        // Operand words must carry the same line as their opcode, so a lookup at any word of an
        // instruction gives one answer.
        for (int k = 1; k <= kOpcodeInfo[op].operands; ++k)
            EXPECT_EQ(code.lineOf(i + k), code.lineOf(i)) << "operand of word " << i;
        i += 1 + kOpcodeInfo[op].operands;
    }
    const std::vector<std::string> expected = {
        "PUSH_CONST 2", "PUSH_REL 3",   "DIV_I 3",      "POP_REL 3",    "RET 3",
        "RET 4", // f
        "ADD_SP 6",     "PUSH_CONST 7", "PUSH_CONST 6", "CALL 6",       "ADD_SP 6",
        "POP_REL 7", // i = f(1)
        "PUSH_CONST 8", "POP_REL 8",    "PUSH_REL 8",   "PUSH_CONST 8", "OP_L_I 8",
        "JUMP_ZERO 8",                // for (i = 0; i < 2;
        "PUSH_REL 10",  "POP_REL 10", // the body
        "PUSH_REL 9",   "PUSH_CONST 9", "ADD_I 9",      "POP_REL 9",    "JUMP 10",  "RET 11"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(code.lineOf(-1), 0);
    EXPECT_EQ(code.lineOf(code.size()), 0);
}

TEST(CodeShapeProgram, FunctionsAndGlobalsAreRecorded) {
    // Globals and functions are interleaved to show that each kind is recorded apart from the
    // other.
    const Compiled c = compileSource("int a;\nvoid f() { }\nfloat b;\nint g(int x) { int y; }");
    ASSERT_TRUE(c.ok) << c.error;
    const CodeProgram& p = *c.program;
    ASSERT_EQ(p.functions.size(), 2u);
    // The empty body of f compiles to a single RET, so g starts at word 1.
    EXPECT_EQ(p.functions[0].codeOfs, 0);
    EXPECT_EQ(p.functions[1].codeOfs, 1);
    // Only the local y counts; the parameter x is addressed at a negative offset and is not
    // included.
    EXPECT_EQ(p.functions[1].localSize, 1);
    // Only the globals a and b are recorded, in source order, with b second despite f lying
    // between them.
    ASSERT_EQ(p.variables.size(), 2u);
    EXPECT_EQ(p.variables[1].name, "b");
    // a and b take one word each.
    EXPECT_EQ(p.globalWords(), 2);
    EXPECT_EQ(p.globalCount, -1);
}

} // namespace
