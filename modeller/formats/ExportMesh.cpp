/*
 * Builds the exportable copy of the mesh in three passes over the triangle store. The first pass
 * records, for each vertex slot, the first kept triangle that uses it. The second numbers the used
 * slots densely in slot order, copies them and repairs their normals. The third writes the kept
 * triangles' corners through that numbering. exportMeshTurnYUp then rotates positions and normals
 * in place.
 */
#include "modeller/formats/ExportMesh.h"

#include "modeller/mesh.h"

#include <cmath>

namespace {

bool finite(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool usable(const MeshVertex& v) {
    return finite(v.position) && std::isfinite(v.u) && std::isfinite(v.v);
}

bool unitLength(const Vector3& n) {
    return finite(n) && std::fabs(vec3Length(n) - 1.0f) < 1e-4f;
}

bool keptTriangle(const Mesh& mesh, const MeshTriangle& tri) {
    // The store check comes first, so that the corner numbers are valid indices before any vertex
    // is read.
    if (!meshTriangleInStore(mesh, tri)) return false;
    const int32_t a = tri.corner[0], b = tri.corner[1], c = tri.corner[2];
    return a != b && b != c && a != c && usable(mesh.vertices[a]) && usable(mesh.vertices[b]) &&
           usable(mesh.vertices[c]);
}

} // namespace

Vector3 exportFaceNormal(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    Vector3 n = {0, 0, 0};
    // The corners are passed in reverse order, p2, p1, p0.
    vec3TriangleNormal(p2, p1, p0, n);
    // This catches a zero-area or non-finite triangle, whose normal is not a finite unit vector.
    if (!unitLength(n)) n = {0, 0, 1};
    return n;
}

ExportMesh exportMeshBuild(const Mesh& mesh) {
    const size_t slots = static_cast<size_t>(meshAllocatedVertices(mesh));
    const int32_t triangles = meshStoredTriangles(mesh);
    // Which slots the kept triangles use, and for each the first of them.
    std::vector<int32_t> firstTriangle(slots, -1);
    for (int32_t t = 0; t < triangles; ++t) {
        if (!keptTriangle(mesh, mesh.triangles[t])) continue;
        for (int32_t corner : mesh.triangles[t].corner)
            if (firstTriangle[size_t(corner)] < 0) firstTriangle[size_t(corner)] = t;
    }
    ExportMesh out;
    // Only marked slots get a number; every other slot keeps 0, and no kept triangle refers to it.
    // Example: if kept triangles use slots 1, 3 and 4 of five, they become vertices 0, 1 and 2.
    std::vector<uint32_t> number(slots, 0);
    for (size_t slot = 0; slot < slots; ++slot) {
        if (firstTriangle[slot] < 0) continue;
        number[slot] = static_cast<uint32_t>(out.vertices.size());
        const MeshVertex& v = mesh.vertices[slot];
        ExportVertex e = {v.position, v.normal, v.u, v.v};
        // The first kept triangle that uses this slot supplies the fallback normal, so the repair
        // is the same on every run.
        if (!unitLength(e.normal)) {
            const int32_t* c = mesh.triangles[firstTriangle[slot]].corner;
            e.normal = exportFaceNormal(mesh.vertices[c[0]].position, mesh.vertices[c[1]].position,
                                        mesh.vertices[c[2]].position);
        }
        out.vertices.push_back(e);
    }
    // This applies the same filter as the first pass, so each index written refers to a slot that
    // was numbered.
    for (int32_t t = 0; t < triangles; ++t) {
        if (!keptTriangle(mesh, mesh.triangles[t])) continue;
        for (int32_t corner : mesh.triangles[t].corner)
            out.indices.push_back(number[size_t(corner)]);
    }
    return out;
}

void exportMeshTurnYUp(ExportMesh* mesh) {
    auto turn = [](Vector3& p) { p = {-p.y, p.z, -p.x}; };
    for (ExportVertex& v : mesh->vertices) {
        turn(v.position);
        turn(v.normal);
    }
}
