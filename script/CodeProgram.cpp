/*
 * Keeps the tables that a script's code is built against: structure types with their fields,
 * deduplicated function signatures, script and predefined functions and variables, strings, and
 * the code block. Type ids below PT_STRUCT_BASE index the built-in table, ids from PT_STRUCT_BASE
 * on name structures by index, and negative ids are function values naming signature -1 - id.
 * Sizes are counted in words and cached. Structure sizes, field offsets and variable offsets are
 * rebuilt lazily, and a generation counter marks offsets stale when a structure that variables
 * hold grows. A function is handled by beginFunction, then beginLocals, then endFunction, which
 * cuts the variables back to the globals.
 */
#include "script/CodeProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Sizes are in words: void takes none, and every other built-in type takes one.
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

// Caps a word count at kMaxWords. It never raises a count, so only oversized positive counts
// change.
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
    // A negative count would index before the array, and a full list has no room; both are
    // refused.
    if (paramCount < 0 || paramCount >= kMaxParams) return false;
    params[paramCount++] = type;
    return true;
}

bool FunctionType::operator==(const FunctionType& other) const {
    if (returnType != other.returnType || paramCount != other.paramCount) return false;
    // Clamped so a paramCount out of range cannot read past either array. Only the first count
    // parameters are compared, so slots past it never affect equality.
    const int count = std::clamp(paramCount, 0, kMaxParams);
    return std::equal(params, params + count, other.params);
}

// Over exactly what operator== compares.
size_t FunctionTypeHash::operator()(const FunctionType& sig) const {
    uint64_t h = static_cast<uint32_t>(sig.returnType) * 0x9e3779b97f4a7c15ull;
    h ^= static_cast<uint32_t>(sig.paramCount) + (h << 6) + (h >> 2);
    // Clamped the same way as in operator==, so equal signatures, which share paramCount, always
    // hash alike.
    const int count = std::clamp(sig.paramCount, 0, FunctionType::kMaxParams);
    for (int i = 0; i < count; ++i)
        h = (h ^ static_cast<uint32_t>(sig.params[i])) * 0x100000001b3ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

// ---------------------------------------------------------------------------------------
// CodeBlock

int32_t CodeBlock::word(int32_t index) const {
    // An out-of-range read gives -1 instead of failing; set likewise ignores an out-of-range
    // index.
    if (index < 0 || index >= size()) return -1;
    return words_[index];
}

void CodeBlock::set(int32_t index, int32_t word) {
    if (index >= 0 && index < size()) words_[index] = word;
}

bool CodeBlock::rotate(int32_t first, int32_t middle, int32_t end) {
    // Needs first <= middle <= end <= size; anything else leaves both arrays untouched.
    if (first < 0 || first > middle || middle > end || end > size()) return false;
    // In place, so there is no temporary buffer that could fail to be had.
    std::rotate(words_.begin() + first, words_.begin() + middle, words_.begin() + end);
    // The lines_ entries move with their words, so each word keeps its own entry.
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
    // Built-in names are tried first, so a structure can never shadow one; addStructure refuses
    // such names anyway.
    const auto found = structureNames_.find(std::string_view(name));
    return found == structureNames_.end() ? PT_INVALID : PT_STRUCT_BASE + found->second;
}

int32_t CodeProgram::typeSize(TypeId type) const {
    if (type < 0) return 1; // a function value is its identifier
    if (type < PT_STRUCT_BASE) return kBuiltinTypes[type].size;
    const size_t index = static_cast<size_t>(type - PT_STRUCT_BASE);
    // A structure id past the table has size 0.
    if (index >= structures.size()) return 0;
    // The first size asked for after a change computes the sizes of all structures at once.
    if (!structSizesValid_ || structSizes_.size() != structures.size()) computeStructSizes();
    return structSizes_[index];
}

// Sizes every structure at once, depth first with an explicit stack, so that neither a
// long chain of nested structures nor many shared ones costs more than one visit each.
void CodeProgram::computeStructSizes() const {
    // Both sentinels are negative and no computed size is, so a value of 0 or more in structSizes_
    // means that structure is finished.
    enum : int32_t { kUnvisited = -1, kOnPath = -2 };
    // One structure being summed: its index, the next field to look at and the words counted so
    // far.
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
                // An empty structure still takes one word. Example: A holds an int and a B, and B
                // holds two floats. A counts 1 and pushes B; B finishes at 2 and adds it to A,
                // which finishes at 3.
                const int32_t size = fields.empty() ? 1 : clampWords(top.words);
                structSizes_[top.index] = size;
                stack.pop_back();
                if (!stack.empty()) stack.back().words += size;
                continue;
            }
            const TypeId type = fields[top.next++].type;
            const size_t child = static_cast<size_t>(type - PT_STRUCT_BASE);
            // Non-structure types and ids past the table are sized by typeSize, which for them
            // never calls back into this function.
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
    // Stops adding once the text is longer than kMaxTypeName; typeName then cuts it to that
    // length.
    if (out.size() > kMaxTypeName) return;
    if (type > PT_INVALID && type < PT_STRUCT_BASE) {
        out += kBuiltinTypes[type].name;
        return;
    }
    // A negative id names signature -1 - type: -1 names signature 0, and -3 names signature 2.
    const FunctionType* sig = type < 0 ? signature(-1 - type) : nullptr;
    // The depth bound ends the recursion however the signatures refer to one another.
    if (!sig || depth > static_cast<int>(kMaxTypeName)) {
        out += kInvalidName;
        return;
    }
    // Written as the return type followed by the parameters in parentheses, nesting for
    // function-typed parts, e.g. int (float, bool).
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
    // A built-in name cannot become a structure, so the result is -1.
    if (existing > PT_INVALID && existing < PT_STRUCT_BASE) return -1;
    // An existing structure's name gives back its index, so adding it twice makes no second entry.
    if (existing >= PT_STRUCT_BASE) return existing - PT_STRUCT_BASE;
    const int32_t index = static_cast<int32_t>(structures.size());
    structures.push_back({name ? name : "", {}});
    // structIndex_ runs parallel to structures, with one entry per structure.
    structIndex_.emplace_back();
    structureNames_.emplace(structures.back().name, index);
    // A new structure is empty, of size 1, and changes no other.
    if (structSizesValid_ && structSizes_.size() == structures.size() - 1)
        structSizes_.push_back(1);
    else
        structSizesValid_ = false;
    return index;
}

// True when type is the structure structIndex itself, or holds it in a field directly or through
// other structures. It is found by a walk over fields that visits each structure once.
bool CodeProgram::containsStructure(TypeId type, int32_t structIndex) const {
    const size_t count = structures.size();
    auto indexOf = [count](TypeId t) -> int64_t {
        if (t < PT_STRUCT_BASE || static_cast<size_t>(t - PT_STRUCT_BASE) >= count) return -1;
        return t - PT_STRUCT_BASE;
    };
    const int64_t start = indexOf(type);
    if (start < 0) return false;
    // A structure that no field holds is inside no other.
    if (structIndex < 0 || static_cast<size_t>(structIndex) >= count) return false;
    // With no field of that structure's type anywhere, only the structure itself can match.
    if (structIndex_[structIndex].heldBy == 0) return start == structIndex;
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
    // Refuses a field that would put the structure inside itself: a field of type S in S, or of a
    // type T that already holds S.
    if (containsStructure(type, structIndex)) return false;
    std::vector<StructField>& fields = structures[structIndex].fields;
    const int64_t child =
        type >= PT_STRUCT_BASE && static_cast<size_t>(type - PT_STRUCT_BASE) < structures.size()
            ? type - PT_STRUCT_BASE
            : -1;
    fields.push_back({type, name ? name : ""});
    // heldBy counts the fields whose type is that structure; containsStructure and
    // updateStructSizes rely on it.
    if (child >= 0) ++structIndex_[child].heldBy;
    if (!updateStructSizes(structIndex, type)) {
        fields.pop_back();
        if (child >= 0) --structIndex_[child].heldBy;
        // The sizes may have been recomputed with the removed field counted, so they are marked
        // stale.
        structSizesValid_ = false;
        return false;
    }
    StructIndex& index = structIndex_[structIndex];
    const int32_t field = static_cast<int32_t>(fields.size()) - 1;
    // The name is registered only once the field is kept. Emplace leaves an earlier field of the
    // same name as the one found.
    index.fieldNames.emplace(fields.back().name, field);
    return true;
}

bool CodeProgram::updateStructSizes(int32_t structIndex, TypeId fieldType) {
    StructIndex& index = structIndex_[structIndex];
    const std::vector<StructField>& fields = structures[structIndex].fields;
    // The fast path applies only when no other structure holds this one, since those would grow
    // too, and when the cached sizes are complete.
    if (index.heldBy == 0 && structSizesValid_ && structSizes_.size() == structures.size()) {
        // Only this structure grows, by the new field.
        const int64_t fieldSize = typeSize(fieldType);
        // The first field replaces the word an empty structure counts. An empty structure of size
        // 1 goes to 1 with an int, then to 2 with a float.
        const int64_t size = (fields.size() == 1 ? 0 : structSizes_[structIndex]) + fieldSize;
        // Over the limit nothing has been changed yet, and the caller removes the field again.
        if (size > kMaxStructSize) return false;
        // The offsets of its earlier fields stay; a variable of its type grows, though.
        if (index.fieldStartsFor == structGeneration_ && index.fieldStarts.size() == fields.size())
            index.fieldStarts.push_back(index.fieldStarts.back() + fieldSize);
        structSizes_[structIndex] = static_cast<int32_t>(size);
        // The new generation forces variable offsets and field offset tables to be rebuilt on next
        // use.
        if (index.heldByVariables > 0) ++structGeneration_;
        return true;
    }
    // Growing this structure grows every structure that holds it, so check them all.
    ++structGeneration_;
    structSizesValid_ = false;
    // Recomputed at once so the limit can be checked on every structure now.
    computeStructSizes();
    for (int32_t size : structSizes_)
        if (size > kMaxStructSize) return false;
    return true;
}

const StructField* CodeProgram::findField(int32_t structIndex, const char* name,
                                          int32_t* offset) const {
    if (structIndex < 0 || static_cast<size_t>(structIndex) >= structures.size() || !name)
        return nullptr;
    StructIndex& index = structIndex_[structIndex];
    const auto found = index.fieldNames.find(std::string_view(name));
    if (found == index.fieldNames.end()) return nullptr;
    const std::vector<StructField>& fields = structures[structIndex].fields;
    // Offsets are a prefix sum of field sizes. They are rebuilt when the generation has moved or
    // the table does not cover every field. Fields int, a 3-word structure and float start at 0, 1
    // and 4.
    if (index.fieldStartsFor != structGeneration_ ||
        index.fieldStarts.size() != fields.size() + 1) {
        index.fieldStarts.assign(1, 0);
        for (const StructField& field : fields)
            index.fieldStarts.push_back(index.fieldStarts.back() + typeSize(field.type));
        index.fieldStartsFor = structGeneration_;
    }
    if (offset) *offset = clampWords(index.fieldStarts[found->second]);
    return &fields[found->second];
}

int32_t CodeProgram::addSignature(const FunctionType& sig) {
    // Equal signatures share one index, so comparing signature indices compares signatures.
    const auto found = signatureNames_.find(sig);
    if (found != signatureNames_.end()) return found->second;
    const int32_t index = static_cast<int32_t>(signatures.size());
    signatures.push_back(sig);
    signatureNames_.emplace(sig, index);
    return index;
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
    // The words all parameters take together, clamped like other word counts.
    return clampWords(words);
}

// ---------------------------------------------------------------------------------------
// Variables and scopes

// Built again only after a structure that variables hold has changed.
const std::vector<int64_t>& CodeProgram::variableStarts() const {
    // variableStarts_[i] holds the words of all variables before i, so the size of a range is one
    // subtraction.
    if (variableStartsFor_ != structGeneration_ || variableStarts_.size() != variables.size() + 1) {
        variableStarts_.assign(1, 0);
        for (const VariableEntry& variable : variables)
            variableStarts_.push_back(variableStarts_.back() + typeSize(variable.type));
        variableStartsFor_ = structGeneration_;
    }
    return variableStarts_;
}

int32_t CodeProgram::sumSizes(int32_t first, int32_t end) const {
    first = std::max(first, 0);
    end = std::min(end, static_cast<int32_t>(variables.size()));
    if (first >= end) return 0;
    const std::vector<int64_t>& starts = variableStarts();
    return clampWords(starts[end] - starts[first]);
}

int32_t CodeProgram::addVariable(const char* name, TypeId type) {
    // Checked before the push, so the cache is extended only if it was current for the old list.
    const bool startsValid =
        variableStartsFor_ == structGeneration_ && variableStarts_.size() == variables.size() + 1;
    variables.push_back({name ? name : "", type});
    const int32_t index = static_cast<int32_t>(variables.size()) - 1;
    // Each name keeps a stack of indices. The newest entry shadows older ones for findVariable
    // until it is cut.
    variableNames_[variables.back().name].push_back(index);
    if (type >= PT_STRUCT_BASE && static_cast<size_t>(type - PT_STRUCT_BASE) < structures.size())
        ++structIndex_[type - PT_STRUCT_BASE].heldByVariables;
    if (startsValid) variableStarts_.push_back(variableStarts_.back() + typeSize(type));
    if (currentFunction >= 0 && static_cast<size_t>(currentFunction) < functions.size() &&
        localStart >= 0) {
        FunctionEntry& function = functions[currentFunction];
        // The largest size the locals have reached so far; max keeps it after variables have been
        // cut between additions.
        function.localSize = std::max(function.localSize, sumSizes(localStart, index + 1));
    }
    return index;
}

bool CodeProgram::findVariable(const char* name, int32_t* index) const {
    if (!name) return false;
    const auto found = variableNames_.find(std::string_view(name));
    // Script variables are searched before predefined ones, so a script variable hides a
    // predefined one of the same name.
    if (found != variableNames_.end() && !found->second.empty()) {
        if (index) *index = found->second.back();
        return true;
    }
    const auto predef = predefVariableNames_.find(std::string_view(name));
    if (predef == predefVariableNames_.end()) return false;
    // A predefined variable comes back as -1 - its index, which variableType decodes.
    if (index) *index = -1 - predef->second;
    return true;
}

TypeId CodeProgram::variableType(int32_t index) const {
    if (index >= 0)
        return static_cast<size_t>(index) < variables.size() ? variables[index].type : PT_INVALID;
    const size_t predef = static_cast<size_t>(-1 - static_cast<int64_t>(index));
    return predef < predefVariables.size() ? predefVariables[predef].type : PT_INVALID;
}

bool CodeProgram::isFrameVariable(int32_t index) const {
    // Indices from globalCount on are in the frame, but only while a function is open.
    return globalCount >= 0 && index >= globalCount;
}

int32_t CodeProgram::variableOffset(int32_t index) const {
    // Offsets are meaningful only between beginLocals and endFunction; anywhere else every
    // variable reads 0.
    if (globalCount < 0 || localStart < 0 || index < 0 ||
        static_cast<size_t>(index) >= variables.size())
        return 0;
    // Example with globalCount 3, localStart 5 and one word each: index 5 gives 1, index 6 gives
    // 2, index 4 gives -3, index 3 gives -2 and global index 2 gives 2.
    if (index >= localStart) return 1 + sumSizes(localStart, index);
    if (index >= globalCount) return -1 - sumSizes(globalCount, index + 1);
    return sumSizes(0, index);
}

void CodeProgram::beginFunction() {
    // Only the first call marks where the globals end; later calls before endFunction change
    // nothing.
    if (globalCount < 0) globalCount = static_cast<int32_t>(variables.size());
}

void CodeProgram::beginLocals(int32_t functionIndex) {
    // Works only once per function, and only for an existing function entry.
    if (localStart >= 0 || functionIndex < 0 ||
        static_cast<size_t>(functionIndex) >= functions.size())
        return;
    localStart = static_cast<int32_t>(variables.size());
    currentFunction = functionIndex;
    functions[functionIndex].localSize = 0;
}

void CodeProgram::endFunction() {
    // Drops the function's variables and leaves the globals.
    if (globalCount >= 0) cutVariables(globalCount);
    globalCount = -1;
    localStart = -1;
    currentFunction = -1;
}

void CodeProgram::cutVariables(int32_t count) {
    // Cutting to the current count or beyond does nothing.
    if (count < 0 || static_cast<size_t>(count) >= variables.size()) return;
    // Runs from the last variable down, so each name's stack pops the entry it pushed last.
    for (size_t i = variables.size(); i-- > static_cast<size_t>(count);) {
        const VariableEntry& variable = variables[i];
        const auto named = variableNames_.find(variable.name);
        named->second.pop_back();
        if (named->second.empty()) variableNames_.erase(named);
        const TypeId type = variable.type;
        if (type >= PT_STRUCT_BASE &&
            static_cast<size_t>(type - PT_STRUCT_BASE) < structures.size())
            --structIndex_[type - PT_STRUCT_BASE].heldByVariables;
    }
    variables.resize(count);
    // The prefix sums of the remaining variables stay correct, so only the tail is dropped.
    if (variableStarts_.size() > variables.size() + 1) variableStarts_.resize(variables.size() + 1);
}

int32_t CodeProgram::globalWords() const {
    // The words of all variables; after endFunction these are the globals.
    return sumSizes(0, static_cast<int32_t>(variables.size()));
}

// ---------------------------------------------------------------------------------------
// Functions, predefined functions and variables, strings

int32_t CodeProgram::addFunction(const char* name, int32_t functype) {
    const int32_t index = static_cast<int32_t>(functions.size());
    functions.push_back({name ? name : "", functype, 0, 0});
    functionNames_.emplace(functions.back().name, index); // the first of a name stays
    return index;
}

bool CodeProgram::findFunction(const char* name, int32_t* id) const {
    if (!name) return false;
    const auto found = functionNames_.find(std::string_view(name));
    if (found != functionNames_.end()) {
        if (id) *id = found->second;
        return true;
    }
    const auto predef = predefFunctionNames_.find(std::string_view(name));
    if (predef == predefFunctionNames_.end()) return false;
    // A predefined function comes back as -1 - its index, which functionSignature decodes.
    if (id) *id = -1 - predef->second;
    return true;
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

int32_t CodeProgram::addPredefFunction(const char* name, int32_t functype, NativeCallback callback,
                                       DirectNative direct) {
    const int32_t index = static_cast<int32_t>(predefFunctions.size());
    predefFunctions.push_back({name ? name : "", functype, callback, direct});
    predefFunctionNames_.emplace(predefFunctions.back().name, index);
    return index;
}

int32_t CodeProgram::addPredefVariable(const char* name, TypeId type, int32_t* storage) {
    const int32_t index = static_cast<int32_t>(predefVariables.size());
    predefVariables.push_back({name ? name : "", type, storage});
    predefVariableNames_.emplace(predefVariables.back().name, index);
    if (type >= PT_STRUCT_BASE && static_cast<size_t>(type - PT_STRUCT_BASE) < structures.size())
        ++structIndex_[type - PT_STRUCT_BASE].heldByVariables;
    return index;
}

int32_t CodeProgram::addString(const char* text) {
    // Every call adds an entry, even for a text already present.
    strings.emplace_back(text ? text : "");
    return static_cast<int32_t>(strings.size()) - 1;
}

// ---------------------------------------------------------------------------------------
// Diagnostic dump

// "ret (p1, p2)" with each type by its name.
std::string CodeProgram::signatureNames(int32_t functype) const {
    const FunctionType* sig = signature(functype);
    // An unknown signature index still prints a readable line.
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
