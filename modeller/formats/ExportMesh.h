// The mesh as the interchange formats (glTF, STL, PLY) take it: a compact, indexed copy of
// the triangles that such readers accept, with a unit normal at every vertex.
#pragma once

#include "math/Math3D.h"

#include <cstdint>
#include <vector>

struct Mesh;

struct ExportVertex {
    Vector3 position;
    Vector3 normal; // unit length
    float u, v;
};

struct ExportMesh {
    std::vector<ExportVertex> vertices; // in store order
    std::vector<uint32_t> indices;      // three a triangle, in store order
};

// The triangles the OBJ export writes (every corner in the store), less those that no
// reader can use: two equal corners (no area; some readers refuse them) or a corner whose
// position or texture coordinate is not a finite number. Only the vertices they use are
// kept. A vertex whose normal is not of unit length (its faces cancel out, or it was never
// computed) takes the normal of the first kept triangle it belongs to, or +Z.
ExportMesh exportMeshBuild(const Mesh& mesh);

// Fernwick's world is Z-up with +X forward (the window's camera looks along +X, so a model
// shows its front towards -X); glTF's is Y-up with a model's front towards +Z. The turn
// (x, y, z) -> (-y, z, -x) maps one onto the other and keeps every triangle's winding.
void exportMeshTurnYUp(ExportMesh* mesh);

// The face normal of a triangle whose corners run counter-clockwise as seen, as the mesh's
// normal pass computes it; +Z for a triangle without area.
Vector3 exportFaceNormal(const Vector3& p0, const Vector3& p1, const Vector3& p2);
