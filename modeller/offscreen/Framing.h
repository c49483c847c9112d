// The camera of a render: it frames the mesh from the front (the side the window's
// starting camera sees, looking along +X with +Z up), a little above and to the right.
#pragma once

#include "math/Math3D.h"

#include <vector>

struct Mesh;

struct RenderView {
    Vector3 eye;
    Vector3 forward, left, up;   // unit axes of the view, as in the window's camera frame
    float halfWidth, halfHeight; // of the view at distance 1
    float zNear, zFar;
};

// The corners of the triangles meshDraw draws (in the store) whose positions are finite.
std::vector<Vector3> renderPoints(const Mesh& mesh);

// A view of width x height pixels in which the points fill the middle nine tenths of the
// width or the height, centred; with no points, a view of the origin.
RenderView renderFrame(const std::vector<Vector3>& points, int width, int height);

// The view's OpenGL matrices, column-major: a perspective frustum and the view matrix.
void renderMatrices(const RenderView& view, float projection[16], float modelview[16]);
