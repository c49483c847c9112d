// The mesh store: the one triangle mesh that a script run builds, the scene draws and
// `savemesh` writes. Both stores have a fixed size and only ever grow from the front.
// Scripts never address single vertices: they allocate ranges, place each vertex of a
// range through the transform stack, and stitch two ranges into a band of triangles.
#pragma once

#include "math/Math3D.h"
#include "modeller/MeshSource.h"

#include <cstdint>
#include <string>

class Texture;

inline constexpr int32_t MESH_MAX_VERTICES = 65536;
inline constexpr int32_t MESH_MAX_TRIANGLES = 65536;
inline constexpr int MESH_TEXTURE_NAME_SIZE = 256;

struct MeshVertex {
    Vector3 position; // already transformed by the transform stack
    Vector3 normal;   // unit length after meshComputeNormals; zero until then
    float u, v;
};

struct MeshTriangle {
    int32_t corner[3]; // vertex slots in drawing order; not validated when stored
};

// A script's handle of a vertex range: first slot in the low 16 bits, count in the high
// 16 bits. Handles are plain script integers and are not checked when they come back.
typedef int32_t VertexRange;

inline int32_t rangeFirst(VertexRange range) {
    return range & 0xFFFF;
}
inline int32_t rangeCount(VertexRange range) {
    return (range >> 16) & 0xFFFF;
}

struct Mesh {
    MeshVertex vertices[MESH_MAX_VERTICES];
    int32_t vertexCount; // slots 0 .. vertexCount - 1 are allocated; never above the store
    MeshTriangle triangles[MESH_MAX_TRIANGLES];
    int32_t triangleCount;
    char textureName[MESH_TEXTURE_NAME_SIZE]; // empty when the script set no texture
    // The chain of script lines that made each slot (modeller/MeshSource.h): a triangle's
    // from when it was added, a vertex's from when it was last placed.
    MeshSourceId vertexSource[MESH_MAX_VERTICES];
    MeshSourceId triangleSource[MESH_MAX_TRIANGLES];
};

// Read by the draw pass and the export; written only through the functions below.
extern Mesh gMesh;

// Empties the stores and forgets every chain of script lines.
void meshClear();
// The first slot of n new ones, or 0 with "no more room left!" when they do not fit.
int32_t meshAllocVertices(int32_t n);
// A handle of n new slots. When they do not fit: "no more room left!" and a handle that
// meshSetRangeVertex and meshBindRanges refuse without a word, until the next clear.
VertexRange meshAllocRange(int32_t n);
// Places a vertex through the transform stack; slots outside the allocated ones are
// ignored.
void meshSetVertex(int32_t index, float x, float y, float z, float u, float v);
// Vertex i of the range; i is not held to the range's count.
void meshSetRangeVertex(VertexRange range, int32_t i, float x, float y, float z, float u, float v);
void meshAddTriangle(int32_t a, int32_t b, int32_t c);
// Stitches ring A to ring B with one triangle per vertex of each ring.
void meshBindRanges(VertexRange a, VertexRange b);
void meshComputeNormals();
// Normals, then the size and extent report.
void meshFinish();
// Records the name (cut to 255 characters) and loads the image into meshTexture(). A
// relative name is looked up in the working directory first and then, when it is not
// there, in `besideFolder` (the folder of the script being run), if one is given. A name
// with a control character is refused with a message, and changes nothing.
bool meshSetTexture(const char* name, const char* besideFolder = nullptr);
// Whether a name holds a control character (a line break, a carriage return, any byte
// below 0x20, or 0x7F). Such a name would end a header line early or add lines of its own
// in the files that name it, so it is neither kept as the texture's name nor written.
bool meshNameHasControls(const std::string& name);
// The name with every control character written as \xNN, for messages.
std::string meshPrintableName(const std::string& name);
// Where the texture file was looked for in the end: the name, or the name beside the
// script. Empty when the script set no texture.
const std::string& meshTexturePath();
// The image of the last texture that loaded; it survives meshClear.
Texture& meshTexture();

// The allocated slots as a loop bound: a negative allocation can leave the count below
// 0, and then no slot is allocated.
inline int32_t meshAllocatedVertices(const Mesh& mesh) {
    return mesh.vertexCount > 0 ? mesh.vertexCount : 0;
}
inline int32_t meshAllocatedVertices() {
    return meshAllocatedVertices(gMesh);
}

// A triangle whose corners all lie among the allocated vertices. Triangles made from
// made-up handles can point anywhere; they stay in the store and are counted, but the
// normal pass, the export and the draw pass leave them out.
inline bool meshTriangleInStore(const Mesh& mesh, const MeshTriangle& t) {
    const uint32_t count = static_cast<uint32_t>(meshAllocatedVertices(mesh));
    return static_cast<uint32_t>(t.corner[0]) < count &&
           static_cast<uint32_t>(t.corner[1]) < count && static_cast<uint32_t>(t.corner[2]) < count;
}
inline bool meshTriangleInStore(const MeshTriangle& t) {
    return meshTriangleInStore(gMesh, t);
}

// The stored triangles as a loop bound.
inline int32_t meshStoredTriangles(const Mesh& mesh) {
    return mesh.triangleCount < 0                    ? 0
           : mesh.triangleCount > MESH_MAX_TRIANGLES ? MESH_MAX_TRIANGLES
                                                     : mesh.triangleCount;
}
