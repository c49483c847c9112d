#include "modeller/offscreen/Framing.h"

#include "modeller/mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Degrees to the side and from above, and the lens: the half height of the view at
// distance 1 (about 44 degrees from top to bottom, a portrait lens rather than the
// window's wide 90 degrees across).
constexpr float kSideDegrees = 30.0f;
constexpr float kAboveDegrees = 20.0f;
constexpr float kHalfHeight = 0.4f;
// Share of the image's width or height the mesh may fill.
constexpr float kFill = 0.9f;

bool finite(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

Vector3 cross(const Vector3& a, const Vector3& b) {
    Vector3 out;
    vec3Cross(a, b, out);
    return out;
}

// The sideways offset of the eye (along axis) at which the points' images lie centred
// across that axis: the leftmost and the rightmost equally far from the middle. The sum of
// the two only falls as the eye moves along the axis, so halving the interval finds it.
float centred(const std::vector<Vector3>& points, const Vector3& axis, const Vector3& forward,
              float z, float guess, float extent) {
    auto balance = [&](float x) {
        float lo = INFINITY, hi = -INFINITY;
        for (const Vector3& q : points) {
            const float s = (vec3Dot(q, axis) - x) / (vec3Dot(q, forward) - z);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        return lo + hi;
    };
    float step = extent, below = guess - step, above = guess + step;
    for (int i = 0; i < 64 && balance(below) < 0; ++i)
        below -= (step *= 2);
    step = extent;
    for (int i = 0; i < 64 && balance(above) > 0; ++i)
        above += (step *= 2);
    for (int i = 0; i < 48; ++i) {
        const float middle = (below + above) * 0.5f;
        (balance(middle) > 0 ? below : above) = middle;
    }
    return (below + above) * 0.5f;
}

} // namespace

std::vector<Vector3> renderPoints(const Mesh& mesh) {
    // Each vertex once: the framing passes over these points many times, and a vertex is
    // the corner of several triangles (three to six in a band).
    std::vector<Vector3> points;
    std::vector<bool> taken(MESH_MAX_VERTICES, false);
    const int32_t triangles = meshStoredTriangles(mesh);
    for (int32_t t = 0; t < triangles; ++t) {
        const MeshTriangle& tri = mesh.triangles[t];
        if (!meshTriangleInStore(mesh, tri)) continue;
        for (int32_t corner : tri.corner) {
            if (taken[static_cast<size_t>(corner)]) continue;
            taken[static_cast<size_t>(corner)] = true;
            if (finite(mesh.vertices[corner].position))
                points.push_back(mesh.vertices[corner].position);
        }
    }
    return points;
}

namespace {

// Looking along +X, turned so that the eye stands the given degrees to the right (-Y) and
// above.
Vector3 turned(float sideDegrees, float aboveDegrees) {
    const float side = sideDegrees * float(M_PI) / 180.0f;
    const float above = aboveDegrees * float(M_PI) / 180.0f;
    return {std::cos(above) * std::cos(side), std::cos(above) * std::sin(side), -std::sin(above)};
}

void setAxes(RenderView* view, const Vector3& forward, const Vector3& worldUp, int width,
             int height) {
    vec3Normalize(forward, view->forward);
    vec3Normalize(cross(worldUp, view->forward), view->left);
    view->up = cross(view->forward, view->left);
    view->halfHeight = kHalfHeight;
    view->halfWidth = kHalfHeight * float(width) / float(height);
}

} // namespace

void renderViewDirection(RenderViewKind kind, Vector3* forward, Vector3* worldUp) {
    *worldUp = {0, 0, 1};
    switch (kind) {
    case RENDER_VIEW_DEFAULT:
        *forward = turned(kSideDegrees, kAboveDegrees);
        return;
    case RENDER_VIEW_FRONT:
        *forward = {1, 0, 0};
        return;
    case RENDER_VIEW_BACK:
        *forward = {-1, 0, 0};
        return;
    case RENDER_VIEW_LEFT:
        *forward = {0, -1, 0};
        return;
    case RENDER_VIEW_RIGHT:
        *forward = {0, 1, 0};
        return;
    case RENDER_VIEW_TOP:
        *forward = {0, 0, -1};
        *worldUp = {1, 0, 0};
        return;
    case RENDER_VIEW_BOTTOM:
        *forward = {0, 0, 1};
        *worldUp = {1, 0, 0};
        return;
    case RENDER_VIEW_ISO:
        *forward = turned(45.0f, 35.264389f);
        return;
    }
}

RenderView renderFrame(const std::vector<Vector3>& points, int width, int height,
                       RenderViewKind kind) {
    Vector3 forward, worldUp;
    renderViewDirection(kind, &forward, &worldUp);
    return renderFrameAlong(points, width, height, forward, worldUp);
}

RenderView renderFrameTurned(const std::vector<Vector3>& points, int width, int height,
                             RenderViewKind kind, float degrees) {
    Vector3 forward, worldUp;
    renderViewDirection(kind, &forward, &worldUp);
    const float a = degrees * float(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
    auto turn = [&](const Vector3& v) { return Vector3{c * v.x - s * v.y, s * v.x + c * v.y, v.z}; };
    return renderFrameAlong(points, width, height, turn(forward), turn(worldUp));
}

RenderView renderLookAt(const std::vector<Vector3>& points, int width, int height,
                        const Vector3& eye, const Vector3& centre) {
    RenderView view;
    Vector3 forward;
    vec3Sub(centre, eye, forward);
    vec3Normalize(forward, forward);
    const Vector3 worldUp =
        std::fabs(forward.z) > 0.999f ? Vector3{1, 0, 0} : Vector3{0, 0, 1};
    setAxes(&view, forward, worldUp, width, height);
    view.eye = eye;
    // Depth enough for every point ahead of the eye; what lies behind it is not seen.
    float nearest = INFINITY, farthest = 0;
    for (const Vector3& q : points) {
        Vector3 d;
        vec3Sub(q, eye, d);
        const float depth = vec3Dot(d, view.forward);
        if (depth <= 0) continue;
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    if (farthest <= 0) {
        nearest = 0.01f;
        farthest = 1000.0f;
    }
    view.zNear = std::max(nearest * 0.5f, farthest * 1e-4f);
    view.zFar = farthest * 1.5f + 1e-3f;
    return view;
}

RenderView renderFrameAlong(const std::vector<Vector3>& points, int width, int height,
                            Vector3 forward, const Vector3& worldUp) {
    RenderView view;
    setAxes(&view, forward, worldUp, width, height);

    const std::vector<Vector3> origin = {{0, 0, 0}};
    const std::vector<Vector3>& p = points.empty() ? origin : points;
    // Each side of the view is a plane through the eye; the eye goes where the four planes,
    // narrowed to the share the points may fill, each touch the outermost point. With the
    // eye at x left + y up + z forward, the left plane gives x - w z = max(p . (left - w
    // forward)), the right one -x - w z = max(p . (-left - w forward)), and so on.
    const float w = view.halfWidth * kFill, h = view.halfHeight * kFill;
    float maxL = -INFINITY, maxR = -INFINITY, maxU = -INFINITY, maxD = -INFINITY;
    float minF = INFINITY, maxF = -INFINITY, extent = 1e-3f;
    for (const Vector3& q : p) {
        const float a = vec3Dot(q, view.left), b = vec3Dot(q, view.up);
        const float c = vec3Dot(q, view.forward);
        maxL = std::max(maxL, a - w * c);
        maxR = std::max(maxR, -a - w * c);
        maxU = std::max(maxU, b - h * c);
        maxD = std::max(maxD, -b - h * c);
        minF = std::min(minF, c);
        maxF = std::max(maxF, c);
        extent = std::max({extent, std::fabs(a - vec3Dot(p[0], view.left)),
                           std::fabs(b - vec3Dot(p[0], view.up)),
                           std::fabs(c - vec3Dot(p[0], view.forward))});
    }
    float x = (maxL - maxR) * 0.5f, y = (maxU - maxD) * 0.5f;
    // The eye stands back as far as the wider of the two fits asks, and a little in front
    // of the nearest point at least, so that a flat or single-point mesh still has depth.
    const float z =
        std::min({-(maxL + maxR) / (2 * w), -(maxU + maxD) / (2 * h), minF - 0.1f * extent});
    // Standing further back than one side's fit asks leaves that side a little off the
    // middle in perspective; both are centred at the eye's final distance.
    x = centred(p, view.left, view.forward, z, x, extent);
    y = centred(p, view.up, view.forward, z, y, extent);
    view.eye = {0, 0, 0};
    vec3AddScaled(view.eye, view.left, x, view.eye);
    vec3AddScaled(view.eye, view.up, y, view.eye);
    vec3AddScaled(view.eye, view.forward, z, view.eye);
    view.zNear = (minF - z) * 0.5f;
    view.zFar = (maxF - z) * 1.5f + extent;
    return view;
}

void renderMatrices(const RenderView& v, float projection[16], float modelview[16]) {
    const float l = v.zNear * v.halfWidth, t = v.zNear * v.halfHeight;
    const float n = v.zNear, f = v.zFar;
    // glFrustum(-l, l, -t, t, n, f)
    const float p[16] = {
        n / l, 0, 0, 0, 0, n / t, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n),
        0};
    std::copy(p, p + 16, projection);
    // Eye space: x to the right (the view's -left), y up, and -z ahead.
    const Vector3 right = {-v.left.x, -v.left.y, -v.left.z};
    const Vector3& u = v.up;
    const Vector3& a = v.forward;
    const float m[16] = {right.x,
                         u.x,
                         -a.x,
                         0,
                         right.y,
                         u.y,
                         -a.y,
                         0,
                         right.z,
                         u.z,
                         -a.z,
                         0,
                         -vec3Dot(right, v.eye),
                         -vec3Dot(u, v.eye),
                         vec3Dot(a, v.eye),
                         1};
    std::copy(m, m + 16, modelview);
}
