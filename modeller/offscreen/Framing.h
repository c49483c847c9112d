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

// The corners of the triangles meshDraw draws (in the store) whose positions are finite,
// each vertex once.
std::vector<Vector3> renderPoints(const Mesh& mesh);

// Where a render looks from.
enum RenderViewKind {
    RENDER_VIEW_DEFAULT, // from the front, a little above and to the right
    RENDER_VIEW_FRONT,   // along +X, as the window's starting camera looks
    RENDER_VIEW_BACK,
    RENDER_VIEW_LEFT, // from the left of the front view (+Y), looking along -Y
    RENDER_VIEW_RIGHT,
    RENDER_VIEW_TOP, // looking down -Z, +X (away from the front view's camera) at the top
    RENDER_VIEW_BOTTOM,
    RENDER_VIEW_ISO, // 45 degrees to the right, 35.26 above: the cube's diagonal
};

// The direction a view looks along, and the world's up for it.
void renderViewDirection(RenderViewKind kind, Vector3* forward, Vector3* worldUp);

// A view of width x height pixels in which the points fill the middle nine tenths of the
// width or the height, centred; with no points, a view of the origin.
RenderView renderFrame(const std::vector<Vector3>& points, int width, int height,
                       RenderViewKind kind = RENDER_VIEW_DEFAULT);
// The same, with the view's direction (and its up) turned about +Z by the given degrees.
RenderView renderFrameTurned(const std::vector<Vector3>& points, int width, int height,
                             RenderViewKind kind, float degrees);
// The same, looking along forward, with worldUp showing upwards.
RenderView renderFrameAlong(const std::vector<Vector3>& points, int width, int height,
                            Vector3 forward, const Vector3& worldUp);
// A view from eye towards centre, +Z up (+X when looking straight up or down), whose depth
// range holds the points.
RenderView renderLookAt(const std::vector<Vector3>& points, int width, int height,
                        const Vector3& eye, const Vector3& centre);

// The view's OpenGL matrices, column-major: a perspective frustum and the view matrix.
void renderMatrices(const RenderView& view, float projection[16], float modelview[16]);
