/*
 * Tests how natives see a call: through scripts run by both run() and step(), and through a
 * ScriptInterface attached by hand to a vector-backed stack. Recording natives copy what they read
 * and wrote into the shared gSeen, which each fixture's SetUp resets. callFromScript builds main
 * in the compiler's call layout: reserve the result slot, push the arguments last-first, CALL,
 * drop the arguments, store the result in global 0. InterfaceTest::attach registers a no-op native
 * of a given signature and points the interface at a call of it, so each typed accessor can be
 * checked against the declared types and the stack bounds.
 */
#include "VmTestSupport.h"

#include <bit>
#include <cstring>

using namespace vmtest;

namespace {

int32_t fb(float f) {
    return std::bit_cast<int32_t>(f);
}
// Used as both a parameter and a return type in the typed-forms test, which adds the void ()
// signature before attaching so that this type resolves.
const TypeId kFunctionType = -1; // function type 0: void ()

// What the recording natives saw in their last call.
struct Seen {
    int calls = 0;
    int32_t stackSize = 0;
    // Filled by nativeFloatPair: indices 0..2 are the top three words before the result is
    // written, and index 3 is the result slot afterwards.
    int32_t words[4] = {};
    bool ok[4] = {};
    // A failed read leaves -1 here, the all-ones fill the tests check for.
    int32_t values[4] = {};
    bool wrote = false;
};
// Plain function-pointer natives cannot capture state, so they report through this global.
Seen gSeen;

// int (int): reads argument 0 and a second argument it does not have, returns arg + 1.
void nativeIntInt(ScriptInterface* s) {
    ++gSeen.calls;
    gSeen.ok[0] = s->getArgInt(0, &gSeen.values[0]);
    // The native declares one parameter, so reads of index 1 and of index -1 are both expected to
    // fail.
    gSeen.ok[1] = s->getArgInt(1, &gSeen.values[1]);
    gSeen.ok[2] = s->getArgInt(-1, &gSeen.values[2]);
    gSeen.wrote = s->setReturnInt(gSeen.values[0] + 1);
}

// int (int) that answers with a float.
void nativeWritesFloat(ScriptInterface* s) {
    ++gSeen.calls;
    gSeen.wrote = s->setReturnFloat(2.5f);
}

// float (float, float): a - b, recording where the words sit.
void nativeFloatPair(ScriptInterface* s) {
    ++gSeen.calls;
    // With arguments pushed last-first, argument 0 is at size - 1, argument 1 at size - 2 and the
    // result slot at size - 3.
    ValueStack* st = s->stack();
    gSeen.stackSize = st->size;
    for (int i = 0; i < 3; ++i)
        gSeen.words[i] = st->words[st->size - 1 - i];
    float a = 0, b = 0;
    gSeen.ok[0] = s->getArgFloat(0, &a);
    gSeen.ok[1] = s->getArgFloat(1, &b);
    gSeen.wrote = s->setReturnFloat(a - b);
    // After the write the slot holds a - b; for 1.5 and 4.0 that is -2.5.
    gSeen.words[3] = st->words[st->size - 3];
}

class NativeCallTest : public ::testing::Test {
protected:
    void SetUp() override { gSeen = Seen(); }

    // main calls native `id` with `args` (first argument first) and stores the result, if
    // any, in global 0; returns global 0 after the run, checking both paths agree.
    int32_t callFromScript(int32_t id, std::vector<int32_t> args, int32_t resultWords) {
        program.addVariable("result", PT_INT);
        int32_t main = addFunction(program, "main", PT_VOID, {}, 0);
        if (resultWords > 0) append(program, {ADD_SP, resultWords});
        // Counts down from the last argument, so args[0] is pushed last and sits on top; an empty
        // list pushes nothing.
        for (size_t i = args.size(); i-- > 0;)
            append(program, {PUSH_CONST, args[i]});
        // Drops only the arguments, which leaves the result slot on top for POP_GLOB.
        append(program, {PUSH_CONST, id, CALL, ADD_SP, -static_cast<int32_t>(args.size())});
        if (resultWords > 0) append(program, {POP_GLOB, 0});
        append(program, {RET});
        Outcome slow = runStepped(program, main);
        Seen seenSlow = gSeen;
        Outcome fast = runFast(program, main);
        EXPECT_EQ(fast, slow);
        EXPECT_EQ(std::memcmp(gSeen.values, seenSlow.values, sizeof gSeen.values), 0);
        EXPECT_EQ(fast.ip, -1);
        // Global 0 is always "result", added above; with no result word it keeps the value it
        // started with.
        return fast.globals.at(0);
    }

    CodeProgram program;
};

TEST_F(NativeCallTest, ReadsItsArgumentAndNothingBeyondIt) {
    const TypeId params[] = {PT_INT};
    int32_t id = scriptRegisterFunction(&program, "inc", nativeIntInt, PT_INT, 1, params);
    EXPECT_EQ(callFromScript(id, {41}, 1), 42);
    // Two because step() and run() each make one call.
    EXPECT_EQ(gSeen.calls, 2); // once per path
    EXPECT_TRUE(gSeen.ok[0]);
    EXPECT_EQ(gSeen.values[0], 41);
    EXPECT_FALSE(gSeen.ok[1]);
    EXPECT_EQ(gSeen.values[1], -1);
    EXPECT_FALSE(gSeen.ok[2]);
    EXPECT_EQ(gSeen.values[2], -1);
    EXPECT_TRUE(gSeen.wrote);
}

TEST_F(NativeCallTest, AResultOfTheWrongTypeLeavesTheSlotAtZero) {
    const TypeId params[] = {PT_INT};
    int32_t id = scriptRegisterFunction(&program, "f", nativeWritesFloat, PT_INT, 1, params);
    // The native declares an int result, so the float write is refused and the reserved slot keeps
    // its zero.
    EXPECT_EQ(callFromScript(id, {7}, 1), 0);
    EXPECT_FALSE(gSeen.wrote);
}

TEST_F(NativeCallTest, ArgumentsSitAboveTheResultSlotFirstOnTop) {
    const TypeId params[] = {PT_FLOAT, PT_FLOAT};
    int32_t id = scriptRegisterFunction(&program, "sub", nativeFloatPair, PT_FLOAT, 2, params);
    EXPECT_EQ(callFromScript(id, {fb(1.5f), fb(4.0f)}, 1), fb(-2.5f));
    EXPECT_EQ(gSeen.words[0], fb(1.5f)); // argument 0: one word below the size
    EXPECT_EQ(gSeen.words[1], fb(4.0f)); // argument 1: two words below
    EXPECT_EQ(gSeen.words[2], 0);        // the result slot, as reserved
    EXPECT_EQ(gSeen.words[3], fb(-2.5f));
    EXPECT_TRUE(gSeen.ok[0] && gSeen.ok[1] && gSeen.wrote);
}

TEST_F(NativeCallTest, TheMachineFillsTheRecordForEachCall) {
    const TypeId params[] = {PT_INT};
    scriptRegisterFunction(&program, "a", nativeWritesFloat, PT_INT, 1, params);
    int32_t id = scriptRegisterFunction(&program, "b", nativeIntInt, PT_INT, 1, params);
    GlobalStack globals;
    ScriptMachine m(&program, &globals);
    // Before any call the interface holds no program, no stack and function -1.
    EXPECT_EQ(m.nativeInterface().program(), nullptr);
    EXPECT_EQ(m.nativeInterface().stack(), nullptr);
    EXPECT_EQ(m.nativeInterface().function(), -1);

    // main is added after the machine is built; the machine reads it through the same program
    // pointer.
    int32_t main = addFunction(program, "main", PT_VOID, {}, 0);
    append(program, {ADD_SP, 1, PUSH_CONST, 3, PUSH_CONST, id, CALL, RET});
    m.run(main);
    EXPECT_EQ(m.nativeInterface().program(), &program);
    EXPECT_EQ(m.nativeInterface().globals(), &globals);
    // Native ids count down from -1, so id -2 maps to predefined index 1, the entry for "b".
    EXPECT_EQ(m.nativeInterface().function(), -1 - id);
    EXPECT_EQ(gSeen.values[0], 3);
}

// --------------------------------------------------------------------------------------
// The interface on its own, over a hand-made stack

class InterfaceTest : public ::testing::Test {
protected:
    // Registers a native of that signature and attaches the interface to a call of it
    // with the given stack words (the top last).
    void attach(TypeId returnType, std::vector<TypeId> params, std::vector<int32_t> words) {
        // The non-capturing lambda converts to a plain native pointer; the returned id is turned
        // into a predefined index below, as -1 - id.
        int32_t id = scriptRegisterFunction(
            &program, "n", [](ScriptInterface*) {}, returnType, static_cast<int32_t>(params.size()),
            params.data());
        stackWords = words;
        // The stack borrows stackWords' buffer, with capacity equal to size, so the vector must
        // not grow while the interface is attached.
        stack.words = stackWords.data();
        stack.size = static_cast<int32_t>(stackWords.size());
        stack.capacity = stack.size;
        iface.attach(&program, nullptr, &stack, -1 - id);
    }

    CodeProgram program;
    std::vector<int32_t> stackWords;
    ValueStack stack;
    ScriptInterface iface;
};

TEST_F(InterfaceTest, EachTypedFormReadsAndWritesOnlyItsType) {
    struct Form {
        TypeId type;
        // The getters are member pointers and the setters lambdas, so every pair of declared and
        // used type can be tried in one loop.
        bool (ScriptInterface::*read)(int32_t, int32_t*) const;
        bool (*write)(ScriptInterface&, int32_t);
    };
    const Form forms[] = {
        {PT_INT, &ScriptInterface::getArgInt,
         [](ScriptInterface& s, int32_t v) { return s.setReturnInt(v); }},
        {PT_BOOL, &ScriptInterface::getArgBool,
         [](ScriptInterface& s, int32_t v) { return s.setReturnBool(v != 0); }},
        {PT_ENTITY, &ScriptInterface::getArgEntity,
         [](ScriptInterface& s, int32_t v) { return s.setReturnEntity(v); }},
        {PT_THREAD, &ScriptInterface::getArgThread,
         [](ScriptInterface& s, int32_t v) { return s.setReturnThread(v); }},
        {PT_STRING, &ScriptInterface::getArgString,
         [](ScriptInterface& s, int32_t v) { return s.setReturnString(v); }},
        {kFunctionType, &ScriptInterface::getArgFunction,
         [](ScriptInterface& s, int32_t v) { return s.setReturnFunction(v); }},
    };
    for (const Form& declared : forms) {
        for (const Form& used : forms) {
            SCOPED_TRACE(std::to_string(declared.type) + " read as " + std::to_string(used.type));
            // A fresh program for each pair keeps the natives from piling up, so each new native
            // gets the same id.
            program = CodeProgram();
            program.addSignature(scriptMakeSignature(PT_VOID, 0, nullptr)); // function type 0
            // Word 0 is the result slot and word 1, the top, is argument 0.
            attach(declared.type, {declared.type}, {0, 1});
            int32_t value = 99;
            bool match = declared.type == used.type;
            EXPECT_EQ((iface.*used.read)(0, &value), match);
            // A mismatched read still writes the -1 fill, and a mismatched write leaves the slot
            // at 0.
            EXPECT_EQ(value, match ? 1 : -1);
            EXPECT_EQ(used.write(iface, 1), match);
            EXPECT_EQ(stackWords[0], match ? 1 : 0);
        }
    }
}

TEST_F(InterfaceTest, FloatFormsAndTheAllOnesFill) {
    // The top word 41 is the int argument 0, the word below it is float argument 1 (0.5), and the
    // bottom word is the result slot.
    attach(PT_INT, {PT_INT, PT_FLOAT}, {0, fb(0.5f), 41});
    float f = 0;
    EXPECT_FALSE(iface.getArgFloat(0, &f)); // an int read as a float
    // The fill for a failed float read has every bit set.
    EXPECT_EQ(std::bit_cast<uint32_t>(f), 0xFFFFFFFFu);
    EXPECT_TRUE(iface.getArgFloat(1, &f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_FALSE(iface.setReturnFloat(1.0f));
    EXPECT_EQ(stackWords[0], 0);
    EXPECT_TRUE(iface.setReturnInt(-3));
    EXPECT_EQ(stackWords[0], -3);
}

TEST_F(InterfaceTest, GenericFormsCopyWholeValuesAndFillOnFailure) {
    int32_t s = program.addStructure("pair");
    program.addStructField(s, PT_INT, "a");
    program.addStructField(s, PT_INT, "b");
    attach(PT_STRING, {PT_INT}, {0, 5});
    int32_t words[2] = {7, 7};
    // The structure has two int fields, so the fill covers both destination words.
    EXPECT_FALSE(iface.getArg(0, words, PT_STRUCT_BASE + s)); // structures are never accepted
    EXPECT_EQ(words[0], -1);
    EXPECT_EQ(words[1], -1);
    EXPECT_TRUE(iface.getArg(0, words, PT_INT));
    EXPECT_EQ(words[0], 5);
    // A null destination fails even when the type matches.
    EXPECT_FALSE(iface.getArg(0, nullptr, PT_INT));
    const int32_t three = 3;
    EXPECT_FALSE(iface.setReturn(&three, PT_INT));
    EXPECT_FALSE(iface.setReturn(nullptr, PT_STRING));
    EXPECT_TRUE(iface.setReturn(&three, PT_STRING));
    EXPECT_EQ(stackWords[0], 3);
}

TEST_F(InterfaceTest, AStackShorterThanTheSignatureFailsEveryAccess) {
    // The single word is argument 0; argument 1 and the result slot would lie below the stack's
    // start.
    attach(PT_INT, {PT_INT, PT_INT}, {4});
    int32_t v = 0;
    EXPECT_TRUE(iface.getArgInt(0, &v));
    EXPECT_FALSE(iface.getArgInt(1, &v));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(iface.setReturnInt(1));
    // The failed write leaves argument 0's word as it was.
    EXPECT_EQ(stackWords[0], 4);
}

TEST_F(InterfaceTest, WithoutACallNothingIsTouched) {
    int32_t v = 12;
    float f = 1.0f;
    // Unlike the failures of an attached interface, reads here leave the outputs untouched, with
    // no fill.
    EXPECT_FALSE(iface.getArgInt(0, &v));
    EXPECT_FALSE(iface.getArgFloat(0, &f));
    EXPECT_EQ(v, 12);
    EXPECT_EQ(f, 1.0f);
    EXPECT_FALSE(iface.setReturnInt(1));
    EXPECT_STREQ(iface.getString(0), "");

    // An index that names no predefined function is a failed read, with the fill.
    attach(PT_INT, {PT_INT}, {0, 1});
    // Only one native is registered, so index 5 names none.
    iface.attach(&program, nullptr, &stack, 5);
    EXPECT_FALSE(iface.getArgInt(0, &v));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(iface.setReturnInt(1));

    // clear() brings back the unattached behaviour: function -1 and untouched outputs.
    iface.clear();
    EXPECT_EQ(iface.function(), -1);
    v = 12;
    EXPECT_FALSE(iface.getArgInt(0, &v));
    EXPECT_EQ(v, 12);
}

TEST_F(InterfaceTest, GetStringGivesEmptyTextOutsideTheTable) {
    program.addString("bark.bmp");
    attach(PT_VOID, {PT_STRING}, {0});
    // getString takes a string-table index, not an argument index.
    EXPECT_STREQ(iface.getString(0), "bark.bmp");
    EXPECT_STREQ(iface.getString(1), "");
    EXPECT_STREQ(iface.getString(-1), "");
}

TEST(RegistrationTest, SharesSignaturesAndNumbersFromMinusOne) {
    CodeProgram program;
    const TypeId params[] = {PT_FLOAT, PT_INT};
    auto nop = [](ScriptInterface*) {};
    // "a" and "b" share one signature and "c" adds a second, which gives two in all.
    EXPECT_EQ(scriptRegisterFunction(&program, "a", nop, PT_FLOAT, 2, params), -1);
    EXPECT_EQ(scriptRegisterFunction(&program, "b", nop, PT_FLOAT, 2, params), -2);
    EXPECT_EQ(scriptRegisterFunction(&program, "c", nop, PT_VOID, 0, nullptr), -3);
    ASSERT_EQ(program.signatures.size(), 2u);
    const FunctionType& sig = program.signatures[program.predefFunctions[1].functype];
    EXPECT_EQ(sig.returnType, PT_FLOAT);
    EXPECT_EQ(sig.paramCount, 2);
    EXPECT_EQ(sig.params[0], PT_FLOAT);
    EXPECT_EQ(sig.params[1], PT_INT);
    EXPECT_EQ(program.predefFunctions[1].name, "b");
    int32_t id = 0;
    ASSERT_TRUE(program.findFunction("b", &id));
    EXPECT_EQ(id, -2);
}

} // namespace
