// The program image: everything compiling a script produces and running it needs.
// The host registers its natives, the compiler fills in the rest, and the machine
// only reads it. Tables are plain growable arrays addressed from 0; the compiler and
// the machine index them directly, so they are public.
//
// Tables change only through the add and cut calls below: beside the tables, the program
// keeps hash indexes of their names and running sums of their sizes, so that every
// lookup the compiler makes costs the same however long the script is.
#pragma once

#include "script/Opcodes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One number per type: 0 invalid, 1..7 built-in, 8+n structure n, -1-n function type n.
typedef int32_t TypeId;

enum : TypeId {
    PT_INVALID = 0,
    PT_VOID = 1,
    PT_BOOL = 2,
    PT_INT = 3,
    PT_FLOAT = 4,
    PT_ENTITY = 5,
    PT_THREAD = 6,
    PT_STRING = 7,
    PT_STRUCT_BASE = 8,
};

// Several numbers keep a second table in their negative half: -1 - k is entry k of it, so
// the first table keeps 0 and every positive number, and each value maps back the same
// way with no overflow at either end. These name each use.

// A function type is -1 - its signature's index: types from 0 up are the built-in ones
// and the structures, which keeps every kind of type one TypeId.
constexpr TypeId functionTypeOf(int32_t signature) {
    return -1 - signature;
}
constexpr int32_t signatureOf(TypeId functionType) {
    return -1 - functionType;
}
// A function id below 0 is a native, -1 - its index in predefFunctions: CALL takes either
// kind of callee from the one operand, script functions counting from 0.
constexpr int32_t nativeId(int32_t native) {
    return -1 - native;
}
constexpr int32_t nativeIndex(int32_t id) {
    return -1 - id;
}
// A variable index below 0 is a predefined variable, -1 - its index in predefVariables:
// PUSH_GLOBAL and POP_GLOBAL reach both, with the script's globals counting from 0.
constexpr int32_t predefVariable(int32_t predef) {
    return -1 - predef;
}
constexpr int32_t predefIndex(int32_t variable) {
    return -1 - variable;
}
// Frame offsets count from the frame's saved base (0); the return address is saved at -1,
// and below it lie the arguments and then the result slot. A value whose first word lies
// `words` words below the return address is therefore at -1 - words.
constexpr int32_t belowReturnAddress(int32_t words) {
    return -1 - words;
}

// A function signature. It records at most kMaxParams parameter types.
struct FunctionType {
    static constexpr int kMaxParams = 8;

    TypeId returnType = PT_INVALID;
    int32_t paramCount = 0;
    TypeId params[kMaxParams] = {};

    void clear();
    // False (and nothing recorded) when the signature is already full.
    bool addParam(TypeId type);
    bool operator==(const FunctionType& other) const;
};

struct FunctionTypeHash {
    size_t operator()(const FunctionType& sig) const;
};

struct StructField {
    TypeId type;
    std::string name;
};

struct StructureType {
    std::string name;
    std::vector<StructField> fields;
};

// A global's value before main runs, when its declaration gives one.
struct GlobalInitial {
    int32_t variable; // its index among the globals
    int32_t word;     // the value: an int, a float's bits, a bool or a string's index
};

struct VariableEntry {
    std::string name;
    TypeId type;
};

struct PredefVariable {
    std::string name;
    TypeId type;
    int32_t* storage; // host words, as many as the type's size; never owned
};

struct FunctionEntry {
    std::string name;
    int32_t functype;  // signature index
    int32_t localSize; // words of locals the frame needs
    int32_t codeOfs;   // first code word
};

class ScriptInterface;
typedef void (*NativeCallback)(ScriptInterface* iface);
// The direct entry of a native whose parameters and result are one plain word each (see
// script/interface.h): the arguments in place on the stack, the result word returned.
typedef int32_t (*DirectNative)(const int32_t* top);
// A float(float) native that is a function of double rounded once, such as cos: the fast
// path may call the function itself.
typedef double (*MathNative)(double);

struct PredefFunction {
    std::string name;
    int32_t functype;
    NativeCallback callback;
    DirectNative direct = nullptr; // none: every call goes through callback
    MathNative math = nullptr;     // with direct: what direct computes, for float(float)
    // Its direct entry asks ScriptInterface::calling() about its call, which the machine
    // then keeps true for it (it costs a little on every call).
    bool asksCall = false;
};

// The instruction stream: opcode words each followed by their operand words.
//
// Beside the words, the block keeps a line table: the source line each word was emitted
// for, so that a run that stops can say where. It is no part of the words themselves:
// the listing and everything that reads the code see the same words without it.
class CodeBlock {
public:
    void append(int32_t word) {
        words_.push_back(word);
        lines_.push_back(line_);
    }

    // One emitter per opcode, checked against the opcode table at compile time:
    // code.emit<PUSH_CONST>(5), code.emit<POP_STR_REL>(ofs, n), code.emit<CALL>().
    template <Opcode op, typename... Operands> void emit(Operands... operands) {
        static_assert(sizeof...(Operands) == kOpcodeInfo[op].operands, "wrong operand count");
        append(op);
        (append(static_cast<int32_t>(operands)), ...);
    }

    // The source line of the words emitted from now on.
    void setLine(int32_t line) { line_ = line; }
    int32_t currentLine() const { return line_; }
    // The source line of the word at index; 0 outside the block.
    int32_t lineOf(int32_t index) const { return index >= 0 && index < size() ? lines_[index] : 0; }

    int32_t size() const { return static_cast<int32_t>(words_.size()); }
    int32_t capacity() const { return static_cast<int32_t>(words_.capacity()); }
    // -1 outside the block.
    int32_t word(int32_t index) const;
    // Ignored outside the block.
    void set(int32_t index, int32_t word);
    // Moves words middle..end-1 in front of first..middle-1, in place. False only when
    // the bounds are not 0 <= first <= middle <= end <= size.
    bool rotate(int32_t first, int32_t middle, int32_t end);
    void reserve(int32_t words) {
        words_.reserve(static_cast<size_t>(words));
        lines_.reserve(static_cast<size_t>(words));
    }
    void clear() {
        words_.clear();
        lines_.clear();
    }
    const int32_t* data() const { return words_.data(); }

    // The listing of the whole block, with the capacity line.
    void listing() const;

private:
    std::vector<int32_t> words_;
    std::vector<int32_t> lines_; // one per word
    int32_t line_ = 0;
};

class CodeProgram {
public:
    // Cut length of type names and descriptions.
    static constexpr size_t kMaxTypeName = 255;
    // The largest structure, in words. Scripts have no arrays, so only a runaway chain of
    // nested structures gets near it; refusing such a field keeps every size small enough
    // to allocate and to add up without overflow.
    static constexpr int32_t kMaxStructSize = 1 << 16;
    // Sums of sizes (offsets, frame and global sizes) stop growing here.
    static constexpr int32_t kMaxWords = 1 << 30;

    CodeBlock code;
    std::vector<StructureType> structures;
    std::vector<FunctionType> signatures;
    std::vector<VariableEntry> variables;
    std::vector<PredefVariable> predefVariables;
    std::vector<FunctionEntry> functions;
    std::vector<PredefFunction> predefFunctions;
    std::vector<std::string> strings;
    std::vector<GlobalInitial> globalInitials; // in declaration order

    // Scope markers, -1 when unset.
    int32_t globalCount = -1;
    int32_t localStart = -1;
    int32_t currentFunction = -1;

    // Types.
    TypeId typeByName(const char* name) const;
    int32_t typeSize(TypeId type) const;
    std::string typeName(TypeId type) const;
    // -1 for a built-in name; the existing index for a known structure; else a new one.
    int32_t addStructure(const char* name);
    // Appends a field. Refused (false, nothing added) when the field's type contains
    // the structure itself, directly or through other structures, since its size
    // would have no end, and when a structure would grow beyond kMaxStructSize.
    // Structures must be changed through these two calls: they keep the size cache.
    bool addStructField(int32_t structIndex, TypeId type, const char* name);
    // True when type is structure structIndex or holds it, directly or through fields.
    bool containsStructure(TypeId type, int32_t structIndex) const;
    // True when a global or predefined variable or a signature holds the structure: its
    // size is then built into addresses and host storage, and it must not grow.
    bool structureInUse(int32_t structIndex) const;
    // The field of that name, first match; its word offset in *offset. Null if none.
    const StructField* findField(int32_t structIndex, const char* name, int32_t* offset) const;
    // Find-or-add; returns the signature's index.
    int32_t addSignature(const FunctionType& sig);
    // Null for an index outside the table.
    const FunctionType* signature(int32_t index) const;
    // The sum of the parameter sizes.
    int32_t paramSize(const FunctionType& sig) const;

    // Variables and scopes.
    int32_t addVariable(const char* name, TypeId type);
    // Newest variable first, then predefined variables (index -1-k).
    bool findVariable(const char* name, int32_t* index) const;
    TypeId variableType(int32_t index) const;
    bool isFrameVariable(int32_t index) const;
    int32_t variableOffset(int32_t index) const;
    void beginFunction();
    void beginLocals(int32_t functionIndex);
    void endFunction();
    void cutVariables(int32_t count);
    int32_t globalWords() const;
    // The word offset of global number index in the global storage.
    int32_t globalOffset(int32_t index) const { return sumSizes(0, index); }

    // Functions, predefined functions and variables, strings.
    int32_t addFunction(const char* name, int32_t functype);
    // Script functions first, then predefined ones (id -1-k).
    bool findFunction(const char* name, int32_t* id) const;
    // The signature index of a function id; false for an id outside its table.
    bool functionSignature(int32_t id, int32_t* functype) const;
    int32_t addPredefFunction(const char* name, int32_t functype, NativeCallback callback,
                              DirectNative direct = nullptr);
    int32_t addPredefVariable(const char* name, TypeId type, int32_t* storage);
    int32_t addString(const char* text);

    // The diagnostic dump of every table, followed by the code listing.
    void dump() const;

private:
    // Names looked up without making a std::string of them.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    template <typename T>
    using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

    // What the program knows of a structure beside its fields.
    struct StructIndex {
        NameMap<int32_t> fieldNames;      // the first field of each name
        int32_t heldBy = 0;               // fields (of any structure) of this structure's type
        int32_t heldByVariables = 0;      // variables and predefined variables of its type
        std::vector<int64_t> fieldStarts; // word offset of each field, while valid
        uint64_t fieldStartsFor = ~uint64_t(0); // the structure generation they were made for
    };

    void computeStructSizes() const;
    // Sizes after a field of structure structIndex was added: only that structure changes
    // when no structure holds it; otherwise all are computed again.
    bool updateStructSizes(int32_t structIndex, TypeId fieldType);
    const std::vector<int64_t>& variableStarts() const;
    int32_t sumSizes(int32_t first, int32_t end) const;
    void appendDescription(std::string& out, TypeId type, int depth) const;
    std::string signatureNames(int32_t functype) const;

    // Structure sizes, rebuilt when a structure has changed in a way that moves others.
    mutable std::vector<int32_t> structSizes_;
    mutable bool structSizesValid_ = false;
    // Counts every change of a structure's fields; offsets computed before it may be stale.
    uint64_t structGeneration_ = 0;
    mutable std::vector<StructIndex> structIndex_; // parallel to structures

    // The word offset of every variable from the first one, and of the end: one entry
    // more than there are variables. Valid for one structure generation.
    mutable std::vector<int64_t> variableStarts_{0};
    mutable uint64_t variableStartsFor_ = 0;

    NameMap<std::vector<int32_t>> variableNames_; // the visible variables of a name, oldest first
    NameMap<int32_t> predefVariableNames_;        // the first of each name
    NameMap<int32_t> functionNames_;
    NameMap<int32_t> predefFunctionNames_;
    NameMap<int32_t> structureNames_;
    std::unordered_map<FunctionType, int32_t, FunctionTypeHash> signatureNames_;
};
