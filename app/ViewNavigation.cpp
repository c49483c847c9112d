#include "app/ViewNavigation.h"

#include "app3d/Application3D.h"
#include "app3d/Camera.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "foundation/Display.h"
#include "foundation/Foundation.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"
#include "foundation/Timer.h"
#include "modeller/MeshPick.h"
#include "modeller/ScriptRunner.h"
#include "modeller/mesh.h"
#include "platform/Keys.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

int autoFrame = 1;
int headlight = 0;

namespace {

IntCvar autoFrameCvar(&autoFrame, "autoFrame");
IntCvar headlightCvar(&headlight, "headlight");

constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
// Frame mesh fills this share of the view's width or height.
constexpr float kFrameFill = 0.9f;
// Seconds the camera takes to ease to a framed or reset view.
constexpr double kEaseSeconds = 0.25;
// How far ahead of the camera it orbits when there is no mesh.
constexpr float kEmptyPivotDistance = 50.0f;
// Pixels the cursor moves with a button down before a click becomes a drag.
constexpr int kDragThreshold = 3;

Vector3 axisOf(const Quaternion& q, const Vector3& v) {
    Vector3 out;
    quatRotateVector(v, q, out);
    return out;
}
Vector3 forwardOf(const Quaternion& q) {
    return axisOf(q, {1, 0, 0});
}
Vector3 leftOf(const Quaternion& q) {
    return axisOf(q, {0, 1, 0});
}
Vector3 upOf(const Quaternion& q) {
    return axisOf(q, {0, 0, 1});
}

} // namespace

CameraPose orbitPose(const CameraPose& pose, const Vector3& pivot, float dx, float dy,
                     float degreesPerPixel) {
    const Vector3 forward = forwardOf(pose.orientation);
    const float pitchNow =
        std::asin(std::clamp(forward.z, -1.0f, 1.0f)) / kRadiansPerDegree; // up is positive
    const float limit = 90.0f - kOrbitPoleMargin;
    // Dragging up takes the camera down, looking further up: the model follows the cursor.
    // The pitch stops short of the poles; a camera already beyond may only come back.
    float pitch = dy * degreesPerPixel;
    if (pitch > 0.0f) pitch = std::min(pitch, std::max(0.0f, limit - pitchNow));
    if (pitch < 0.0f) pitch = std::max(pitch, std::min(0.0f, -limit - pitchNow));
    const Vector3 left = leftOf(pose.orientation);
    // A turn about +left by a positive angle lowers the forward axis.
    Quaternion pitchTurn, yawTurn, turn;
    quatFromAxisAngle(left.x, left.y, left.z, -pitch, pitchTurn);
    quatFromAxisAngle(0, 0, 1, -dx * degreesPerPixel, yawTurn);
    quatMul(yawTurn, pitchTurn, turn);

    CameraPose out;
    Vector3 offset, turned;
    vec3Sub(pose.position, pivot, offset);
    quatRotateVector(offset, turn, turned);
    vec3Add(pivot, turned, out.position);
    quatMul(turn, pose.orientation, out.orientation);
    quatNormalize(out.orientation, out.orientation);
    return out;
}

CameraPose panPose(const CameraPose& pose, float depth, float dx, float dy, int width,
                   float halfWidth) {
    CameraPose out = pose;
    if (width <= 0) return out;
    const float perPixel = 2.0f * halfWidth * std::max(depth, 0.0f) / static_cast<float>(width);
    // The world follows the cursor, so the camera moves the other way: left for a drag to
    // the right, down for a drag up.
    vec3AddScaled(out.position, leftOf(pose.orientation), dx * perPixel, out.position);
    vec3AddScaled(out.position, upOf(pose.orientation), -dy * perPixel, out.position);
    return out;
}

CameraPose zoomPose(const CameraPose& pose, const Vector3& target, float notches) {
    CameraPose out = pose;
    // Each notch in keeps 1 - kZoomStep of the distance; each notch out undoes one.
    const float keep = std::pow(1.0f - kZoomStep, notches);
    Vector3 offset;
    vec3Sub(pose.position, target, offset);
    vec3AddScaled(target, offset, keep, out.position);
    return out;
}

CameraPose framePose(const CameraPose& pose, const std::vector<Vector3>& points, float halfWidth,
                     float halfHeight) {
    if (points.empty()) return pose;
    Vector3 lo = points.front(), hi = points.front();
    for (const Vector3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    Vector3 centre;
    vec3Add(lo, hi, centre);
    vec3Scale(centre, 0.5f, centre);
    const Vector3 f = forwardOf(pose.orientation), l = leftOf(pose.orientation),
                  u = upOf(pose.orientation);
    // The camera stands dist behind the centre; every corner must fit inside the fill
    // share of the view at its own depth: |sideways| <= fill * half * (dist + ahead).
    float dist = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        Vector3 d;
        vec3Sub(corner, centre, d);
        const float ahead = vec3Dot(d, f);
        dist = std::max(dist, std::fabs(vec3Dot(d, l)) / (kFrameFill * halfWidth) - ahead);
        dist = std::max(dist, std::fabs(vec3Dot(d, u)) / (kFrameFill * halfHeight) - ahead);
        dist = std::max(dist, 1.0f - ahead); // the nearest corner stays beyond the near plane
    }
    CameraPose out = pose;
    vec3AddScaled(centre, f, -dist, out.position);
    return out;
}

std::vector<Vector3> meshBoxCorners() {
    const float inf = std::numeric_limits<float>::infinity();
    Vector3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    bool any = false;
    const int32_t count = std::clamp(gMesh.triangleCount, 0, MESH_MAX_TRIANGLES);
    for (int32_t i = 0; i < count; ++i) {
        const MeshTriangle& t = gMesh.triangles[i];
        if (!meshTriangleInStore(t)) continue;
        for (int32_t c : t.corner) {
            const Vector3& p = gMesh.vertices[c].position;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            any = true;
        }
    }
    if (!any) return {};
    return {lo, hi};
}

// ---------------------------------------------------------------------------
// The frame's navigation

namespace {

enum DragKind { DRAG_NONE, DRAG_ORBIT, DRAG_PAN };

struct Navigation {
    Vector3 pivot{0, 0, 0};
    bool hasPivot = false; // a mesh gave the pivot
    int run = -1;          // the run whose mesh the pivot belongs to
    // The drag: which button started it, where, and whether it moved far enough yet.
    int button = -1;
    DragKind kind = DRAG_NONE;
    bool dragging = false;
    int startX = 0, startY = 0, lastX = 0, lastY = 0;
    float panDepth = 0.0f;
    // Easing: from, to, started at.
    bool easing = false;
    CameraPose from{}, to{};
    Quaternion toTurn{}; // to's orientation on the shorter way round from from's
    double easeStart = 0.0;
};
Navigation nav;

CameraPose currentPose() {
    return {gCamera->position, gCamera->orientation};
}
void setPose(const CameraPose& pose) {
    gCamera->position = pose.position;
    gCamera->orientation = pose.orientation;
}

double now() {
    return gTimer ? gTimer->getTime() : 0.0;
}

int viewWidth() {
    return gDisplay ? gDisplay->clientWidth : 0;
}
int viewHeight() {
    return gDisplay ? gDisplay->clientHeight : 0;
}

// The ray through view pixel x, y (y counted up from the bottom row).
void rayAt(int x, int y, Vector3& point, Vector3& direction) {
    const float w = static_cast<float>(std::max(viewWidth(), 1));
    const float h = static_cast<float>(std::max(viewHeight(), 1));
    gCamera->pickRay((static_cast<float>(x) + 0.5f) / w, (static_cast<float>(y) + 0.5f) / h, point,
                     direction);
}

// Where the ray through the cursor meets the mesh; else the point on it at the pivot's
// depth. hit tells which.
Vector3 pointUnderCursor(int x, int y, bool* hit) {
    Vector3 point, direction;
    rayAt(x, y, point, direction);
    float t = 0.0f;
    *hit = meshPick(gMesh, gCamera->position, direction, {}, &t) >= 0;
    Vector3 out;
    if (*hit) {
        vec3AddScaled(gCamera->position, direction, t, out);
        return out;
    }
    const Vector3 forward = forwardOf(gCamera->orientation);
    Vector3 toPivot;
    vec3Sub(nav.pivot, gCamera->position, toPivot);
    const float along = vec3Dot(direction, forward);
    const float depth = std::max(vec3Dot(toPivot, forward), gCamera->zNear);
    vec3AddScaled(gCamera->position, direction, along > 0.0f ? depth / along : depth, out);
    return out;
}

float depthOf(const Vector3& p) {
    Vector3 d;
    vec3Sub(p, gCamera->position, d);
    return vec3Dot(d, forwardOf(gCamera->orientation));
}

bool shiftHeld() {
    return gKeyboard && (gKeyboard->keyState(VK_SHIFT) != KEY_UP ||
                         gKeyboard->keyState(VK_LSHIFT) != KEY_UP ||
                         gKeyboard->keyState(VK_RSHIFT) != KEY_UP);
}
bool ctrlHeld() {
    return gKeyboard && gKeyboard->keyState(VK_CONTROL) != KEY_UP;
}

void startDrag(int button) {
    nav.button = button;
    nav.startX = nav.lastX = gMouse->x;
    nav.startY = nav.lastY = gMouse->y;
    nav.dragging = false;
    // Ctrl + left picks; it never turns the view.
    if (button == 0 && ctrlHeld()) {
        nav.kind = DRAG_NONE;
        return;
    }
    nav.kind = button == 0 && !shiftHeld() ? DRAG_ORBIT : DRAG_PAN;
}

void beginMoving() {
    nav.dragging = true;
    nav.easing = false;
    // Without a mesh, the camera turns about a point ahead of it.
    if (!nav.hasPivot)
        vec3AddScaled(gCamera->position, forwardOf(gCamera->orientation), kEmptyPivotDistance,
                      nav.pivot);
    bool hit = false;
    const Vector3 grabbed = pointUnderCursor(nav.startX, nav.startY, &hit);
    if (nav.kind == DRAG_ORBIT && hit) nav.pivot = grabbed;
    nav.panDepth = depthOf(grabbed);
}

void dragFrame() {
    const int x = gMouse->x, y = gMouse->y;
    if (!nav.dragging) {
        if (std::abs(x - nav.startX) < kDragThreshold && std::abs(y - nav.startY) < kDragThreshold)
            return;
        beginMoving();
    }
    const float dx = static_cast<float>(x - nav.lastX), dy = static_cast<float>(y - nav.lastY);
    nav.lastX = x;
    nav.lastY = y;
    if (dx == 0.0f && dy == 0.0f) return;
    if (nav.kind == DRAG_ORBIT) {
        setPose(orbitPose(currentPose(), nav.pivot, dx, dy));
    } else if (nav.kind == DRAG_PAN) {
        float hw, hh;
        gCamera->effectiveHalves(hw, hh);
        setPose(panPose(currentPose(), nav.panDepth, dx, dy, viewWidth(), hw));
    }
}

void mouseFrame() {
    if (!gMouse || !gCamera) return;
    if (nav.button >= 0) {
        if (gMouse->buttonsDown[nav.button]) {
            dragFrame();
            return;
        }
        nav.button = -1;
        nav.kind = DRAG_NONE;
    }
    for (int b = 0; b < 3; ++b) {
        if (gMouse->buttonStates[b] == KEY_PRESSED) {
            startDrag(b);
            return;
        }
    }
    if (gMouse->wheel != 0) {
        // Only over the view: the cursor is polled, and may be anywhere.
        if (gMouse->x < 0 || gMouse->y < 0 || gMouse->x >= viewWidth() ||
            gMouse->y >= viewHeight())
            return;
        nav.easing = false;
        bool hit = false;
        const Vector3 target = pointUnderCursor(gMouse->x, gMouse->y, &hit);
        setPose(zoomPose(currentPose(), target, static_cast<float>(gMouse->wheel) / 120.0f));
    }
}

void easeFrame() {
    if (!nav.easing) return;
    const double f = (now() - nav.easeStart) / kEaseSeconds;
    if (!(f < 1.0)) {
        setPose(nav.to);
        nav.easing = false;
        return;
    }
    const float s = static_cast<float>(f * f * (3.0 - 2.0 * f)); // smooth start and stop
    CameraPose pose;
    vec3Lerp(nav.from.position, nav.to.position, s, pose.position);
    quatSlerp(nav.from.orientation, nav.toTurn, s, pose.orientation);
    quatNormalize(pose.orientation, pose.orientation);
    setPose(pose);
}

// No vertex of the mesh lies inside the view volume.
bool meshOutOfView() {
    gCamera->updateFrustum();
    const int32_t count = std::min(meshAllocatedVertices(gMesh), MESH_MAX_VERTICES);
    for (int32_t i = 0; i < count; ++i) {
        const Vector3& p = gMesh.vertices[i].position;
        bool inside = true;
        for (const Plane& plane : gCamera->planes)
            if (planeDistance(plane, p) > 0.0f) {
                inside = false;
                break;
            }
        if (inside) return false;
    }
    return true;
}

// Home went down since the last frame. Read from the key queue, so that a tap shorter
// than a frame counts too.
bool homePressed() {
    if (!gKeyboard) return false;
    for (int i = gKeyboard->queueReadIndex(); i != gKeyboard->queueWriteIndex();
         i = (i + 1) % KEY_QUEUE_SIZE)
        if (gKeyboard->queuedKey(i) == VK_HOME) return true;
    return false;
}

void afterRun() {
    if (scriptRunCount() == nav.run) return;
    nav.run = scriptRunCount();
    const std::vector<Vector3> box = meshBoxCorners();
    nav.hasPivot = !box.empty();
    if (box.empty()) return;
    vec3Add(box[0], box[1], nav.pivot);
    vec3Scale(nav.pivot, 0.5f, nav.pivot);
    if (autoFrame && meshOutOfView()) viewFrameMesh();
}

} // namespace

void viewEaseTo(const CameraPose& pose) {
    if (!gCamera) return;
    nav.from = currentPose();
    nav.to = pose; // ends exactly on the pose asked for
    nav.toTurn = pose.orientation;
    if (quatDot(nav.from.orientation, nav.toTurn) < 0.0f)
        quatScale(nav.toTurn, -1.0f, nav.toTurn);
    nav.easeStart = now();
    nav.easing = true;
}

void viewFrameMesh() {
    if (!gCamera) return;
    float hw, hh;
    gCamera->effectiveHalves(hw, hh);
    const CameraPose goal = nav.easing ? nav.to : currentPose();
    viewEaseTo(framePose(goal, meshBoxCorners(), hw, hh));
}

void viewResetCamera() {
    viewEaseTo({{0, 0, 0}, {0, 0, 0, 1}});
}

void viewNavigationFrame() {
    if (!gCamera) return;
    afterRun();
    // While the console is open, the keys and the wheel are its own.
    const bool consoleOpen = gConsole && gConsole->isDown;
    if (!consoleOpen) {
        if (homePressed()) viewFrameMesh();
        mouseFrame();
    } else {
        nav.button = -1;
    }
    easeFrame();
}

void viewNavigationReset() {
    nav = Navigation();
}

void viewLightPosition(float out[4]) {
    if (headlight && gCamera) {
        out[0] = gCamera->position.x;
        out[1] = gCamera->position.y;
        out[2] = gCamera->position.z;
        out[3] = 1.0f;
        return;
    }
    std::copy(lightpos, lightpos + 4, out);
}

// ---------------------------------------------------------------------------
// The View menu

namespace {

constexpr PlatMenuItem kViewMenu[] = {
    {"&View/&Frame mesh", ID_VIEW_FRAME},
    {"&View/&Reset camera", ID_VIEW_RESET},
    {"&View/", 0},
    {"&View/&Headlight", ID_VIEW_HEADLIGHT, 0, PLAT_MENU_TOGGLE},
    {"&View/&Wireframe", ID_VIEW_WIREFRAME, 0, PLAT_MENU_TOGGLE},
    {"&View/Show &FPS", ID_VIEW_FPS, 0, PLAT_MENU_TOGGLE},
};

// The check marks as last shown, -1 before the first frame.
int shownChecks[3] = {-1, -1, -1};

} // namespace

const PlatMenuItem* viewMenuItems(int* count) {
    *count = static_cast<int>(sizeof kViewMenu / sizeof kViewMenu[0]);
    return kViewMenu;
}

bool viewMenuCommand(int id) {
    switch (id) {
    case ID_VIEW_FRAME:
        viewFrameMesh();
        return true;
    case ID_VIEW_RESET:
        viewResetCamera();
        return true;
    case ID_VIEW_HEADLIGHT:
        conExecute(headlight ? "headlight 0" : "headlight 1");
        return true;
    case ID_VIEW_WIREFRAME:
        conExecute(polygonMode == 1 ? "polygonMode 2" : "polygonMode 1");
        return true;
    case ID_VIEW_FPS:
        conExecute(displayFPS ? "displayFPS 0" : "displayFPS 1");
        return true;
    default:
        return false;
    }
}

void viewMenuFrame() {
    if (!gDisplay || !gDisplay->window) return;
    // The variables change from the console too; the marks follow them.
    const int checks[3] = {headlight != 0, polygonMode == 1, displayFPS != 0};
    const int ids[3] = {ID_VIEW_HEADLIGHT, ID_VIEW_WIREFRAME, ID_VIEW_FPS};
    for (int i = 0; i < 3; ++i)
        if (checks[i] != shownChecks[i]) {
            shownChecks[i] = checks[i];
            platMenuSetChecked(gDisplay->window, ids[i], checks[i] != 0);
        }
}

void viewMenuForget() {
    std::fill(shownChecks, shownChecks + 3, -1);
}
