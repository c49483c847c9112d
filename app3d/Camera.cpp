/*
 * Keeps the viewer's pose and projection and feeds them to fixed-function GL. updateFrustum turns
 * the orientation into axes, builds the view volume's eight world corners, then the pick ray and
 * the six planes from them. apply loads the projection and view matrices; both it and
 * updateFrustum use effectiveHalves, so the drawn view and the volume agree. track and
 * cameraKeysUpdate change the pose between frames. bindCvars points the file's Cam* variables at
 * one instance, so it must follow that instance's creation.
 */
#include "app3d/Camera.h"

#include "engine/Cvar.h"
#include "foundation/Display.h"
#include "foundation/Foundation.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"
#include "platform/Keys.h"

#include <GL/gl.h>

Camera* gCamera = nullptr;

namespace {

// The base view: world X into the screen (eye -Z), world Y to the left (eye -X), world Z up.
constexpr float kBaseView[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

// The corners of the view volume: which plane, and the signs of left and up.
struct CornerSign {
    bool far;
    float left, up;
};
// Entries 0 to 3 lie on the near plane, and 4 to 7 on the far plane with the same signs. Corner
// i+4 lies behind corner i, which the side planes in updateFrustum rely on. A left sign of -1 is
// the right side, so 0 is bottom-right and 2 is top-left.
constexpr CornerSign kCorners[8] = {
    {false, -1, -1}, {false, -1, 1}, {false, 1, 1}, {false, 1, -1},
    {true, -1, -1},  {true, -1, 1},  {true, 1, 1},  {true, 1, -1},
};

// These are created without storage; bindCvars gives them the camera's fields.
Vector3Cvar camPosCvar("CamPos");
Float4Cvar camAngleCvar("CamAngle");
IntCvar camTrackMethodCvar("CamTrackMethod");
FloatCvar camTrackLerpCCvar("CamTrackLerpC");
FloatCvar camTrackSlerpCCvar("CamTrackSlerpC");
Vector3Cvar camOffsetPosCvar("CamOffsetPos");
Float4Cvar camOffsetAngleCvar("CamOffsetAngle");
FloatCvar camZNearCvar("CamZNear");
FloatCvar camZFarCvar("CamZFar");
IntCvar camAdjustRatioCvar("CamAdjustRatio");
FloatCvar camHalfWidthCvar("CamHalfWidth");
FloatCvar camHalfHeightCvar("CamHalfHeight");

} // namespace

Camera::Camera()
    : orthographic(false), halfWidth(1.0f), halfHeight(1.0f), adjustRatio(1), zNear(1.0f),
      zFar(30000.0f), axes(mat3Identity), corners{}, planes{}, pickPoint{0, 0, 0}, pickDir{0, 0, 0},
      position{0, 0, 0}, orientation{0, 0, 0, 1}, flipX(false), flipY(false), trackPos(nullptr),
      trackRot(nullptr), trackMethod(0), trackLerpC(0.5f),
      trackSlerpC(0.5f), offsetPos{-25, 0, 5}, offsetAngle{0, 0, 0, 1} {}

void Camera::bindCvars() {
    camPosCvar.bind(&position);
    camAngleCvar.bind(&orientation);
    camTrackMethodCvar.bind(&trackMethod);
    camTrackLerpCCvar.bind(&trackLerpC);
    camTrackSlerpCCvar.bind(&trackSlerpC);
    camOffsetPosCvar.bind(&offsetPos);
    camOffsetAngleCvar.bind(&offsetAngle);
    camZNearCvar.bind(&zNear);
    camZFarCvar.bind(&zFar);
    camAdjustRatioCvar.bind(&adjustRatio);
    camHalfWidthCvar.bind(&halfWidth);
    camHalfHeightCvar.bind(&halfHeight);
}

// With an 800x600 view, r = 0.75. adjustRatio 1 keeps hw = 1 and gives hh = 0.75; adjustRatio 2
// keeps hh = 1 and gives hw ≈ 1.33. Any other value leaves both as set.
void Camera::effectiveHalves(float& hw, float& hh) const {
    hw = halfWidth;
    hh = halfHeight;
    if (!gDisplay || adjustRatio == 0) return;
    const int w = gDisplay->clientWidth, h = gDisplay->clientHeight;
    // A minimised view has no aspect to follow.
    if (w == 0 || h == 0) return;
    const float r = static_cast<float>(h) / static_cast<float>(w);
    if (adjustRatio == 1)
        hh = hw * r;
    else if (adjustRatio == 2)
        hw = hh / r;
}

void Camera::projectionBounds(float& left, float& right, float& bottom, float& top) const {
    float hw, hh;
    effectiveHalves(hw, hh);
    // The halves are given at distance 1, and glFrustum wants bounds at the near plane, hence the
    // scaling by zNear.
    left = -zNear * hw;
    right = zNear * hw;
    bottom = -zNear * hh;
    top = zNear * hh;
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(bottom, top);
}

void Camera::apply(int flags) {
    if (flags & CAM_PROJECTION) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        float left, right, bottom, top;
        projectionBounds(left, right, bottom, top);
        if (orthographic)
            glOrtho(left, right, bottom, top, zNear, zFar);
        else
            glFrustum(left, right, bottom, top, zNear, zFar);
        // One flip mirrors the image and reverses the winding of projected triangles, so the front
        // face switches to clockwise. Two flips cancel.
        glFrontFace(flipX != flipY ? GL_CW : GL_CCW);
    }
    if (flags & (CAM_ROTATION | CAM_TRANSLATION)) {
        glMatrixMode(GL_MODELVIEW);
        // The view is the base view times the inverse rotation times the translation by minus the
        // position.
        glLoadMatrixf(kBaseView);
        if (flags & CAM_ROTATION) {
            AxisAngle aa;
            quatToAxisAngle(orientation, aa);
            // Turning about the negated axis applies the inverse of the orientation.
            glRotatef(aa.angle, -aa.x, -aa.y, -aa.z);
        }
        if (flags & CAM_TRANSLATION) glTranslatef(-position.x, -position.y, -position.z);
    }
}

void Camera::updateFrustum() {
    float hw, hh;
    effectiveHalves(hw, hh);
    mat3FromQuat(orientation, axes);
    // A perspective corner spreads with distance. With zNear 1 and hw 1, corner 0 is local (1, -1,
    // -hh). An orthographic volume keeps hw and hh at both planes.
    for (int i = 0; i < 8; ++i) {
        const float d = kCorners[i].far ? zFar : zNear;
        const float spread = orthographic ? 1.0f : d;
        const Vector3 local{d, kCorners[i].left * hw * spread, kCorners[i].up * hh * spread};
        Vector3 world;
        mat3MulVector(axes, local, world);
        vec3Add(position, world, corners[i]);
    }

    // The pick ray through the mouse: u = 0 at the left edge, v = 0 at the bottom.
    pickRay(gMouse ? gMouse->fx : 0.5f, gMouse ? gMouse->fy : 0.5f, pickPoint, pickDir);
    const Vector3 forward{axes.m[0], axes.m[1], axes.m[2]};

    Vector3 back;
    vec3Scale(forward, -1.0f, back);
    // With d = -n·p, points on the plane give n·p + d = 0. The near plane faces backward through
    // corner 0.
    planes[0] = {back.x, back.y, back.z, -vec3Dot(back, corners[0])};
    planeFromPointNormal(corners[4], forward, planes[1]);
    for (int i = 0; i < 4; ++i) {
        // j wraps from 3 to 0, so the fourth face is the one that closes.
        const int j = (i + 1) % 4;
        Vector3 n, centre{0, 0, 0};
        // The face's normal comes from its near edge and a far corner. The average of its four
        // corners gives the point it passes through.
        vec3TriangleNormal(corners[i], corners[j], corners[j + 4], n);
        for (int c : {i, j, j + 4, i + 4})
            vec3Add(centre, corners[c], centre);
        vec3Scale(centre, 0.25f, centre);
        planes[2 + i] = {n.x, n.y, n.z, -vec3Dot(n, centre)};
    }
}

// The four weights sum to 1. For example, u = v = 0.5 gives each corner 0.25, the centre of the
// near rectangle. The direction is not normalised.
void Camera::pickRay(float u, float v, Vector3& point, Vector3& direction) const {
    Vector3 p{0, 0, 0};
    vec3AddScaled(p, corners[1], u * v, p);
    vec3AddScaled(p, corners[2], (1 - u) * v, p);
    vec3AddScaled(p, corners[0], u * (1 - v), p);
    vec3AddScaled(p, corners[3], (1 - u) * (1 - v), p);
    vec3Sub(p, position, p);
    const Vector3 forward{axes.m[0], axes.m[1], axes.m[2]};
    direction = orthographic ? forward : p;
    vec3Add(position, p, point);
}

// Method 1 copies the targets. Method 2 eases: with trackLerpC 0.5 the distance to the goal halves
// each call (10, then 5, then 2.5). The orientation is updated first, so offsetPos is turned by
// the new one. Any other method, or a null target, leaves that part alone.
void Camera::track() {
    if (trackMethod == 1) {
        if (trackRot) orientation = *trackRot;
        if (trackPos) position = *trackPos;
    } else if (trackMethod == 2) {
        if (trackRot) {
            Quaternion goal;
            quatMul(*trackRot, offsetAngle, goal);
            quatSlerp(orientation, goal, trackSlerpC, orientation);
        }
        if (trackPos) {
            Vector3 offset, goal, step;
            quatRotateVector(offsetPos, orientation, offset);
            vec3Add(*trackPos, offset, goal);
            vec3Sub(goal, position, step);
            vec3AddScaled(position, step, trackLerpC, position);
        }
    }
}

// ---------------------------------------------------------------------------
// Camera keys

int cameraKeys = 0;
float camSpeed = 0.5f;
float camRot = 1.0f;

namespace {

IntCvar cameraKeysCvar(&cameraKeys, "cameraKeys");
FloatCvar camSpeedCvar(&camSpeed, "camSpeed");
FloatCvar camRotCvar(&camRot, "camRot");

// A key held, pressed this frame or released this frame.
float active(char letter) {
    // Only vkKeyScan's low byte, the key code, is kept.
    return gKeyboard->keyState(vkKeyScan(letter) & 0xFF) != KEY_UP ? 1.0f : 0.0f;
}

} // namespace

void cameraKeysUpdate() {
    Camera* cam = gCamera;
    if (!cameraKeys || !cam || !gKeyboard) return;
    // Opposite keys subtract, so each axis gets -1, 0 or 1 times camSpeed, and holding both keys
    // cancels. The move is in the camera's frame and is rotated into world space.
    const Vector3 move{(active('e') - active('d')) * camSpeed,
                       (active('s') - active('f')) * camSpeed,
                       (active('r') - active('v')) * camSpeed};
    Vector3 world;
    quatRotateVector(move, cam->orientation, world);
    vec3Add(cam->position, world, cam->position);

    const float angles[3] = {(active('o') - active('u')) * camRot,
                             (active('i') - active('k')) * camRot,
                             (active('j') - active('l')) * camRot};
    if (angles[0] == 0 && angles[1] == 0 && angles[2] == 0) return;
    const Vector3 axesOf[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        if (angles[a] == 0) continue;
        Quaternion step;
        quatFromAxisAngle(axesOf[a].x, axesOf[a].y, axesOf[a].z, angles[a], step);
        // Multiplying on the right turns about the camera's own axes, x then y then z.
        quatMul(cam->orientation, step, cam->orientation);
    }
    // Renormalising stops repeated multiplication from drifting off unit length.
    quatNormalize(cam->orientation, cam->orientation);
}
