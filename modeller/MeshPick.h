// Finding the triangle of the mesh that a ray meets first, as a click in the view does.
#pragma once

#include "math/Math3D.h"

#include <cstdint>

struct Mesh;

// The sides of a triangle a ray may hit, as seen from where the ray comes from: the side
// from which its corners run counter-clockwise, and the side from which they run
// clockwise. A view that culls faces hides one of them.
struct PickSides {
    bool counterClockwise = true;
    bool clockwise = true;
};

// The store index of the nearest triangle that the ray origin + t * direction (t > 0)
// meets on one of the given sides, -1 when it meets none; *t receives its distance in
// lengths of direction. Triangles with a corner outside the store are left out, as the
// draw pass leaves them out.
int32_t meshPick(const Mesh& mesh, const Vector3& origin, const Vector3& direction,
                 PickSides sides = {}, float* t = nullptr);
