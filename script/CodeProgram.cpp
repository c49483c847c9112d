#include "script/CodeProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct BuiltinType {
    const char* name;
    int32_t size;
};

// Indexed by type id; row 0 is the invalid type.
const BuiltinType kBuiltinTypes[PT_STRUCT_BASE] = {
    {"", 0},      {"void", 0},   {"bool", 1},   {"int", 1},
    {"float", 1}, {"entity", 1}, {"thread", 1}, {"string", 1},
};

const char* const kInvalidName = "<invalid>";

int32_t clampWords(int64_t words) {
    return static_cast<int32_t>(std::min<int64_t>(words, CodeProgram::kMaxWords));
}

} // namespace

// ---------------------------------------------------------------------------------------
// FunctionType

void FunctionType::clear() {
    returnType = PT_INVALID;
    paramCount = 0;
    std::fill(std::begin(params), std::end(params), PT_INVALID);
}

bool FunctionType::addParam(TypeId type) {
    if (paramCount < 0 || paramCount >= kMaxParams) return false;
    params[paramCount++] = type;
    return true;
}

bool FunctionType::operator==(const FunctionType& other) const {
    if (returnType != other.returnType || paramCount != other.paramCount) return false;
    const int count = std::clamp(paramCount, 0, kMaxParams);
    return std::equal(params, params + count, other.params);
}

// ---------------------------------------------------------------------------------------
// CodeBlock

int32_t CodeBlock::word(int32_t index) const {
    if (index < 0 || index >= size()) return -1;
    return words_[index];
}

void CodeBlock::set(int32_t index, int32_t word) {
    if (index >= 0 && index < size()) words_[index] = word;
}

bool CodeBlock::rotate(int32_t first, int32_t middle, int32_t end) {
    if (first < 0 || first > middle || middle > end || end > size()) return false;
    // In place, so there is no temporary buffer that could fail to be had.
    std::rotate(words_.begin() + first, words_.begin() + middle, words_.begin() + end);
    std::rotate(lines_.begin() + first, lines_.begin() + middle, lines_.begin() + end);
    return true;
}

void CodeBlock::listing() const {
    codeListing(words_.data(), size(), capacity());
}

// ---------------------------------------------------------------------------------------
// Types

TypeId CodeProgram::typeByName(const char* name) const {
    if (!name) return PT_INVALID;
    // Row 0's empty name is no type name.
    for (TypeId id = PT_VOID; id < PT_STRUCT_BASE; ++id)
        if (std::strcmp(kBuiltinTypes[id].name, name) == 0) return id;
    for (size_t i = 0; i < structures.size(); ++i)
        if (structures[i].name == name) return PT_STRUCT_BASE + static_cast<TypeId>(i);
    return PT_INVALID;
}

int32_t CodeProgram::typeSize(TypeId type) const {
    if (type < 0) return 1; // a function value is its identifier
    if (type < PT_STRUCT_BASE) return kBuiltinTypes[type].size;
    const size_t index = static_cast<size_t>(type - PT_STRUCT_BASE);
    if (index >= structures.size()) return 0;
    if (!structSizesValid_ || structSizes_.size() != structures.size()) computeStructSizes();
    return structSizes_[index];
}

// Sizes every structure at once, depth first with an explicit stack, so that neither a
// long chain of nested structures nor many shared ones costs more than one visit each.
void CodeProgram::computeStructSizes() const {
    enum : int32_t { kUnvisited = -1, kOnPath = -2 };
    struct Frame {
        size_t index;
        size_t next;
        int64_t words;
    };
    const size_t count = structures.size();
    structSizes_.assign(count, kUnvisited);
    std::vector<Frame> stack;
    for (size_t root = 0; root < count; ++root) {
        if (structSizes_[root] != kUnvisited) continue;
        structSizes_[root] = kOnPath;
        stack.push_back({root, 0, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const std::vector<StructField>& fields = structures[top.index].fields;
            if (top.next == fields.size()) {
                const int32_t size = fields.empty() ? 1 : clampWords(top.words);
                structSizes_[top.index] = size;
                stack.pop_back();
                if (!stack.empty()) stack.back().words += size;
                continue;
            }
            const TypeId type = fields[top.next++].type;
            const size_t child = static_cast<size_t>(type - PT_STRUCT_BASE);
            if (type < PT_STRUCT_BASE || child >= count) {
                top.words += typeSize(type);
            } else if (structSizes_[child] >= 0) {
                top.words += structSizes_[child];
            } else if (structSizes_[child] == kUnvisited) {
                structSizes_[child] = kOnPath;
                stack.push_back({child, 0, 0});
            }
            // A structure already on the path would be a cycle; it adds nothing.
        }
    }
    structSizesValid_ = true;
}

void CodeProgram::appendDescription(std::string& out, TypeId type, int depth) const {
    if (out.size() > kMaxTypeName) return;
    if (type > PT_INVALID && type < PT_STRUCT_BASE) {
        out += kBuiltinTypes[type].name;
        return;
    }
    const FunctionType* sig = type < 0 ? signature(-1 - type) : nullptr;
    if (!sig || depth > static_cast<int>(kMaxTypeName)) {
        out += kInvalidName;
        return;
    }
    appendDescription(out, sig->returnType, depth + 1);
    out += " (";
    const int count = std::clamp(sig->paramCount, 0, FunctionType::kMaxParams);
    for (int i = 0; i < count && out.size() <= kMaxTypeName; ++i) {
        if (i > 0) out += ", ";
        appendDescription(out, sig->params[i], depth + 1);
    }
    out += ")";
}

std::string CodeProgram::typeName(TypeId type) const {
    std::string name;
    if (type < 0) {
        appendDescription(name, type, 0);
    } else if (type > PT_INVALID && type < PT_STRUCT_BASE) {
        name = kBuiltinTypes[type].name;
    } else if (type >= PT_STRUCT_BASE &&
               static_cast<size_t>(type - PT_STRUCT_BASE) < structures.size()) {
        name = structures[type - PT_STRUCT_BASE].name;
    } else {
        name = kInvalidName;
    }
    if (name.size() > kMaxTypeName) name.resize(kMaxTypeName);
    return name;
}

int32_t CodeProgram::addStructure(const char* name) {
    const TypeId existing = typeByName(name);
    if (existing > PT_INVALID && existing < PT_STRUCT_BASE) return -1;
    if (existing >= PT_STRUCT_BASE) return existing - PT_STRUCT_BASE;
    structures.push_back({name ? name : "", {}});
    structSizesValid_ = false;
    return static_cast<int32_t>(structures.size()) - 1;
}

bool CodeProgram::containsStructure(TypeId type, int32_t structIndex) const {
    const size_t count = structures.size();
    auto indexOf = [count](TypeId t) -> int64_t {
        if (t < PT_STRUCT_BASE || static_cast<size_t>(t - PT_STRUCT_BASE) >= count) return -1;
        return t - PT_STRUCT_BASE;
    };
    const int64_t start = indexOf(type);
    if (start < 0) return false;
    std::vector<bool> seen(count, false);
    std::vector<size_t> pending{static_cast<size_t>(start)};
    seen[start] = true;
    while (!pending.empty()) {
        const size_t index = pending.back();
        pending.pop_back();
        if (static_cast<int64_t>(index) == structIndex) return true;
        for (const StructField& field : structures[index].fields) {
            const int64_t child = indexOf(field.type);
            if (child >= 0 && !seen[child]) {
                seen[child] = true;
                pending.push_back(static_cast<size_t>(child));
            }
        }
    }
    return false;
}

bool CodeProgram::structureInUse(int32_t structIndex) const {
    for (const VariableEntry& variable : variables)
        if (containsStructure(variable.type, structIndex)) return true;
    for (const PredefVariable& variable : predefVariables)
        if (containsStructure(variable.type, structIndex)) return true;
    for (const FunctionType& sig : signatures) {
        if (containsStructure(sig.returnType, structIndex)) return true;
        const int count = std::clamp(sig.paramCount, 0, FunctionType::kMaxParams);
        for (int i = 0; i < count; ++i)
            if (containsStructure(sig.params[i], structIndex)) return true;
    }
    return false;
}

bool CodeProgram::addStructField(int32_t structIndex, TypeId type, const char* name) {
    if (structIndex < 0 || static_cast<size_t>(structIndex) >= structures.size()) return false;
    if (containsStructure(type, structIndex)) return false;
    structures[structIndex].fields.push_back({type, name ? name : ""});
    structSizesValid_ = false;
    computeStructSizes();
    // Growing this structure grows every structure that holds it, so check them all.
    for (int32_t size : structSizes_) {
        if (size > kMaxStructSize) {
            structures[structIndex].fields.pop_back();
            structSizesValid_ = false;
            return false;
        }
    }
    return true;
}

const StructField* CodeProgram::findField(int32_t structIndex, const char* name,
                                          int32_t* offset) const {
    if (structIndex < 0 || static_cast<size_t>(structIndex) >= structures.size() || !name)
        return nullptr;
    int64_t words = 0;
    for (const StructField& field : structures[structIndex].fields) {
        if (field.name == name) {
            if (offset) *offset = clampWords(words);
            return &field;
        }
        words += typeSize(field.type);
    }
    return nullptr;
}

int32_t CodeProgram::addSignature(const FunctionType& sig) {
    for (size_t i = 0; i < signatures.size(); ++i)
        if (signatures[i] == sig) return static_cast<int32_t>(i);
    signatures.push_back(sig);
    return static_cast<int32_t>(signatures.size()) - 1;
}

const FunctionType* CodeProgram::signature(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= signatures.size()) return nullptr;
    return &signatures[index];
}

int32_t CodeProgram::paramSize(const FunctionType& sig) const {
    const int count = std::clamp(sig.paramCount, 0, FunctionType::kMaxParams);
    int64_t words = 0;
    for (int i = 0; i < count; ++i)
        words += typeSize(sig.params[i]);
    return clampWords(words);
}

// ---------------------------------------------------------------------------------------
// Variables and scopes

int32_t CodeProgram::sumSizes(int32_t first, int32_t end) const {
    first = std::max(first, 0);
    end = std::min(end, static_cast<int32_t>(variables.size()));
    int64_t words = 0;
    for (int32_t i = first; i < end; ++i)
        words += typeSize(variables[i].type);
    return clampWords(words);
}

int32_t CodeProgram::addVariable(const char* name, TypeId type) {
    variables.push_back({name ? name : "", type});
    const int32_t index = static_cast<int32_t>(variables.size()) - 1;
    if (currentFunction >= 0 && static_cast<size_t>(currentFunction) < functions.size() &&
        localStart >= 0) {
        FunctionEntry& function = functions[currentFunction];
        function.localSize = std::max(function.localSize, sumSizes(localStart, index + 1));
    }
    return index;
}

bool CodeProgram::findVariable(const char* name, int32_t* index) const {
    if (!name) return false;
    for (size_t i = variables.size(); i-- > 0;) {
        if (variables[i].name == name) {
            if (index) *index = static_cast<int32_t>(i);
            return true;
        }
    }
    for (size_t i = 0; i < predefVariables.size(); ++i) {
        if (predefVariables[i].name == name) {
            if (index) *index = -1 - static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

TypeId CodeProgram::variableType(int32_t index) const {
    if (index >= 0)
        return static_cast<size_t>(index) < variables.size() ? variables[index].type : PT_INVALID;
    const size_t predef = static_cast<size_t>(-1 - static_cast<int64_t>(index));
    return predef < predefVariables.size() ? predefVariables[predef].type : PT_INVALID;
}

bool CodeProgram::isFrameVariable(int32_t index) const {
    return globalCount >= 0 && index >= globalCount;
}

int32_t CodeProgram::variableOffset(int32_t index) const {
    if (globalCount < 0 || localStart < 0 || index < 0 ||
        static_cast<size_t>(index) >= variables.size())
        return 0;
    if (index >= localStart) return 1 + sumSizes(localStart, index);
    if (index >= globalCount) return -1 - sumSizes(globalCount, index + 1);
    return sumSizes(0, index);
}

void CodeProgram::beginFunction() {
    if (globalCount < 0) globalCount = static_cast<int32_t>(variables.size());
}

void CodeProgram::beginLocals(int32_t functionIndex) {
    if (localStart >= 0 || functionIndex < 0 ||
        static_cast<size_t>(functionIndex) >= functions.size())
        return;
    localStart = static_cast<int32_t>(variables.size());
    currentFunction = functionIndex;
    functions[functionIndex].localSize = 0;
}

void CodeProgram::endFunction() {
    if (globalCount >= 0) cutVariables(globalCount);
    globalCount = -1;
    localStart = -1;
    currentFunction = -1;
}

void CodeProgram::cutVariables(int32_t count) {
    if (count >= 0 && static_cast<size_t>(count) < variables.size()) variables.resize(count);
}

int32_t CodeProgram::globalWords() const {
    return sumSizes(0, static_cast<int32_t>(variables.size()));
}

// ---------------------------------------------------------------------------------------
// Functions, predefined functions and variables, strings

int32_t CodeProgram::addFunction(const char* name, int32_t functype) {
    functions.push_back({name ? name : "", functype, 0, 0});
    return static_cast<int32_t>(functions.size()) - 1;
}

bool CodeProgram::findFunction(const char* name, int32_t* id) const {
    if (!name) return false;
    for (size_t i = 0; i < functions.size(); ++i) {
        if (functions[i].name == name) {
            if (id) *id = static_cast<int32_t>(i);
            return true;
        }
    }
    for (size_t i = 0; i < predefFunctions.size(); ++i) {
        if (predefFunctions[i].name == name) {
            if (id) *id = -1 - static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool CodeProgram::functionSignature(int32_t id, int32_t* functype) const {
    int32_t found;
    if (id >= 0) {
        if (static_cast<size_t>(id) >= functions.size()) return false;
        found = functions[id].functype;
    } else {
        const size_t predef = static_cast<size_t>(-1 - static_cast<int64_t>(id));
        if (predef >= predefFunctions.size()) return false;
        found = predefFunctions[predef].functype;
    }
    // An entry naming a signature that does not exist has no usable signature either.
    if (!signature(found)) return false;
    if (functype) *functype = found;
    return true;
}

int32_t CodeProgram::addPredefFunction(const char* name, int32_t functype,
                                       NativeCallback callback) {
    predefFunctions.push_back({name ? name : "", functype, callback});
    return static_cast<int32_t>(predefFunctions.size()) - 1;
}

int32_t CodeProgram::addPredefVariable(const char* name, TypeId type, int32_t* storage) {
    predefVariables.push_back({name ? name : "", type, storage});
    return static_cast<int32_t>(predefVariables.size()) - 1;
}

int32_t CodeProgram::addString(const char* text) {
    strings.emplace_back(text ? text : "");
    return static_cast<int32_t>(strings.size()) - 1;
}

// ---------------------------------------------------------------------------------------
// Diagnostic dump

// "ret (p1, p2)" with each type by its name.
std::string CodeProgram::signatureNames(int32_t functype) const {
    const FunctionType* sig = signature(functype);
    if (!sig) return std::string(kInvalidName) + " ()";
    std::string out = typeName(sig->returnType) + " (";
    const int count = std::clamp(sig->paramCount, 0, FunctionType::kMaxParams);
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += typeName(sig->params[i]);
    }
    return out + ")";
}

void CodeProgram::dump() const {
    for (size_t i = 0; i < structures.size(); ++i)
        std::printf("structure #%d = \"%s\"\n", static_cast<int>(i), structures[i].name.c_str());
    for (size_t i = 0; i < signatures.size(); ++i) {
        const FunctionType& sig = signatures[i];
        std::string ids;
        const int count = std::clamp(sig.paramCount, 0, FunctionType::kMaxParams);
        for (int p = 0; p < count; ++p)
            ids += (p > 0 ? ", " : "") + std::to_string(sig.params[p]);
        std::printf("function type #%d = %d : {%s} = %s\n", static_cast<int>(i), sig.returnType,
                    ids.c_str(), signatureNames(static_cast<int32_t>(i)).c_str());
    }
    for (size_t i = 0; i < functions.size(); ++i) {
        const FunctionEntry& f = functions[i];
        std::printf("function #%d = %s\tlocalSize %d\tcodeOfs %d\tfunctype %d : %s\n",
                    static_cast<int>(i), f.name.c_str(), f.localSize, f.codeOfs, f.functype,
                    signatureNames(f.functype).c_str());
    }
    for (size_t i = 0; i < predefFunctions.size(); ++i) {
        const PredefFunction& f = predefFunctions[i];
        std::printf("predef function #%d = %s\tfunctype %d : %s\n", static_cast<int>(i),
                    f.name.c_str(), f.functype, signatureNames(f.functype).c_str());
    }
    for (size_t i = 0; i < variables.size(); ++i)
        std::printf("variable #%d = %s type %d : %s\n", static_cast<int>(i),
                    variables[i].name.c_str(), variables[i].type,
                    typeName(variables[i].type).c_str());
    for (size_t i = 0; i < predefVariables.size(); ++i)
        std::printf("predef variable #%d = %s\ttype %d : %s\n", static_cast<int>(i),
                    predefVariables[i].name.c_str(), predefVariables[i].type,
                    typeName(predefVariables[i].type).c_str());
    for (size_t i = 0; i < strings.size(); ++i)
        std::printf("string #%d = \"%s\"\n", static_cast<int>(i), strings[i].c_str());
    code.listing();
}
