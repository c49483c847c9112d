// The camera: the viewer's position and orientation, the projection, the view volume in
// world space (eight corners, six planes) and the pick ray under the mouse, refreshed every
// frame. Twelve console variables (CamPos ... CamHalfHeight) are bound to its fields.
//
// World frame: +X forward, +Y left, +Z up. The camera's own frame is the same, turned by
// its orientation. It lives in this layer because it reads the foundation's view size,
// mouse and keyboard.
#pragma once

#include "math/Math3D.h"

enum CameraApplyFlags {
    CAM_PROJECTION = 1,
    CAM_ROTATION = 2,
    CAM_TRANSLATION = 4,
};

class Camera {
public:
    Camera();
    bool init() { return true; }
    // Binds the twelve Cam* variables to this camera's fields.
    void bindCvars();

    // Loads the projection and/or the view matrix; the modelview matrix is current
    // afterwards when the view was loaded.
    void apply(int flags);
    void updateFrustum();
    // One step of following trackPos and trackRot.
    void track();

    // The half sizes at distance 1 after the aspect adjustment; a view of zero width or
    // height leaves them as set.
    void effectiveHalves(float& hw, float& hh) const;
    // The pick ray through the view at u, v (0, 0 the bottom-left corner, 1, 1 the
    // top-right): the point on the near rectangle and the direction from the position
    // through it (the forward direction when orthographic). Needs the corners and axes
    // of updateFrustum.
    void pickRay(float u, float v, Vector3& point, Vector3& direction) const;
    // The projection's left, right, bottom and top at the near plane.
    void projectionBounds(float& left, float& right, float& bottom, float& top) const;

    bool orthographic;
    float halfWidth;
    float halfHeight;
    int adjustRatio;
    float zNear;
    float zFar;
    Matrix3 axes;
    Vector3 corners[8];
    Plane planes[6]; // near, far, right, top, left, bottom; normals point out
    Vector3 pickPoint;
    Vector3 pickDir;
    Vector3 position;
    Quaternion orientation;
    bool flipX;
    bool flipY;
    Vector3* trackPos;
    Quaternion* trackRot;
    int trackMethod;
    float trackLerpC;
    float trackSlerpC;
    Vector3 offsetPos;
    Quaternion offsetAngle;
};

// The camera, or null while there is none.
extern Camera* gCamera;

// The camera keys: while cameraKeys is non-zero, E/D, S/F, R/V move the camera along its
// own x, y, z by camSpeed, and U/O, I/K, J/L turn it about them by camRot degrees.
void cameraKeysUpdate();
extern int cameraKeys;
extern float camSpeed;
extern float camRot;
