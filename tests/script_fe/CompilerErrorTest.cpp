#include "ScriptFeHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One failing source and the whole error text it must produce. The text is compared exactly,
// including the trailing newline that some messages carry.
struct ErrorCase {
    const char* name;
    std::string source;
    std::string error;
    // True for the cases that name Vec2, host, nothing, broken or itof, so compileSource registers
    // the host names for them.
    bool withHost = false;
};

// Shows a failing case by its name in gtest output.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries no state of its own; each instance reads its case through GetParam.
class CompilerErrors : public testing::TestWithParam<ErrorCase> {};

// Columns are those of the reader, not of the offending token. For the ten-character source int x
// = y;, the reported col is 12.
TEST_P(CompilerErrors, ReportsFirstErrorAtReaderPosition) {
    const Compiled c = compileSource(GetParam().source, GetParam().withHost);
    // EXPECT rather than ASSERT, so the error text is still compared when a source unexpectedly
    // compiles.
    EXPECT_FALSE(c.ok);
    // first_error_kept expects the message from int a = 1.0, not the one bool b = 1 would give, so
    // a later error never replaces the first.
    EXPECT_EQ(c.error, GetParam().error);
}

// The reader stands just past the look-ahead token when an error is reported.
const ErrorCase kErrorCases[] = {
    {"top_level_initialiser", "int x = y;",
     "error: line 1 col 12 - the initial value of x must be an int literal, like 5 or -5; "
     "compute other values in main"},
    {"top_level_initialiser_two_values", "int x = 5 6;",
     "error: line 1 col 14 - the initial value of x must be an int literal, like 5 or -5; "
     "compute other values in main"},
    {"struct_trailing_semicolon", "struct P { int a; float b; };",
     "error: line 1 col 31 - expected a type name, found ;"},
    {"for_step_without_semicolon", "void main() { int i; for (i = 0; i < 3; i = i + 1) { } }",
     "error: line 1 col 54 - expected ;, found )"},
    {"local_named_like_global", "int g;\nvoid main() { int g; }",
     "error: line 2 col 22 - variable \"g\" has already been defined"},
    {"local_named_like_parameter", "void f(int a) { int a; }",
     "error: line 1 col 24 - variable \"a\" has already been defined"},
    {"global_defined_twice", "int g;\nfloat g;",
     "error: line 2 col 10 - variable \"g\" has already been defined"},
    {"missing_closing_brace", "void main() {\n  int a;\n",
     "error: line 3 col 2 - expected } or stmt, found EOF"},
    {"return_without_value", "int f() { return; }",
     "error: line 1 col 21 - expected a return value type 3"},
    {"add_differing", "void main() { float f = 1 + 2.0; }",
     "error: line 1 col 36 - tried to add/sub exprs of differing type"},
    {"mod_differing", "void main() { int i = 5 % 2.0; }",
     "error: line 1 col 34 - tried to mul/div/mod exprs of differing type"},
    {"shift_float", "void main() { int x; int y = x << 2.0; }",
     "error: line 1 col 42 - shifting variables of non-int type"},
    {"conditional_mismatch", "void main() { int a = true ? 1 : 2.0; }",
     "error: line 1 col 41 - expression types within ?: do not match"},
    {"conditional_needs_bool", "void main() { int a = 1 ? 2 : 3; }",
     "error: line 1 col 29 - expected a bool before ?"},
    {"conditional_needs_colon", "void main() { int a = true ? 2 3; }",
     "error: line 1 col 35 - expected a : after ?"},
    {"too_many_arguments", "void f(int a) { }\nvoid main() { f(1, 2); }",
     "error: line 2 col 23 - I didn't expect any more params"},
    {"no_arguments", "void f(int a) { }\nvoid main() { f(); }",
     "error: line 2 col 20 - I expected some expressions"},
    {"too_few_arguments", "void g(int a, int b, int c) { }\nvoid main() { g(1); }",
     "error: line 2 col 21 - I expected 2 more params"},
    {"argument_type", "void f(int a) { }\nvoid main() { f(1.5); }",
     "error: line 2 col 23 - exprlist: expr type 4 / float should be 3 / int"},
    {"call_unclosed", "void f(int a) { }\nvoid main() { f(1; }",
     "error: line 2 col 22 - i expected a closing parenthesis, i got a TOKEN_SEMICOLON"},
    {"dot_on_int", "void main() { int s; s.k = 1; }",
     "error: line 1 col 26 - tried to . an un-structed variable type"},
    {"unknown_field", "struct S { int a; }\nvoid main() { S s; s.zz = 1; }",
     "error: line 2 col 29 - got an invalid named field: zz\n"},
    {"doubled_prefix", "void main() { int x; int y = - -x; }",
     "error: line 1 col 35 - expected a name!, i got a TOKEN_SUB"},
    {"chained_comparison", "void main() { int a; int b; int c; bool r = a < b < c; }",
     "error: line 1 col 58 - comparing differing sizes"},
    {"or_left", "void main() { bool b = 1 || true; }",
     "error: line 1 col 34 - expected a bool before ||"},
    {"or_right", "void main() { bool b = true || 1; }",
     "error: line 1 col 37 - expected a bool after ||"},
    {"and_left", "void main() { bool b = 1 && true; }",
     "error: line 1 col 34 - expected a bool before &&"},
    {"and_right", "void main() { bool b = true && 1; }",
     "error: line 1 col 37 - expected a bool after &&"},
    {"bitor_left", "void main() { int i = true | 1; }",
     "error: line 1 col 32 - expected an int before |"},
    {"bitor_right", "void main() { int i = 1 | 1.0; }",
     "error: line 1 col 34 - expected an int after |"},
    {"xor_left", "void main() { int i = 1.0 ^ 1; }",
     "error: line 1 col 31 - expected an int before ^"},
    {"xor_right", "void main() { int i = 1 ^ false; }",
     "error: line 1 col 36 - expected an int after ^"},
    {"bitand_left", "void main() { int i = \"s\" & 1; }",
     "error: line 1 col 31 - expected an int before &"},
    {"bitand_right", "void main() { int i = 1 & \"s\"; }",
     "error: line 1 col 34 - expected an int after &"},
    {"equality_differing", "void main() { bool b = 1 == 1.0; }",
     "error: line 1 col 36 - comparing differing sizes"},
    {"equality_non_unit", "struct P { int a; int b; }\nvoid main() { P p; P q; bool b = p == q; }",
     "error: line 2 col 44 - comparing variables of non-unit size"},
    {"relational_non_numeric", "void main() { bool b = true < false; }",
     "error: line 1 col 40 - comparing variables of non-numeric type"},
    {"add_undefined", "void main() { bool b = true + false; }",
     "error: line 1 col 40 - tried to add/sub exprs of an undefined type"},
    {"mul_undefined", "void main() { bool b = true * false; }",
     "error: line 1 col 40 - tried to mul/div/mod exprs of an undefined type"},
    {"mod_float", "void main() { float f = 1.0 % 2.0; }",
     "error: line 1 col 38 - mod is undefined for floats"},
    {"negate_bool", "void main() { bool b = -true; }",
     "error: line 1 col 33 - tried to negate a non-int/float"},
    {"not_int", "void main() { bool b = !1; }",
     "error: line 1 col 30 - ! expects a proceeding bool type"},
    {"complement_float", "void main() { float f = ~1.0; }",
     "error: line 1 col 33 - ~ expects a proceeding int type"},
    {"missing_parenthesis", "void main() { int a = (1 + 2; }",
     "error: line 1 col 33 - I WANTED A CLOSING PARENTHESIS!"},
    {"undefined_name", "void main() { y = 1; }",
     "error: line 1 col 21 - the variable y has not been defined"},
    {"undefined_in_expression", "void main() { int a = 1 + y; }",
     "error: line 1 col 32 - the variable y has not been defined"},
    {"not_a_function", "void main() { int v; v(1); }",
     "error: line 1 col 26 - the variable is not declared as a function type"},
    {"bad_primary", "void main() { int a = [; }",
     "error: line 1 col 26 - expected a name!, i got a TOKEN_BRACKET_OPEN"},
    {"decl_type", "void main() { int a = 1.0; }",
     "error: line 1 col 30 - stmt_decl: expr type 4 / float should be 3 / int"},
    {"decl_void", "void main() { int a = ; }",
     "error: line 1 col 27 - stmt_decl: expr type 1 / void should be 3 / int"},
    {"return_type", "int f() { return true; }",
     "error: line 1 col 26 - stmt_return: expr type 2 / bool should be 3 / int"},
    {"assign_type", "void main() { int a; a = 2.5; }",
     "error: line 1 col 33 - stmt: expr type 4 / float should be 3 / int"},
    {"not_a_statement", "void main() { int a; a; }", "error: line 1 col 27 - not a statement"},
    {"missing_semicolon", "void main() { int a = 1 int b; }",
     "error: line 1 col 31 - expected ;, found int"},
    {"decl_without_name", "void main() { int = 5; }",
     "error: line 1 col 23 - expected <variable type> <variable name>..."},
    {"unknown_typename", "foo x;", "error: line 1 col 7 - foo is not a valid typename"},
    {"not_a_type", "5;", "error: line 1 col 4 - expected a type name, found 5"},
    {"comma_in_function_type", "int(int float) g;",
     "error: line 1 col 16 - expected a comma, found float"},
    {"function_name_missing", "int 5;",
     "error: line 1 col 8 - expected <function type> <function name>..."},
    {"struct_name_missing", "struct 5 { }", "error: line 1 col 12 - expected <structure name> ..."},
    {"struct_brace_missing", "struct P int a; }",
     "error: line 1 col 16 - expected { after structure name"},
    {"struct_builtin_name", "struct int { int a; }",
     "error: line 1 col 20 - messed up when registering a structure"},
    {"struct_field_name_missing", "struct P { int 5; }",
     "error: line 1 col 19 - expected <structure field name>"},
    {"struct_field_semicolon", "struct P { int a }",
     "error: line 1 col 20 - I expected a semicolon!"},
    {"struct_holds_itself", "struct A { A a; }",
     "error: line 1 col 17 - structure A cannot contain itself"},
    {"struct_holds_itself_indirectly", "struct A { int x; }\nstruct B { A a; }\nstruct A { B b; }",
     "error: line 3 col 17 - structure A cannot contain itself"},
    {"struct_continued_after_global", "struct S { int a; }\nS g;\nint h;\nstruct S { int b; }",
     "error: line 4 col 18 - structure S is already in use"},
    {"struct_continued_after_signature",
     "struct S { int a; }\nstruct T { S s; }\nvoid f(T t) { }\nstruct S { int b; }",
     "error: line 4 col 18 - structure S is already in use"},
    {"struct_continued_after_host_variable", "struct Vec2 { float z; }",
     "error: line 1 col 23 - structure Vec2 is already in use", true},
    {"parameter_name_missing", "void f(int) { }",
     "error: line 1 col 15 - I expected a parameter name, found )"},
    {"parameter_list_unclosed", "void f(int a; { }",
     "error: line 1 col 17 - expected a closing parenthesis, found ;"},
    {"body_missing", "void f() int a;", "error: line 1 col 16 - expected {, found int"},
    {"if_without_parenthesis", "void main() { if true; }",
     "error: line 1 col 24 - expected ( after \"if\""},
    {"if_condition_not_bool", "void main() { if (1) { } }",
     "error: line 1 col 26 - expected a boolean expression in the \"if\""},
    {"if_parenthesis_starts_condition", "void main() { int a; int b; if (a) - b; }",
     "error: line 1 col 43 - expected a boolean expression in the \"if\""},
    {"while_without_parenthesis", "void main() { while true; }",
     "error: line 1 col 27 - expected ( after \"while\""},
    {"while_condition_not_bool", "void main() { while (1) { } }",
     "error: line 1 col 29 - expected a boolean expression in the \"while\""},
    {"for_without_parenthesis", "void main() { int i; for i = 0; i < 3; i = i + 1;) { } }",
     "error: line 1 col 30 - expected ( after \"for\""},
    {"for_condition_not_bool", "void main() { int i; for (i = 0; 1; i = i + 1;) { } }",
     "error: line 1 col 39 - for arg 2 expected boolean type"},
    {"for_condition_semicolon", "void main() { int i; for (i = 0; i < 3) { } }",
     "error: line 1 col 43 - expected ; after \"for\""},
    {"for_close_missing", "void main() { int i; for (i = 0; i < 3; i = i + 1; ; }",
     "error: line 1 col 56 - expected ) after \"for\", found ;"},
    {"nine_parameters", "void f(int a, int b, int c, int d, int e, int f, int g, int h, int i) { }",
     "error: line 1 col 71 - too many parameters, at most 8"},
    {"nine_parameter_type", "void(int, int, int, int, int, int, int, int, int) v;",
     "error: line 1 col 53 - too many parameters, at most 8"},
    {"first_error_kept", "void main() {\n  int a = 1.0;\n  bool b = 1;\n}",
     "error: line 3 col 8 - stmt_decl: expr type 4 / float should be 3 / int"},
    {"predef_field", "void main() { float f = host.x; }",
     "error: line 1 col 32 - cannot select a field of predefined variable host", true},
    {"predef_invalid_type", "void main() { int a = nothing; }",
     "error: line 1 col 34 - somehow I am returning a PT_INVALID labelType!", true},
    {"native_broken_signature", "void main() { broken(); }",
     "error: line 1 col 24 - WHAT IS UP?! WE GOT A VALID FUNCTION broken INDEX -1 WITH INVALID "
     "TYPE!\n",
     true},
    {"native_argument", "void main() { float f = itof(1.0); }",
     "error: line 1 col 36 - exprlist: expr type 4 / float should be 3 / int", true},
};

// Each instance is named after its case, so a failure shows which source broke.
INSTANTIATE_TEST_SUITE_P(Compiler, CompilerErrors, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A source that must compile; neither its code nor its output is checked.
struct GoodCase {
    const char* name;
    std::string source;
};

void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class CompilerAccepts : public testing::TestWithParam<GoodCase> {};

// Host names are registered for every good case, as the natives case needs them.
TEST_P(CompilerAccepts, CompilesWithoutError) {
    const Compiled c = compileSource(GetParam().source, true);
    EXPECT_TRUE(c.ok) << c.error;
    // A clean compile must also leave the error text empty, not only set ok.
    EXPECT_STREQ(c.error.c_str(), "");
}

// With kErrorCases these cases fix the grammar's corners. A for step needs its own semicolon
// before ), and a struct must not have one after its closing brace. A struct may be reopened to
// add fields while only locals use it, but not once a global, a function signature or a host
// variable does.
const GoodCase kGoodCases[] = {
    {"empty_script", ""},
    {"comments_only", "// nothing\n/* here */"},
    {"for_with_step_semicolon", "void main() { int i; for (i = 0; i < 3; i = i + 1;) { } }"},
    {"for_with_declaration", "void main() { for (int i = 0; i < 3; i = i + 1;) i = i; }"},
    {"struct_without_trailing_semicolon", "struct P { int a; float b; }"},
    {"struct_continued", "struct P { int a; }\nstruct P { float b; }\n"
                         "void main() { P p; p.b = 1.0; }"},
    {"struct_continued_after_local", "struct P { int a; }\nvoid f() { P p; }\n"
                                     "struct P { int b; }\nvoid main() { P p; p.b = 1; }"},
    {"parameter_hides_global", "int g;\nvoid f(float g) { float h = g; }"},
    {"recursion", "int fact(int n) { if (n < 2) return 1; return n * fact(n - 1); }"},
    {"string_literals_compare", "void main() { bool same = \"a\" == \"a\"; }"},
    {"function_values", "int twice(int v) { return v + v; }\n"
                        "void main() { int(int) f; f = twice; int r = f(2); }"},
    {"function_type_parameter", "int apply(int(int) f, int v) { return f(v); }"},
    {"empty_statements", "void main() { ; ; { } }"},
    {"keyword_as_variable", "int if;\nvoid main() { if = 3; }"},
    {"natives", "void main() { float f = itof(3); counter = 2; Vec2 v = host; host = v; }"},
    {"negative_literals", "void main() { int a = -5; float b = -(-1.5); }"},
    {"eight_parameters", "void f(int a, int b, int c, int d, int e, int f, int g, int h) { }"},
    {"else_chain",
     "void main() { int a; if (a == 1) a = 2; else if (a == 2) { a = 3; } else a = 4; }"},
    {"nested_struct_fields", "struct A { int x; float y; }\nstruct B { int k; A a; }\n"
                             "B g;\nvoid main() { g.a.y = 2.0; float f = g.a.y; }"},
    {"void_call_statement", "void f() { }\nvoid main() { f(); return; }"},
    {"float_forms", "void main() { float a = 1.2.3; float b = 5.; float c = .5; float d = 3f; }"},
};

// Instances are named after their case, as in the other tables.
INSTANTIATE_TEST_SUITE_P(Compiler, CompilerAccepts, testing::ValuesIn(kGoodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// construct needs both a lexer and a program; each missing one is reported, and compile then
// returns false.
TEST(CompilerSetup, MissingLexerOrProgramIsReported) {
    CodeProgram program;
    CCodeCompiler noLexer;
    // With no lexer there is no position to report, so line and col are 0.
    EXPECT_FALSE(noLexer.construct(nullptr, &program));
    EXPECT_STREQ(noLexer.errorText(),
                 "error: line 0 col 0 - CCodeCompiler - got a null lexeme parser");
    // compile after a failed construct also returns false.
    EXPECT_FALSE(noLexer.compile());

    // The second argument is the length of the text, 15 characters.
    LexemeParser lexer("void main() { }", 15);
    CCodeCompiler noProgram;
    EXPECT_FALSE(noProgram.construct(&lexer, nullptr));
    EXPECT_STREQ(noProgram.errorText(),
                 "error: line 1 col 11 - CCodeCompiler - got a null program object");
    EXPECT_FALSE(noProgram.compile());

    // A compiler that was never constructed reports the same null-lexer message from compile
    // alone.
    CCodeCompiler unset;
    EXPECT_FALSE(unset.compile());
    EXPECT_STREQ(unset.errorText(),
                 "error: line 0 col 0 - CCodeCompiler - got a null lexeme parser");
}

// Long error texts are cut at kMaxErrorText characters.
TEST(CompilerErrorText, IsCutTo255Characters) {
    const std::string name(250, 'v');
    // Uses an undefined name long enough to push the message past the limit.
    const Compiled c = compileSource("void main() { int a = " + name + "; }");
    ASSERT_FALSE(c.ok);
    const std::string whole = "line 1 col 277 - the variable " + name + " has not been defined";
    // The "error: " prefix is not counted toward the cut.
    EXPECT_EQ(c.error, "error: " + whole.substr(0, CCodeCompiler::kMaxErrorText));
}

// A clean compile leaves the error text empty.
TEST(CompilerErrorText, StaysEmptyOnSuccess) {
    const Compiled c = compileSource("void main() { }");
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.error, "");
}

// Deep nesting is reported, never followed down into a stack overflow.
struct DeepCase {
    // The source is prefix, then open repeated 10000 times, middle, close repeated 10000 times and
    // suffix, placed in main after int a = 1;.
    const char* name;
    std::string prefix, open, middle, close, suffix;
    // A substring the error must contain; the position part is not checked.
    std::string message;
};

// Shows a failing case by its name in gtest output.
void PrintTo(const DeepCase& c, std::ostream* os) {
    *os << c.name;
}

class CompilerDeepNesting : public testing::TestWithParam<DeepCase> {};

// Each case must end in a depth error, not a crash.
TEST_P(CompilerDeepNesting, IsAnErrorNotACrash) {
    const DeepCase& d = GetParam();
    // id gives the call_arguments case a one-parameter function to nest.
    std::string source = "int id(int v) { return v; }\nvoid main() { int a = 1; " + d.prefix;
    // 10000 levels lies far beyond the limit, so the depth error must come long before the input
    // ends.
    for (int i = 0; i < 10000; ++i)
        source += d.open;
    // The unclosed cases leave middle and close empty, so the source ends inside the nesting; the
    // depth message must still be the one reported.
    source += d.middle;
    for (int i = 0; i < 10000; ++i)
        source += d.close;
    // Closes main; for the brace cases this follows the nested blocks.
    source += d.suffix + " }";
    const Compiled c = compileSource(source);
    EXPECT_FALSE(c.ok);
    // Only the message substring is checked, since the reported position varies with each case's
    // text.
    EXPECT_NE(c.error.find(d.message), std::string::npos) << c.error;
}

// Expressions, statements and types each have their own limit, so the message names
// what is nested, whatever else the nesting passes through.
const DeepCase kDeepCases[] = {
    {"parentheses", "a = ", "(", "a", ")", ";", "expressions nested too deeply"},
    {"negations", "a = ", "-(", "a", ")", ";", "expressions nested too deeply"},
    {"call_arguments", "a = ", "id(", "a", ")", ";", "expressions nested too deeply"},
    {"unclosed_parentheses", "a = ", "(", "", "", "", "expressions nested too deeply"},
    {"braces", "", "{", "a = 1;", "}", "", "statements nested too deeply"},
    {"unclosed_braces", "", "{", "", "", "", "statements nested too deeply"},
    {"if_chain", "", "if (true) ", "a = 1;", "", "", "statements nested too deeply"},
    {"while_chain", "", "while (false) ", "a = 1;", "", "", "statements nested too deeply"},
};

// Instances are named after their case.
INSTANTIATE_TEST_SUITE_P(Compiler, CompilerDeepNesting, testing::ValuesIn(kDeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Types have their own limit; only a function type can nest one inside another.
TEST(CompilerDeepNestingTypes, FunctionTypesNestTooDeeply) {
    std::string source;
    // 10000 unclosed "int(" at top level, with no statement or expression around them.
    for (int i = 0; i < 10000; ++i)
        source += "int(";
    const Compiled c = compileSource(source);
    EXPECT_FALSE(c.ok);
    EXPECT_NE(c.error.find("types nested too deeply"), std::string::npos) << c.error;
}

// The limit is 256 levels of each kind: 300 parentheses are refused, with the limit
// named, while 250 inside 250 nested blocks are fine.
TEST(CompilerDeepNestingTypes, TheLimitIsPerKind) {
    // nested(p, b) puts p parentheses around 1 inside b braced blocks. For example, nested(1, 1)
    // gives "void main() { int a; {a = (1);} }".
    auto nested = [](int parentheses, int blocks) {
        std::string expr = std::string(parentheses, '(') + "1" + std::string(parentheses, ')');
        return "void main() { int a; " + std::string(blocks, '{') + "a = " + expr + ";" +
               std::string(blocks, '}') + " }";
    };
    // 300 parentheses with no blocks at all exceed the expression limit alone, and the message
    // must state the 256-level count.
    const Compiled refused = compileSource(nested(300, 0));
    EXPECT_NE(refused.error.find("expressions nested too deeply, at most 256 levels"),
              std::string::npos)
        << refused.error;
    // 500 levels in total are accepted, because the 250 parentheses and the 250 blocks are each
    // counted against their own limit.
    const Compiled fine = compileSource(nested(250, 250));
    EXPECT_TRUE(fine.ok) << fine.error;
}

// Nesting of ordinary depth must never trip the limits.
TEST(CompilerDeepNestingTypes, ModerateNestingStillCompiles) {
    // Builds ((...(1 + 1) + 1)...) 100 deep.
    std::string expr = "1";
    for (int i = 0; i < 100; ++i)
        expr = "(" + expr + " + 1)";
    std::string body = "a = " + expr + ";";
    // Wraps the assignment in 50 braced ifs, each also holding the parentheses above.
    for (int i = 0; i < 50; ++i)
        body = "if (a > 0) { " + body + " }";
    const Compiled c = compileSource("void main() { int a = 1; " + body + " }");
    EXPECT_TRUE(c.ok) << c.error;
}

// Inputs that are not scripts at all still end in an error and a consumed input.
TEST(CompilerJunk, EndsInAnError) {
    // Each input is malformed, cut off or over a limit. The explicit length 12 makes the first
    // string include the literal's terminating NUL byte as input.
    const std::string inputs[] = {
        std::string("\x01\x02\xff\xfe{{{(((\"", 12),
        "struct",
        "int(",
        "void main() { \"unterminated",
        "void main() { /* unterminated",
        "void f(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) { f(1); }",
        "}}}}))))",
        "int main() { return main(main(main())); }",
        "struct A { A a; } A v; void main() { v.a.a.a = v; }",
    };
    // EXPECT keeps going after a failure so every input is tried, and streaming the input shows
    // which one failed.
    for (const std::string& input : inputs) {
        const Compiled c = compileSource(input);
        EXPECT_FALSE(c.ok) << input;
        // rfind at position 0 tests for the "error: line " prefix, so each input must end in a
        // formatted compile error.
        EXPECT_EQ(c.error.rfind("error: line ", 0), 0u) << input;
    }
}

} // namespace
