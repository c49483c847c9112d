#include "modeller/ScriptBindings.h"

#include "math/Math3D.h"
#include "modeller/MeshSource.h"
#include "modeller/RandomGenerator.h"
#include "modeller/RunLimits.h"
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

// The native's own call, the calls kept above it, and one more to tell a cut chain.
constexpr int kChainSites = 1 + MESH_SOURCE_MAX_CALLS + 1;

// Natives that build the mesh are called from few places, and mostly from the same one
// many times in a row, so the last chain is remembered with its number, and with what its
// walk read: the frames' bases and their two words each (return address, caller's base).
// The walk depends on nothing else, so the same call from the same frame whose frames hold
// the same words has the same chain, and a check of those words is all it costs.
struct LastChain {
    const CodeProgram* program = nullptr;
    uint32_t generation = 0;
    int32_t site = -1;
    int64_t frameBase = 0;
    int frames = 0;
    int64_t bases[kChainSites] = {};
    int32_t words[kChainSites][2] = {};
    MeshSourceId id = MESH_NO_SOURCE;
};
LastChain gLastChain;

// A chain other than the last: its lines, numbered in the mesh's chain table.
[[gnu::noinline]] MeshSourceId numberChain(const ScriptInterface* s) {
    int32_t sites[kChainSites];
    const int count = s->callChain(sites, kChainSites);
    const CodeProgram* program = s->program();
    if (count == 0 || program == nullptr) return MESH_NO_SOURCE;
    MeshSourceChain chain;
    chain.line = program->code.lineOf(sites[0]);
    chain.callCount = std::min(count - 1, MESH_SOURCE_MAX_CALLS);
    for (int i = 0; i < chain.callCount; ++i)
        chain.calls[i] = program->code.lineOf(sites[1 + i]);
    chain.moreCalls = count == kChainSites;

    LastChain& last = gLastChain;
    last.program = program;
    last.generation = gMeshSourceGeneration;
    last.site = s->callSite();
    last.frameBase = s->frameBase();
    last.frames = 0;
    // The frames the walk read: all below the frame base, which lies within the stack.
    const ValueStack& stack = *s->stack();
    for (int64_t bp = last.frameBase; last.frames < count && bp >= 2 && bp <= stack.size;) {
        last.bases[last.frames] = bp;
        last.words[last.frames][0] = stack.words[bp - 2];
        last.words[last.frames][1] = stack.words[bp - 1];
        ++last.frames;
        const int64_t below = stack.words[bp - 1];
        if (stack.words[bp - 2] <= 0 || below >= bp) break;
        bp = below;
    }
    last.id = meshSourceIntern(chain);
    return last.id;
}

// The number of the chain of script lines of the native's call.
[[gnu::always_inline]] inline MeshSourceId callerSource(const ScriptInterface* s) {
    const LastChain& last = gLastChain;
    if (s->callSite() != last.site || s->frameBase() != last.frameBase ||
        s->program() != last.program || gMeshSourceGeneration != last.generation ||
        s->stack() == nullptr || last.site < 0)
        return numberChain(s);
    const int32_t* words = s->stack()->words;
    for (int i = 0; i < last.frames; ++i)
        if (words[last.bases[i] - 2] != last.words[i][0] ||
            words[last.bases[i] - 1] != last.words[i][1])
            return numberChain(s);
    return last.id;
}

bool gRecordSources = true;

// What the mesh builds while one lives is recorded as made by the native call now running,
// whichever entry it came through.
class MadeBy {
public:
    MadeBy() {
        if (gRecordSources)
            if (const ScriptInterface* s = ScriptInterface::calling())
                gMeshCurrentSource = callerSource(s);
    }
    ~MadeBy() { gMeshCurrentSource = MESH_NO_SOURCE; }
    MadeBy(const MadeBy&) = delete;
    MadeBy& operator=(const MadeBy&) = delete;
};

int32_t vertexRangeAlloc(int32_t count) {
    return meshAllocRange(count);
}
void setRangeVtx(int32_t range, int32_t i, float x, float y, float z, float u, float v) {
    MadeBy made;
    meshSetRangeVertex(range, i, x, y, z, u, v);
}
void bindRange(int32_t a, int32_t b) {
    MadeBy made;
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
        // Escaped: the name goes into diagnostics one line each.
        bindingsTextureFailures().push_back({line, meshPrintableName(name)});
    }
}

struct Entry {
    const char* name;
    NativeCallback callback;
    DirectNative direct;
    TypeId result;
    int32_t paramCount;
    const TypeId* params;
    MathNative math = nullptr; // mathCos and mathSin are float(cos(double)) and the like
    bool asksCall = false;     // the mesh builders record the call that made what they build
};

template <auto F> constexpr Entry entry(const char* name) {
    using N = Native<F>;
    return {name, N::checked, N::direct, N::kResult, N::kParamCount, N::kParams};
}

// The natives that can meet a limit of the stores or the transform stack ask for their
// call too, so that the first of each kind is reported at its script line.
template <auto F> constexpr Entry builder(const char* name) {
    Entry e = entry<F>(name);
    e.asksCall = true;
    return e;
}

template <auto F> constexpr Entry math(const char* name, double (*function)(double)) {
    Entry e = entry<F>(name);
    e.math = function;
    return e;
}

const TypeId kStringParam[] = {PT_STRING};

const Entry kNatives[] = {
    builder<vertexRangeAlloc>("vertexRangeAlloc"),
    builder<setRangeVtx>("setRangeVtx"),
    builder<bindRange>("BindRange"),
    builder<push>("T3DPush"),
    builder<pop>("T3DPop"),
    builder<translate>("T3DTranslate"),
    builder<rotate>("T3DRotate"),
    builder<scale>("T3DScale"),
    entry<itof>("itof"),
    entry<msrand>("MSRand"),
    entry<mcrandValue>("MCRand"),
    entry<rrandfValue>("rrandf"),
    entry<rrandiValue>("rrandi"),
    math<mathCos>("cos", std::cos),
    math<mathSin>("sin", std::sin),
    {"setTexture", nativeSetTexture, nullptr, PT_VOID, 1, kStringParam},
};

} // namespace

std::vector<TextureFailure>& bindingsTextureFailures() {
    static std::vector<TextureFailure> failures;
    return failures;
}

void bindingsRecordSources(bool on) {
    gRecordSources = on;
}

namespace {

int32_t callingLine() {
    const ScriptInterface* s = ScriptInterface::calling();
    if (!s || !s->program() || s->callSite() < 0) return 0;
    return s->program()->code.lineOf(s->callSite());
}

} // namespace

void registerModellerFunctions(CodeProgram* program) {
    runLimitsSetLineSource(callingLine);
    for (const Entry& n : kNatives) {
        if (n.math) {
            scriptRegisterMath(program, n.name, n.callback, n.direct, n.math);
            continue;
        }
        const int32_t id = scriptRegisterFunction(program, n.name, n.callback, n.result,
                                                  n.paramCount, n.params, n.direct);
        program->predefFunctions[-1 - id].asksCall = n.asksCall;
    }
}
