#include "modeller/mesh.h"

#include "engine/Console.h"
#include "engine/Texture.h"
#include "modeller/RunLimits.h"
#include "modeller/TransformStack.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <unordered_set>

Mesh gMesh;

namespace {

std::string gTexturePath;

// The most slots ever allocated since the last clear. Slots above it were never written,
// so they still hold the zeros they started with, and clearing them again would only
// touch memory a run never used (for an empty script, every page of the stores).
int32_t gVertexHigh = 0;
int32_t gTriangleHigh = 0;

size_t usedSlots(int32_t high, int32_t count, int32_t capacity) {
    return static_cast<size_t>(std::clamp(std::max(high, count), 0, capacity));
}

// The handles vertexRangeAlloc gave for allocations that did not fit. Calls with them are
// refused: a handle onto slot 0, as the store once gave, let every later call overwrite
// the mesh's first vertices.
std::unordered_set<VertexRange> gRefusedRanges;

bool refused(VertexRange range) {
    return !gRefusedRanges.empty() && gRefusedRanges.count(range) != 0;
}

// Takes n slots from the front; false, with the message, when they do not fit.
bool allocate(int32_t n, int32_t* first) {
    // 64-bit sums: a count driven far below 0 by negative requests must not wrap round
    // to a huge count that loops over the store would trust.
    const int64_t count = gMesh.vertexCount;
    if (MESH_MAX_VERTICES - count < n || count + n < INT32_MIN) {
        conPrintf("no more room left!\n");
        if (n > 0) runLimitHit(LIMIT_VERTEX_STORE, n);
        return false;
    }
    gMesh.vertexCount = static_cast<int32_t>(count + n);
    gVertexHigh = std::max(gVertexHigh, gMesh.vertexCount);
    *first = static_cast<int32_t>(count);
    return true;
}

MeshVertex& slot(int32_t index) {
    assert(index >= 0 && index < MESH_MAX_VERTICES);
    return gMesh.vertices[index];
}

} // namespace

void meshClear() {
    const size_t vertices = usedSlots(gVertexHigh, gMesh.vertexCount, MESH_MAX_VERTICES);
    const size_t triangles = usedSlots(gTriangleHigh, gMesh.triangleCount, MESH_MAX_TRIANGLES);
    memset(gMesh.vertices, 0, sizeof(MeshVertex) * vertices);
    memset(gMesh.triangles, 0, sizeof(MeshTriangle) * triangles);
    memset(gMesh.vertexSource, 0, sizeof(MeshSourceId) * vertices);
    // Every triangle added writes its own number, so those need no clearing.
    gVertexHigh = 0;
    gTriangleHigh = 0;
    memset(gMesh.textureName, 0, sizeof gMesh.textureName);
    meshSourceClear();
    gMesh.vertexCount = 0;
    gMesh.triangleCount = 0;
    gTexturePath.clear();
    gRefusedRanges.clear();
    runLimitsClear();
}

int32_t meshAllocVertices(int32_t n) {
    int32_t first = 0;
    return allocate(n, &first) ? first : 0;
}

VertexRange meshAllocRange(int32_t n) {
    const uint32_t count = static_cast<uint32_t>(n) & 0xFFFF;
    int32_t first = 0;
    if (!allocate(n, &first)) {
        // Slot 65535 onwards: even unchecked, such a range reaches at most the store's last
        // slot. (A range that really began there, of one vertex, shares the handle and is
        // refused from now on too; the store is full by then.)
        const VertexRange handle = static_cast<VertexRange>(count << 16 | 0xFFFFu);
        gRefusedRanges.insert(handle);
        return handle;
    }
    return static_cast<VertexRange>(count << 16 | (static_cast<uint32_t>(first) & 0xFFFF));
}

void meshSetVertex(int32_t index, float x, float y, float z, float u, float v) {
    if (!t3dCheck()) return;
    Vector3 p;
    t3dTransformPoint(Vector3{x, y, z}, p);
    if (index < 0 || index >= gMesh.vertexCount) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(u) ||
        !std::isfinite(v))
        runLimitHit(LIMIT_NOT_FINITE);
    MeshVertex& vertex = slot(index);
    vertex = MeshVertex{};
    vertex.position = p;
    vertex.u = u;
    vertex.v = v;
    gMesh.vertexSource[index] = gMeshCurrentSource;
}

void meshSetRangeVertex(VertexRange range, int32_t i, float x, float y, float z, float u, float v) {
    if (refused(range)) return;
    // i comes straight from a script: the sum wraps like 32-bit arithmetic, and a slot
    // number that wraps below 0 is simply not allocated.
    const uint32_t index = static_cast<uint32_t>(rangeFirst(range)) + static_cast<uint32_t>(i);
    meshSetVertex(static_cast<int32_t>(index), x, y, z, u, v);
}

void meshAddTriangle(int32_t a, int32_t b, int32_t c) {
    if (static_cast<uint32_t>(gMesh.triangleCount) >= MESH_MAX_TRIANGLES) {
        conPrintf("tri buffer full\n");
        runLimitHit(LIMIT_TRIANGLE_STORE);
        return;
    }
    gMesh.triangleSource[gMesh.triangleCount] = gMeshCurrentSource;
    gMesh.triangles[gMesh.triangleCount++] = MeshTriangle{{a, b, c}};
    gTriangleHigh = std::max(gTriangleHigh, gMesh.triangleCount);
}

void meshBindRanges(VertexRange rangeA, VertexRange rangeB) {
    if (refused(rangeA) || refused(rangeB)) return;
    const int32_t a = rangeFirst(rangeA), n = rangeCount(rangeA);
    const int32_t b = rangeFirst(rangeB), m = rangeCount(rangeB);
    // Each vertex of A opens a triangle towards B; a smaller B has its last vertex
    // take A's extra ones.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = i < m ? i : m - 1;
        meshAddTriangle(a + i, a + (i + 1) % n, b + j);
    }
    // Each vertex of B closes one towards A; a larger B fans its extra vertices onto
    // A's first.
    for (int32_t i = 0; i < m; ++i) {
        int32_t k = i + 1;
        if (k > n) k = n;
        if (k == n) k = 0;
        meshAddTriangle(a + k, b + (i + 1) % m, b + i);
    }
}

void meshComputeNormals() {
    const int32_t count = meshAllocatedVertices();
    for (int32_t i = 0; i < count; ++i)
        gMesh.vertices[i].normal = vec3Zero;
    for (int32_t t = 0; t < gMesh.triangleCount; ++t) {
        const MeshTriangle& tri = gMesh.triangles[t];
        if (!meshTriangleInStore(tri)) continue;
        MeshVertex& v0 = slot(tri.corner[0]);
        MeshVertex& v1 = slot(tri.corner[1]);
        MeshVertex& v2 = slot(tri.corner[2]);
        Vector3 face;
        vec3TriangleNormal(v2.position, v1.position, v0.position, face);
        vec3Add(v0.normal, face, v0.normal);
        vec3Add(v1.normal, face, v1.normal);
        vec3Add(v2.normal, face, v2.normal);
    }
    for (int32_t i = 0; i < count; ++i)
        vec3Normalize(gMesh.vertices[i].normal, gMesh.vertices[i].normal);
}

void meshFinish() {
    // A run that never called setTexture is drawn untextured, not in an earlier run's
    // texture. The texture is let go only now: while a run goes, the window keeps showing
    // the mesh from before it, in its own texture.
    if (gTexturePath.empty()) meshTexture().release();
    meshComputeNormals();
    conPrintf("created %d vtxs, %d tris\n", gMesh.vertexCount, gMesh.triangleCount);
    BoundingBox box = {};
    const int32_t count = meshAllocatedVertices();
    if (count > 0) {
        box.min = box.max = gMesh.vertices[0].position;
        for (int32_t i = 1; i < count; ++i)
            boxExtendPoint(box, gMesh.vertices[i].position);
    }
    conPrintf("min range: %f %f %f\n", box.min.x, box.min.y, box.min.z);
    conPrintf("max range: %f %f %f\n", box.max.x, box.max.y, box.max.z);
}

Texture& meshTexture() {
    // Built on first use, so that it exists whenever the store does, whatever the order of
    // static initialisation.
    static Texture texture;
    return texture;
}

bool meshNameHasControls(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

std::string meshPrintableName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool meshSetTexture(const char* name, const char* besideFolder) {
    if (meshNameHasControls(name)) {
        conPrintf("setTexture(%s): a texture name cannot hold control characters\n",
                  meshPrintableName(name).c_str());
        return false;
    }
    strncpy(gMesh.textureName, name, MESH_TEXTURE_NAME_SIZE - 1);
    gMesh.textureName[MESH_TEXTURE_NAME_SIZE - 1] = 0;
    gTexturePath = name;
    // A script run from another folder still finds the images that lie beside it.
    if (name[0] != 0 && name[0] != '/' && besideFolder && besideFolder[0] &&
        access(name, F_OK) != 0) {
        std::string beside = std::string(besideFolder) + "/" + name;
        if (access(beside.c_str(), F_OK) == 0) gTexturePath = std::move(beside);
    }
    return meshTexture().load(gTexturePath.c_str(), true, -1, false);
}

const std::string& meshTexturePath() {
    return gTexturePath;
}
