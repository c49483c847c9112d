/*
 * Exercises the program tables of the script front end one by one: variable offsets across global,
 * parameter and local scopes, signature interning, type names and sizes, structure registration
 * with its cycle and size limits, function and string lookup, and the code block's word access and
 * listing. Most cases fill a CodeProgram by hand through its add and begin/end calls. A few
 * compile a snippet with compileSource and read the code back through functionCode. Output of
 * listing and dump goes to stdout, so it is captured and compared as whole text, and any change of
 * format shows up here.
 */
#include "ScriptFeHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Calls clear() first so the return type, paramCount and unused slots start from a known state.
// Each addParam is checked because it refuses a ninth parameter.
FunctionType makeSignature(TypeId ret, std::initializer_list<TypeId> params) {
    FunctionType sig;
    sig.clear();
    sig.returnType = ret;
    for (TypeId p : params)
        EXPECT_TRUE(sig.addParam(p));
    return sig;
}

// listing() prints to stdout, so stdout is captured around the call and the captured text is
// returned.
std::string listingOf(const CodeBlock& code) {
    testing::internal::CaptureStdout();
    code.listing();
    return testing::internal::GetCapturedStdout();
}

// Globals count words up from 0: g0 0, g1 (a two-word Pair) 1 and 2, g2 3, so globalWords is 4.
// Parameters go down from -2 by their own size. Locals after beginLocals go up from 1.
TEST(ProgramVariables, OffsetsOfGlobalsParametersAndLocals) {
    CodeProgram p;
    const int32_t pair = p.addStructure("Pair");
    ASSERT_TRUE(p.addStructField(pair, PT_INT, "a"));
    ASSERT_TRUE(p.addStructField(pair, PT_INT, "b"));
    const TypeId pairType = PT_STRUCT_BASE + pair;

    const int32_t g0 = p.addVariable("g0", PT_INT);
    const int32_t g1 = p.addVariable("g1", pairType);
    const int32_t g2 = p.addVariable("g2", PT_INT);
    const int32_t f = p.addFunction("f", p.addSignature(makeSignature(PT_VOID, {})));
    // With no function scope open, variableOffset gives 0 even for g2, whose offset reads 3 once
    // beginFunction has run.
    EXPECT_EQ(p.variableOffset(g2), 0) << "no scope open";

    p.beginFunction();
    const int32_t a = p.addVariable("a", PT_INT);
    const int32_t s = p.addVariable("s", pairType);
    const int32_t b = p.addVariable("b", PT_INT);
    // beginLocals takes the function index, so the words used by later locals are recorded in
    // functions[f].localSize.
    p.beginLocals(f);
    const int32_t x = p.addVariable("x", PT_INT);
    const int32_t y = p.addVariable("y", pairType);
    const int32_t z = p.addVariable("z", PT_INT);

    EXPECT_EQ(p.variableOffset(g0), 0);
    EXPECT_EQ(p.variableOffset(g1), 1);
    EXPECT_EQ(p.variableOffset(g2), 3);
    // a is at -2, the two-word s ends at -4, and b at -5: each parameter sits below the one before
    // it by its own size.
    EXPECT_EQ(p.variableOffset(a), -2);
    EXPECT_EQ(p.variableOffset(s), -4);
    EXPECT_EQ(p.variableOffset(b), -5);
    // x is 1, y takes 2 and 3, z is 4, so localSize reaches 4.
    EXPECT_EQ(p.variableOffset(x), 1);
    EXPECT_EQ(p.variableOffset(y), 2);
    EXPECT_EQ(p.variableOffset(z), 4);
    EXPECT_FALSE(p.isFrameVariable(g2));
    EXPECT_TRUE(p.isFrameVariable(a));
    EXPECT_TRUE(p.isFrameVariable(z));
    EXPECT_EQ(p.functions[f].localSize, 4);

    // A sibling block reuses the words: the frame is sized for the larger one.
    p.cutVariables(x);
    // cutVariables(x) drops x and every variable after it, so w takes x's word 1. localSize keeps
    // the largest size reached, 4.
    const int32_t w = p.addVariable("w", PT_INT);
    EXPECT_EQ(p.variableOffset(w), 1);
    EXPECT_EQ(p.functions[f].localSize, 4);

    // endFunction drops the parameters and locals, which leaves the three globals, and resets
    // globalCount, localStart and currentFunction to -1.
    p.endFunction();
    EXPECT_EQ(p.variables.size(), 3u);
    EXPECT_EQ(p.globalCount, -1);
    EXPECT_EQ(p.localStart, -1);
    EXPECT_EQ(p.currentFunction, -1);
    EXPECT_EQ(p.globalWords(), 4);
}

// A parameter with the same name as a global hides it. Predefined variables are found by name as
// well and get negative indexes.
TEST(ProgramVariables, NewestNameWinsThenPredefined) {
    CodeProgram p;
    int32_t storage[1] = {0};
    p.addPredefVariable("host", PT_FLOAT, storage);
    p.addVariable("v", PT_INT);
    p.beginFunction();
    const int32_t param = p.addVariable("v", PT_FLOAT);
    int32_t index = 99;
    ASSERT_TRUE(p.findVariable("v", &index));
    EXPECT_EQ(index, param);
    ASSERT_TRUE(p.findVariable("host", &index));
    // The first predefined variable is index -1. variableType and isFrameVariable both accept that
    // negative index.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(p.variableType(index), PT_FLOAT);
    EXPECT_FALSE(p.isFrameVariable(index));
    EXPECT_FALSE(p.findVariable("none", &index));
}

// The blocks {a b c} and {d} share frame words, and e after them reuses word 1 (POP_REL 1), so the
// frame is 3 words. Once main's scope closes no variables remain, because the source has no
// globals.
TEST(ProgramVariables, SiblingBlocksShareWordsWhenCompiled) {
    const Compiled c =
        compileSource("void main() { { int a; int b; int c; } { int d; } int e = 1; }");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.program->functions[0].localSize, 3);
    EXPECT_EQ(functionCode(*c.program, "main"),
              (std::vector<std::string>{"PUSH_CONST 1", "POP_REL 1", "RET"}));
    EXPECT_TRUE(c.program->variables.empty());
}

TEST(ProgramSignatures, FindOrAdd) {
    CodeProgram p;
    const int32_t first = p.addSignature(makeSignature(PT_INT, {PT_FLOAT, PT_INT}));
    // The same parameter types in another order make a different signature.
    const int32_t other = p.addSignature(makeSignature(PT_INT, {PT_INT, PT_FLOAT}));
    EXPECT_NE(first, other);
    EXPECT_EQ(p.addSignature(makeSignature(PT_INT, {PT_FLOAT, PT_INT})), first);
    // Slots beyond the count do not take part in the comparison.
    FunctionType stale = makeSignature(PT_INT, {PT_FLOAT, PT_INT});
    stale.params[5] = PT_STRING;
    EXPECT_EQ(p.addSignature(stale), first);
    EXPECT_EQ(p.signatures.size(), 2u);
    // paramSize of (float, int) is two one-word parameters, 2.
    EXPECT_EQ(p.paramSize(p.signatures[first]), 2);
    // Only indexes 0 and 1 exist; any index outside that range, on either side, gives nullptr.
    EXPECT_EQ(p.signature(2), nullptr);
    EXPECT_EQ(p.signature(-1), nullptr);
}

TEST(ProgramSignatures, NinthParameterIsRefused) {
    FunctionType sig;
    sig.clear();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(sig.addParam(PT_INT));
    EXPECT_FALSE(sig.addParam(PT_FLOAT));
    // The refused ninth parameter leaves the count at 8.
    EXPECT_EQ(sig.paramCount, 8);
}

TEST(ProgramTypes, NamesSizesAndDescriptions) {
    CodeProgram p;
    const int32_t empty = p.addStructure("Empty");
    const int32_t vec = p.addStructure("Vec");
    p.addStructField(vec, PT_FLOAT, "x");
    p.addStructField(vec, PT_FLOAT, "y");
    p.addStructField(vec, PT_STRUCT_BASE + empty, "tag");
    // A function type is written as -1 minus the signature index, so signature 0 is type -1.
    const TypeId inner = -1 - p.addSignature(makeSignature(PT_INT, {PT_BOOL}));
    const TypeId outer =
        -1 - p.addSignature(makeSignature(PT_VOID, {PT_FLOAT, inner, PT_STRUCT_BASE + vec}));

    EXPECT_EQ(p.typeName(PT_INVALID), "<invalid>");
    EXPECT_EQ(p.typeName(PT_STRING), "string");
    EXPECT_EQ(p.typeName(PT_STRUCT_BASE + vec), "Vec");
    EXPECT_EQ(p.typeName(PT_STRUCT_BASE + 7), "<invalid>");
    EXPECT_EQ(p.typeName(-100), "<invalid>");
    EXPECT_EQ(p.typeName(inner), "int (bool)");
    EXPECT_EQ(p.typeName(outer), "void (float, int (bool), <invalid>)");

    EXPECT_EQ(p.typeByName("entity"), PT_ENTITY);
    EXPECT_EQ(p.typeByName("Vec"), PT_STRUCT_BASE + vec);
    // typeByName is case-sensitive, so "vec" does not find Vec, and the empty name matches
    // nothing.
    EXPECT_EQ(p.typeByName("vec"), PT_INVALID);
    EXPECT_EQ(p.typeByName(""), PT_INVALID);

    // void takes 0 words; thread and function types take 1; an empty structure still takes 1; Vec
    // is float + float + Empty = 3; an unknown structure index gives 0.
    EXPECT_EQ(p.typeSize(PT_VOID), 0);
    EXPECT_EQ(p.typeSize(PT_THREAD), 1);
    EXPECT_EQ(p.typeSize(outer), 1);
    EXPECT_EQ(p.typeSize(PT_STRUCT_BASE + empty), 1);
    EXPECT_EQ(p.typeSize(PT_STRUCT_BASE + vec), 3);
    EXPECT_EQ(p.typeSize(PT_STRUCT_BASE + 9), 0);

    int32_t offset = -1;
    // findField writes the field's word offset: x 0, y 1, tag 2.
    ASSERT_NE(p.findField(vec, "tag", &offset), nullptr);
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(p.findField(vec, "z", &offset), nullptr);

    // A later field added to a contained structure grows its holder too.
    p.addStructField(empty, PT_INT, "a");
    p.addStructField(empty, PT_INT, "b");
    // Empty now holds two ints, so Vec becomes 1 + 1 + 2 = 4. Sizes come from the current fields,
    // not from the sizes at the time each field was added.
    EXPECT_EQ(p.typeSize(PT_STRUCT_BASE + vec), 4);
}

TEST(ProgramTypes, LongNamesAreCut) {
    CodeProgram p;
    FunctionType sig = makeSignature(PT_STRING, {});
    TypeId type = -1 - p.addSignature(sig);
    for (int i = 0; i < 40; ++i) // string (string (string (...)))
        type = -1 - p.addSignature(makeSignature(PT_STRING, {type}));
    // Forty nested signatures give a name far longer than kMaxTypeName, and typeName cuts it to
    // exactly that length.
    EXPECT_EQ(p.typeName(type).size(), CodeProgram::kMaxTypeName);
}

TEST(ProgramStructures, RegistrationAndRefusedFields) {
    CodeProgram p;
    // A built-in type name cannot become a structure and gives -1. A repeated name returns the
    // index it already has.
    EXPECT_EQ(p.addStructure("int"), -1);
    const int32_t a = p.addStructure("A");
    const int32_t b = p.addStructure("B");
    EXPECT_EQ(p.addStructure("A"), a);
    EXPECT_FALSE(p.addStructField(a, PT_STRUCT_BASE + a, "self"));
    ASSERT_TRUE(p.addStructField(b, PT_STRUCT_BASE + a, "a"));
    // Refused because B already contains A, so A holding a B would make a cycle.
    EXPECT_FALSE(p.addStructField(a, PT_STRUCT_BASE + b, "loop")) << "A would hold itself via B";
    EXPECT_TRUE(p.containsStructure(PT_STRUCT_BASE + b, a));
    EXPECT_FALSE(p.containsStructure(PT_STRUCT_BASE + a, b));
    // No structure 7 exists.
    EXPECT_FALSE(p.addStructField(7, PT_INT, "x"));
    EXPECT_TRUE(p.structures[a].fields.empty());
    // The refused fields leave A empty, so B holds one empty A and takes 1 word.
    EXPECT_EQ(p.typeSize(PT_STRUCT_BASE + b), 1);
}

TEST(ProgramStructures, RunawayNestingIsRefusedWithoutBlowingUp) {
    // Each level doubles the size; sizing must neither recurse per path nor overflow.
    CodeProgram p;
    TypeId previous = PT_INT;
    bool refused = false;
    for (int level = 0; level < 40 && !refused; ++level) {
        const int32_t s = p.addStructure(("S" + std::to_string(level)).c_str());
        // Each level holds two copies of the one before it, so level n is 2^(n+1) ints. The loop
        // stops at the first refused field. Every registered structure, the refused one included,
        // must stay within kMaxStructSize.
        refused = !p.addStructField(s, previous, "a") || !p.addStructField(s, previous, "b");
        previous = PT_STRUCT_BASE + s;
    }
    EXPECT_TRUE(refused);
    for (size_t s = 0; s < p.structures.size(); ++s)
        EXPECT_LE(p.typeSize(PT_STRUCT_BASE + static_cast<TypeId>(s)), CodeProgram::kMaxStructSize);
}

// Script functions are indexed from 0 and predefined ones from -1 downward.
TEST(ProgramFunctions, LookupsBySignConvention) {
    CodeProgram p;
    const int32_t sig = p.addSignature(makeSignature(PT_FLOAT, {PT_INT}));
    p.addPredefFunction("itof", sig, nullptr);
    // This signature index 42 does not exist in the table.
    p.addPredefFunction("broken", 42, nullptr);
    p.addFunction("f", sig);
    p.addFunction("f", sig);
    int32_t id = 99, functype = 99;
    ASSERT_TRUE(p.findFunction("f", &id));
    // Two functions named f exist, and the lookup returns the first one, index 0.
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(p.findFunction("itof", &id));
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(p.functionSignature(-1, &functype));
    EXPECT_EQ(functype, sig);
    EXPECT_FALSE(p.functionSignature(2, &functype));
    EXPECT_FALSE(p.functionSignature(-3, &functype));
    // -2 is "broken", whose signature 42 does not exist; 2 and -3 lie outside both tables.
    EXPECT_FALSE(p.functionSignature(-2, &functype)) << "names a signature that does not exist";
    EXPECT_FALSE(p.findFunction("g", &id));
}

TEST(ProgramStrings, EqualTextsAreNotMerged) {
    CodeProgram p;
    // addString appends on every call, so equal texts get separate indexes 0 and 1.
    EXPECT_EQ(p.addString("a"), 0);
    EXPECT_EQ(p.addString("a"), 1);
    EXPECT_EQ(p.strings.size(), 2u);
}

TEST(CodeBlockTest, WordsOutsideReadAsMinusOneAndRotate) {
    CodeBlock code;
    for (int32_t w : {10, 11, 12, 20, 21})
        code.append(w);
    // Any index outside [0, size) reads -1, and set there is ignored.
    EXPECT_EQ(code.word(-1), -1);
    EXPECT_EQ(code.word(code.size()), -1);
    code.set(5, 99); // ignored
    // rotate(0, 3, 5) moves [3, 5) in front of [0, 3), so 10 11 12 20 21 becomes 20 21 10 11 12.
    // Empty ranges such as (2, 2, 2) succeed. A middle before the start, or an end past size 5, is
    // refused.
    EXPECT_TRUE(code.rotate(0, 3, 5));
    std::vector<int32_t> words(code.data(), code.data() + code.size());
    EXPECT_EQ(words, (std::vector<int32_t>{20, 21, 10, 11, 12}));
    EXPECT_TRUE(code.rotate(2, 2, 2));
    EXPECT_FALSE(code.rotate(3, 2, 4));
    EXPECT_FALSE(code.rotate(0, 1, 6));
}

// Each line gives the word offset as 8 hex digits, then the opcode name and its operands, also in
// hex, so -2 prints as fffffffe. Offsets run: PUSH_CONST 0 to 1, EXIT 2, POP_STR_REL 3 to 5. A
// word that is no opcode gets a line of its own, and the listing goes on at the next word. The
// capacity line ends the output.
TEST(Listing, FormatsInstructionsInvalidWordsAndCapacity) {
    CodeBlock code;
    code.emit<PUSH_CONST>(5);
    code.emit<EXIT>();
    code.emit<POP_STR_REL>(-2, 3);
    code.append(43);
    code.append(-5);
    code.emit<JUMP>(1);
    const std::string expected = "00000000 - \tPUSH_CONST\t00000005\n"
                                 "00000002 - \tEXIT\n"
                                 "00000003 - \tPOP_STR_REL\tfffffffe\t00000003\n"
                                 "00000006 - invalid opID 43\n"
                                 "00000007 - invalid opID -5\n"
                                 "00000008 - \tJUMP\t00000001\n"
                                 "code capacity: " +
                                 std::to_string(code.capacity()) + "\n";
    EXPECT_EQ(listingOf(code), expected);
}

// The block ends partway through the instruction. The listing prints the operand word that exists
// and adds no error line.
TEST(Listing, TruncatedInstructionListsWhatItHas) {
    CodeBlock code;
    code.append(PUSH_STR_GLOB);
    code.append(7);
    EXPECT_EQ(listingOf(code), "00000000 - \tPUSH_STR_GLOB\t00000007\ncode capacity: " +
                                   std::to_string(code.capacity()) + "\n");
}

// Order of output: structures, function types, script and predefined functions, variables,
// predefined variables, strings, then the listing. A function type line reads "return type id :
// {parameter type ids} = name". Here int is 3, float 4 and Pt, the first structure, 8; h's type -1
// is signature 0.
TEST(Dump, PrintsEveryTableThenTheListing) {
    CodeProgram p;
    const int32_t pt = p.addStructure("Pt");
    p.addStructField(pt, PT_FLOAT, "x");
    p.addStructField(pt, PT_FLOAT, "y");
    const int32_t native = p.addSignature(makeSignature(PT_INT, {PT_FLOAT, PT_STRUCT_BASE + pt}));
    const int32_t plain = p.addSignature(makeSignature(PT_VOID, {}));
    p.addPredefFunction("probe", native, nullptr);
    const int32_t main = p.addFunction("main", plain);
    // Set by hand because no beginLocals ran; dump only prints the value.
    p.functions[main].localSize = 2;
    p.addVariable("g", PT_STRUCT_BASE + pt);
    p.addVariable("h", -1 - native);
    int32_t storage[1] = {0};
    p.addPredefVariable("host", PT_INT, storage);
    p.addString("hi there");
    p.code.emit<PUSH_CONST>(5);
    p.code.emit<EXIT>();

    testing::internal::CaptureStdout();
    p.dump();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string expected =
        "structure #0 = \"Pt\"\n"
        "function type #0 = 3 : {4, 8} = int (float, Pt)\n"
        "function type #1 = 1 : {} = void ()\n"
        "function #0 = main\tlocalSize 2\tcodeOfs 0\tfunctype 1 : void ()\n"
        "predef function #0 = probe\tfunctype 0 : int (float, Pt)\n"
        "variable #0 = g type 8 : Pt\n"
        "variable #1 = h type -1 : int (float, <invalid>)\n"
        "predef variable #0 = host\ttype 3 : int\n"
        "string #0 = \"hi there\"\n"
        "00000000 - \tPUSH_CONST\t00000005\n"
        "00000002 - \tEXIT\n"
        "code capacity: " +
        std::to_string(p.code.capacity()) + "\n";
    EXPECT_EQ(out, expected);
}

TEST(Dump, CompiledProgram) {
    // In twice, v is pushed twice from -2, and the sum is popped to -3, one word below the
    // parameter. The code ends with two RETs. The global g is the only variable left.
    const Compiled c = compileSource("int g;\nint twice(int v) { return v + v; }\n");
    ASSERT_TRUE(c.ok) << c.error;
    testing::internal::CaptureStdout();
    c.program->dump();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "function type #0 = 3 : {3} = int (int)\n"
                   "function #0 = twice\tlocalSize 0\tcodeOfs 0\tfunctype 0 : int (int)\n"
                   "variable #0 = g type 3 : int\n"
                   "00000000 - \tPUSH_REL\tfffffffe\n"
                   "00000002 - \tPUSH_REL\tfffffffe\n"
                   "00000004 - \tADD_I\n"
                   "00000005 - \tPOP_REL\tfffffffd\n"
                   "00000007 - \tRET\n"
                   "00000008 - \tRET\n"
                   "code capacity: " +
                       std::to_string(c.program->code.capacity()) + "\n");
}

} // namespace
