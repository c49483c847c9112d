// Modeller speed: (1) a script that fills the whole store through setRangeVtx and
// BindRange against the same fill written in C++ over the same mesh functions (goal: at
// most 3x); (2) what recording the lines that made each triangle and vertex costs that
// fill (goal: at most 10 % slower than the mesh builders without it), and its memory;
// (3) one run of data/tree.script; (4) picking a triangle by a ray in the full store and
// in the tree (goal: under 10 ms).
#include "Timing.h"

#include "engine/Console.h"
#include "modeller/MeshPick.h"
#include "modeller/MeshSource.h"
#include "modeller/RandomGenerator.h"
#include "modeller/ScriptBindings.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "modeller/TransformStack.h"
#include "modeller/mesh.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// 256 rings of 256 vertices, every even ring stitched to the next: 65,536 vertices and
// 65,536 triangles, both stores exactly full.
constexpr char kFillScript[] = R"(
void main() {
    int ring;
    int i;
    int r;
    int previous;
    for (ring = 0; ring < 256; ring = ring + 1;) {
        r = vertexRangeAlloc(256);
        for (i = 0; i < 256; i = i + 1;)
            setRangeVtx(r, i, itof(i), itof(ring), 0.5, itof(i) * 0.00390625,
                        itof(ring) * 0.00390625);
        if (ring % 2 == 1)
            BindRange(previous, r);
        previous = r;
    }
}
)";

// The same fill with float counters instead of itof: one native call per vertex
// instead of five.
constexpr char kFillScriptFloats[] = R"(void main() {
    int ring;
    int i;
    int r;
    int previous;
    float x;
    float y;
    y = 0.0;
    for (ring = 0; ring < 256; ring = ring + 1;) {
        r = vertexRangeAlloc(256);
        x = 0.0;
        for (i = 0; i < 256; i = i + 1;) {
            setRangeVtx(r, i, x, y, 0.5, x * 0.00390625, y * 0.00390625);
            x = x + 1.0;
        }
        if (ring % 2 == 1)
            BindRange(previous, r);
        previous = r;
        y = y + 1.0;
    }
}
)";

void fillInCpp() {
    int32_t previous = 0;
    for (int32_t ring = 0; ring < 256; ++ring) {
        const int32_t r = meshAllocRange(256);
        for (int32_t i = 0; i < 256; ++i)
            meshSetRangeVertex(r, i, static_cast<float>(i), static_cast<float>(ring), 0.5f,
                               static_cast<float>(i) * 0.00390625f,
                               static_cast<float>(ring) * 0.00390625f);
        if (ring % 2 == 1) meshBindRanges(previous, r);
        previous = r;
    }
}

// What runScript does around the script, with the fill done in C++ instead.
void runFillInCpp() {
    rngSeed(static_cast<int32_t>(0xDEADBEEFu));
    meshClear();
    t3dReset();
    fillInCpp();
    meshFinish();
}

bool sameMesh(const Mesh& a, const Mesh& b) {
    if (a.vertexCount != b.vertexCount || a.triangleCount != b.triangleCount) return false;
    for (int32_t i = 0; i < a.vertexCount; ++i) {
        const MeshVertex &p = a.vertices[i], &q = b.vertices[i];
        if (p.position.x != q.position.x || p.position.y != q.position.y ||
            p.position.z != q.position.z || p.u != q.u || p.v != q.v)
            return false;
    }
    for (int32_t t = 0; t < a.triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            if (a.triangles[t].corner[k] != b.triangles[t].corner[k]) return false;
    return true;
}

Mesh gReference;

// The cost of the provenance of this run's mesh: the two number slots per triangle (the
// triangle's own and one vertex's, the stores being the same size) and the chains.
void printSourceMemory(const char* what) {
    std::printf("  %s: %d distinct chains, %zu bytes for them; %zu bytes per triangle slot "
                "(%zu KiB for both stores)\n",
                what, meshSourceCount(), meshSourceBytes(),
                sizeof gMesh.triangleSource[0] + sizeof gMesh.vertexSource[0],
                (sizeof gMesh.triangleSource + sizeof gMesh.vertexSource) / 1024);
}

// Picks along rays from `from` towards points spread over a box, each timed alone.
bool timePicks(const char* what, const Vector3& from, const BoundingBox& box, bool down) {
    std::vector<double> ms;
    int hits = 0;
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 64; ++i) {
        const float a = next(), b = next();
        const Vector3 target{box.min.x + a * (box.max.x - box.min.x),
                             box.min.y + b * (box.max.y - box.min.y), (box.min.z + box.max.z) / 2};
        Vector3 origin = from, direction;
        if (down) origin = {target.x, target.y, box.max.z + 10};
        vec3Sub(target, origin, direction);
        const auto start = std::chrono::steady_clock::now();
        hits += meshPick(gMesh, origin, direction) >= 0;
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  pick in %s (%d triangles): median %.3f ms, slowest %.3f ms, %d of 64 rays hit\n",
                what, gMesh.triangleCount, ms[ms.size() / 2], ms.back(), hits);
    // The slowest also counts whatever else the machine did meanwhile.
    return checkRatio("median pick / 10 ms", ms[ms.size() / 2], 10.0, 1.0);
}

BoundingBox meshBox() {
    BoundingBox box = {};
    box.min = box.max = gMesh.vertices[0].position;
    for (int32_t i = 1; i < gMesh.vertexCount; ++i)
        boxExtendPoint(box, gMesh.vertices[i].position);
    return box;
}

} // namespace

int main() {
    conSetOutputHook([](const char*, void*) {}, nullptr);

    runFillInCpp();
    gReference = gMesh;
    bool same = true;
    for (const char* script : {kFillScript, kFillScriptFloats}) {
        scriptWndSetText(script);
        {
            QuietStdout quiet;
            runScript();
        }
        same = sameMesh(gMesh, gReference) && same;
        std::printf("filling the whole store (%s): %d vertices, %d triangles\n",
                    script == kFillScript ? "itof for every number" : "float counters",
                    gMesh.vertexCount, gMesh.triangleCount);
        std::printf("  script and C++ build the same mesh: %s\n", same ? "yes" : "NO");

        std::vector<Contender> fill = {
            {"runScript of the fill script", [] { runScript(); }, {}},
            {"the same run with the fill in C++", runFillInCpp, {}},
            {"the fill alone, in C++",
             [] {
                 meshClear();
                 t3dReset();
                 fillInCpp();
             },
             {}},
        };
        {
            QuietStdout quiet;
            timeAlternately(fill, 11);
        }
        printTimes(fill);
        checkRatio("script run / C++ run", fill[0].median(), fill[1].median(), 3.0);
        std::printf("  %-44s %9.3f\n", "script run / C++ fill alone (for reference)",
                    fill[0].median() / fill[2].median());

        // The mesh builders with and without recording, alternately: the same machine state.
        std::vector<Contender> recording = {
            {"runScript, the lines of each triangle recorded",
             [] {
                 bindingsRecordSources(true);
                 runScript();
             },
             {}},
            {"runScript, nothing recorded (as before)",
             [] {
                 bindingsRecordSources(false);
                 runScript();
             },
             {}},
        };
        {
            QuietStdout quiet;
            timeAlternately(recording, 21);
        }
        bindingsRecordSources(true);
        printTimes(recording);
        checkRatio("recorded / not recorded", recording[0].median(), recording[1].median(), 1.10);
        {
            QuietStdout quiet;
            runScript();
        }
        printSourceMemory("recorded");
    }
    // The full store: a flat sheet, hit from above.
    {
        QuietStdout quiet;
        scriptWndSetText(kFillScript);
        runScript();
    }
    timePicks("the full store", {0, 0, 0}, meshBox(), true);

    std::string tree = FW_SOURCE_DIR "/data/tree.script";
    if (!loadScript(tree.c_str())) {
        std::printf("cannot load %s\n", tree.c_str());
        return 1;
    }
    std::vector<Contender> treeRun = {{"runScript of data/tree.script", [] { runScript(); }, {}}};
    {
        QuietStdout quiet;
        timeAlternately(treeRun, 11);
    }
    std::printf("data/tree.script: %d vertices, %d triangles\n", gMesh.vertexCount,
                gMesh.triangleCount);
    printTimes(treeRun);
    printSourceMemory("data/tree.script");
    // From the start camera's place towards the tree.
    timePicks("data/tree.script", {0, 0, 0}, meshBox(), false);
    // A slow figure is a verdict in the table; only a wrong mesh is a failure.
    return same ? 0 : 1;
}
