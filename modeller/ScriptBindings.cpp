#include "modeller/ScriptBindings.h"

#include "math/Math3D.h"
#include "modeller/MeshSource.h"
#include "modeller/RandomGenerator.h"
#include "modeller/ScriptText.h"
#include "modeller/TransformStack.h"
#include "modeller/mesh.h"
#include "script/interface.h"

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <utility>

int32_t rrandiValue(int32_t a, int32_t b) {
    if (b <= a) return a;
    // The spread wraps like the 32-bit sum it is. Only a = INT_MIN, b = INT_MAX wraps
    // to 0: every int is then in range, and the raw draw is added as it is.
    const uint32_t spread = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    const int32_t draw = rngNext();
    const uint32_t offset = spread == 0
                                ? static_cast<uint32_t>(draw)
                                : static_cast<uint32_t>(draw % static_cast<int32_t>(spread));
    return static_cast<int32_t>(static_cast<uint32_t>(a) + offset);
}

float rrandfValue(float a, float b) {
    const double u = rngUniform();
    return static_cast<float>(a + u * (static_cast<double>(b) - a));
}

float mcrandValue() {
    return static_cast<float>(rngSigned());
}

namespace {

// Every native but setTexture works on plain int and float values, so each is written once,
// as a function of those values, and Native<F> makes both of its entries from it:
//   - checked: reads each argument through ScriptInterface, with every check (a read that
//     fails gives all-one bits; one that cannot even start leaves the zero it started with),
//     and writes the result the same way;
//   - direct: reads the argument words straight from the stack, for the machine's fast
//     path, which calls it only when all of them are there.

template <typename T> struct Word;
template <> struct Word<int32_t> {
    static constexpr TypeId kType = PT_INT;
    static int32_t read(ScriptInterface* s, int32_t i) {
        int32_t value = 0;
        s->getArgInt(i, &value);
        return value;
    }
    static int32_t direct(const int32_t* top, int i) { return directInt(top, i); }
    static void write(ScriptInterface* s, int32_t value) { s->setReturnInt(value); }
    static int32_t word(int32_t value) { return value; }
};
template <> struct Word<float> {
    static constexpr TypeId kType = PT_FLOAT;
    static float read(ScriptInterface* s, int32_t i) {
        float value = 0;
        s->getArgFloat(i, &value);
        return value;
    }
    static float direct(const int32_t* top, int i) { return directFloat(top, i); }
    static void write(ScriptInterface* s, float value) { s->setReturnFloat(value); }
    static int32_t word(float value) { return directWord(value); }
};

template <auto F> struct Native;
template <typename R, typename... A, R (*F)(A...)> struct Native<F> {
    static void checked(ScriptInterface* s) { call(s, std::index_sequence_for<A...>{}); }
    static int32_t direct(const int32_t* top) {
        return callDirect(top, std::index_sequence_for<A...>{});
    }
    static constexpr TypeId kResult = [] {
        if constexpr (std::is_void_v<R>)
            return PT_VOID;
        else
            return Word<R>::kType;
    }();
    static constexpr int32_t kParamCount = sizeof...(A);
    static constexpr TypeId kParams[sizeof...(A) + 1] = {Word<A>::kType..., PT_INVALID};

private:
    template <size_t... I> static void call(ScriptInterface* s, std::index_sequence<I...>) {
        // Each argument is read before the call; the order of the reads does not matter.
        const std::tuple<A...> args{Word<A>::read(s, static_cast<int32_t>(I))...};
        if constexpr (std::is_void_v<R>)
            F(std::get<I>(args)...);
        else
            Word<R>::write(s, F(std::get<I>(args)...));
    }
    template <size_t... I>
    static int32_t callDirect(const int32_t* top, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            F(Word<A>::direct(top, static_cast<int>(I))...);
            return 0;
        } else {
            return Word<R>::word(F(Word<A>::direct(top, static_cast<int>(I))...));
        }
    }
};

// The chain of script lines of the native's call, as a number of the mesh's chain table.
// Natives that build the mesh are called from few places, and mostly from the same one
// many times in a row, so the last chain of call sites is remembered with its number.
MeshSourceId callerSource(const ScriptInterface* s) {
    // The native's own call, the calls kept above it, and one more to tell a cut chain.
    constexpr int kSites = 1 + MESH_SOURCE_MAX_CALLS + 1;
    struct Last {
        const CodeProgram* program = nullptr;
        uint32_t generation = 0;
        int count = 0;
        int32_t sites[kSites] = {};
        MeshSourceId id = MESH_NO_SOURCE;
    };
    static Last last;

    int32_t sites[kSites];
    const int count = s->callChain(sites, kSites);
    const CodeProgram* program = s->program();
    if (count == 0 || program == nullptr) return MESH_NO_SOURCE;
    if (program == last.program && meshSourceGeneration() == last.generation &&
        count == last.count && std::equal(sites, sites + count, last.sites))
        return last.id;

    MeshSourceChain chain;
    chain.line = program->code.lineOf(sites[0]);
    chain.callCount = std::min(count - 1, MESH_SOURCE_MAX_CALLS);
    for (int i = 0; i < chain.callCount; ++i)
        chain.calls[i] = program->code.lineOf(sites[1 + i]);
    chain.moreCalls = count == kSites;
    last.program = program;
    last.generation = meshSourceGeneration();
    last.count = count;
    std::copy(sites, sites + count, last.sites);
    last.id = meshSourceIntern(chain);
    return last.id;
}

// What the mesh builds while one lives is recorded as made by the native's call.
class MadeBy {
public:
    explicit MadeBy(const ScriptInterface* s) { gMeshCurrentSource = callerSource(s); }
    ~MadeBy() { gMeshCurrentSource = MESH_NO_SOURCE; }
    MadeBy(const MadeBy&) = delete;
    MadeBy& operator=(const MadeBy&) = delete;
};

// The checked entry of a native that builds the mesh, recording the chain that made what it
// builds. Only the checked entry sees the machine's frames, so these have no direct one.
template <auto F> void recordingChecked(ScriptInterface* s) {
    MadeBy made(s);
    Native<F>::checked(s);
}

int32_t vertexRangeAlloc(int32_t count) {
    return meshAllocRange(count);
}
void setRangeVtx(int32_t range, int32_t i, float x, float y, float z, float u, float v) {
    meshSetRangeVertex(range, i, x, y, z, u, v);
}
void bindRange(int32_t a, int32_t b) {
    meshBindRanges(a, b);
}
void push() {
    t3dPush();
}
void pop() {
    t3dPop();
}
void translate(float x, float y, float z) {
    t3dTranslate(x, y, z);
}
void rotate(float degrees, float x, float y, float z) {
    t3dRotate(degrees, x, y, z);
}
void scale(float s) {
    t3dScale(s);
}
float itof(int32_t i) {
    return static_cast<float>(i);
}
void msrand(int32_t seed) {
    rngSeed(seed);
}

void nativeSetTexture(ScriptInterface* s) {
    int32_t index = -1;
    s->getArgString(0, &index);
    if (index == -1) return;
    const char* name = s->getString(index);
    const std::string folder = scriptTextDirectory();
    if (!meshSetTexture(name, folder.c_str())) {
        const int32_t line = s->program() ? s->program()->code.lineOf(s->callSite()) : 0;
        bindingsTextureFailures().push_back({line, name});
    }
}

struct Entry {
    const char* name;
    NativeCallback callback;
    DirectNative direct;
    TypeId result;
    int32_t paramCount;
    const TypeId* params;
    MathNative math = nullptr;          // mathCos and mathSin are float(cos(double)) and the like
    NativeCallback recording = nullptr; // the mesh builders: their entry while sources are recorded
};

template <auto F> constexpr Entry entry(const char* name) {
    using N = Native<F>;
    return {name, N::checked, N::direct, N::kResult, N::kParamCount, N::kParams};
}

template <auto F> constexpr Entry recorded(const char* name) {
    Entry e = entry<F>(name);
    e.recording = recordingChecked<F>;
    return e;
}

template <auto F> constexpr Entry math(const char* name, double (*function)(double)) {
    Entry e = entry<F>(name);
    e.math = function;
    return e;
}

const TypeId kStringParam[] = {PT_STRING};

const Entry kNatives[] = {
    entry<vertexRangeAlloc>("vertexRangeAlloc"),
    recorded<setRangeVtx>("setRangeVtx"),
    recorded<bindRange>("BindRange"),
    entry<push>("T3DPush"),
    entry<pop>("T3DPop"),
    entry<translate>("T3DTranslate"),
    entry<rotate>("T3DRotate"),
    entry<scale>("T3DScale"),
    entry<itof>("itof"),
    entry<msrand>("MSRand"),
    entry<mcrandValue>("MCRand"),
    entry<rrandfValue>("rrandf"),
    entry<rrandiValue>("rrandi"),
    math<mathCos>("cos", std::cos),
    math<mathSin>("sin", std::sin),
    {"setTexture", nativeSetTexture, nullptr, PT_VOID, 1, kStringParam},
};

bool gRecordSources = true;

} // namespace

std::vector<TextureFailure>& bindingsTextureFailures() {
    static std::vector<TextureFailure> failures;
    return failures;
}

void bindingsRecordSources(bool on) {
    gRecordSources = on;
}

void registerModellerFunctions(CodeProgram* program) {
    for (const Entry& n : kNatives) {
        if (n.recording && gRecordSources)
            scriptRegisterFunction(program, n.name, n.recording, n.result, n.paramCount, n.params);
        else if (n.math)
            scriptRegisterMath(program, n.name, n.callback, n.direct, n.math);
        else
            scriptRegisterFunction(program, n.name, n.callback, n.result, n.paramCount, n.params,
                                   n.direct);
    }
}
