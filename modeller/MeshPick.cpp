#include "modeller/MeshPick.h"

#include "modeller/mesh.h"

#include <limits>

// One pass over the store with the Moller-Trumbore test: the full store takes a few
// milliseconds, well under a frame, so there is no hierarchy to keep in step with runs.
int32_t meshPick(const Mesh& mesh, const Vector3& origin, const Vector3& direction, PickSides sides,
                 float* t) {
    float best = std::numeric_limits<float>::infinity();
    int32_t hit = -1;
    const int32_t count = mesh.triangleCount < 0                    ? 0
                          : mesh.triangleCount > MESH_MAX_TRIANGLES ? MESH_MAX_TRIANGLES
                                                                    : mesh.triangleCount;
    for (int32_t i = 0; i < count; ++i) {
        const MeshTriangle& tri = mesh.triangles[i];
        if (!meshTriangleInStore(tri)) continue;
        const Vector3& a = mesh.vertices[tri.corner[0]].position;
        const Vector3& b = mesh.vertices[tri.corner[1]].position;
        const Vector3& c = mesh.vertices[tri.corner[2]].position;
        Vector3 e1, e2, p;
        vec3Sub(b, a, e1);
        vec3Sub(c, a, e2);
        vec3Cross(direction, e2, p);
        // det is minus the direction's dot product with the face's counter-clockwise
        // normal: above 0 when the corners run counter-clockwise as the ray sees them.
        const float det = vec3Dot(e1, p);
        if (det > 0 ? !sides.counterClockwise : det < 0 ? !sides.clockwise : true) continue;
        const float inverse = 1.0f / det;
        Vector3 s, q;
        vec3Sub(origin, a, s);
        const float u = vec3Dot(s, p) * inverse;
        if (!(u >= 0.0f && u <= 1.0f)) continue;
        vec3Cross(s, e1, q);
        const float v = vec3Dot(direction, q) * inverse;
        if (!(v >= 0.0f && u + v <= 1.0f)) continue;
        const float along = vec3Dot(e2, q) * inverse;
        if (along > 0.0f && along < best) {
            best = along;
            hit = i;
        }
    }
    if (t) *t = hit >= 0 ? best : 0.0f;
    return hit;
}
