#include "modeller/ScriptBindings.h"

#include "math/Math3D.h"
#include "modeller/MeshSource.h"
#include "modeller/RandomGenerator.h"
#include "modeller/ScriptText.h"
#include "modeller/TransformStack.h"
#include "modeller/mesh.h"
#include "script/interface.h"

#include <algorithm>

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

// A read that fails leaves all-one bits; one that cannot even start leaves these zeros.
int32_t argInt(ScriptInterface* s, int32_t i) {
    int32_t value = 0;
    s->getArgInt(i, &value);
    return value;
}

float argFloat(ScriptInterface* s, int32_t i) {
    float value = 0;
    s->getArgFloat(i, &value);
    return value;
}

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

void nativeVertexRangeAlloc(ScriptInterface* s) {
    s->setReturnInt(meshAllocRange(argInt(s, 0)));
}

void nativeSetRangeVtx(ScriptInterface* s) {
    MadeBy made(s);
    meshSetRangeVertex(argInt(s, 0), argInt(s, 1), argFloat(s, 2), argFloat(s, 3), argFloat(s, 4),
                       argFloat(s, 5), argFloat(s, 6));
}

void nativeBindRange(ScriptInterface* s) {
    MadeBy made(s);
    meshBindRanges(argInt(s, 0), argInt(s, 1));
}
void nativeT3DPush(ScriptInterface*) {
    t3dPush();
}
void nativeT3DPop(ScriptInterface*) {
    t3dPop();
}

void nativeT3DTranslate(ScriptInterface* s) {
    t3dTranslate(argFloat(s, 0), argFloat(s, 1), argFloat(s, 2));
}

void nativeT3DRotate(ScriptInterface* s) {
    t3dRotate(argFloat(s, 0), argFloat(s, 1), argFloat(s, 2), argFloat(s, 3));
}

void nativeT3DScale(ScriptInterface* s) {
    t3dScale(argFloat(s, 0));
}
void nativeItof(ScriptInterface* s) {
    s->setReturnFloat(static_cast<float>(argInt(s, 0)));
}
void nativeMSRand(ScriptInterface* s) {
    rngSeed(argInt(s, 0));
}
void nativeMCRand(ScriptInterface* s) {
    s->setReturnFloat(mcrandValue());
}

void nativeRrandf(ScriptInterface* s) {
    const float a = argFloat(s, 0), b = argFloat(s, 1);
    s->setReturnFloat(rrandfValue(a, b));
}

void nativeRrandi(ScriptInterface* s) {
    const int32_t a = argInt(s, 0), b = argInt(s, 1);
    s->setReturnInt(rrandiValue(a, b));
}

void nativeCos(ScriptInterface* s) {
    s->setReturnFloat(mathCos(argFloat(s, 0)));
}
void nativeSin(ScriptInterface* s) {
    s->setReturnFloat(mathSin(argFloat(s, 0)));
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

struct Native {
    const char* name;
    NativeCallback callback;
    TypeId result;
    int32_t paramCount;
    TypeId params[7];
};

constexpr TypeId I = PT_INT, F = PT_FLOAT;

const Native kNatives[] = {
    {"vertexRangeAlloc", nativeVertexRangeAlloc, PT_INT, 1, {I}},
    {"setRangeVtx", nativeSetRangeVtx, PT_VOID, 7, {I, I, F, F, F, F, F}},
    {"BindRange", nativeBindRange, PT_VOID, 2, {I, I}},
    {"T3DPush", nativeT3DPush, PT_VOID, 0, {}},
    {"T3DPop", nativeT3DPop, PT_VOID, 0, {}},
    {"T3DTranslate", nativeT3DTranslate, PT_VOID, 3, {F, F, F}},
    {"T3DRotate", nativeT3DRotate, PT_VOID, 4, {F, F, F, F}},
    {"T3DScale", nativeT3DScale, PT_VOID, 1, {F}},
    {"itof", nativeItof, PT_FLOAT, 1, {I}},
    {"MSRand", nativeMSRand, PT_VOID, 1, {I}},
    {"MCRand", nativeMCRand, PT_FLOAT, 0, {}},
    {"rrandf", nativeRrandf, PT_FLOAT, 2, {F, F}},
    {"rrandi", nativeRrandi, PT_INT, 2, {I, I}},
    {"cos", nativeCos, PT_FLOAT, 1, {F}},
    {"sin", nativeSin, PT_FLOAT, 1, {F}},
    {"setTexture", nativeSetTexture, PT_VOID, 1, {PT_STRING}},
};

} // namespace

std::vector<TextureFailure>& bindingsTextureFailures() {
    static std::vector<TextureFailure> failures;
    return failures;
}

void registerModellerFunctions(CodeProgram* program) {
    for (const Native& n : kNatives)
        scriptRegisterFunction(program, n.name, n.callback, n.result, n.paramCount, n.params);
}
