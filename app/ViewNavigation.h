// Looking at the model with the mouse, as 3D tools do: a left drag orbits about a pivot
// (turntable: yaw about world +Z, pitch about the camera's left axis, never past the
// poles), a right or middle drag or Shift + left drag pans in the view plane, the wheel
// zooms towards the point under the cursor. Frame mesh and Reset camera ease the camera to
// their view. All of it drives the one camera, so CamPos and CamAngle show the result.
//
// The arithmetic is in plain functions over a camera pose, so that it can be checked
// without a window; viewNavigationFrame applies it to gCamera from the frame's mouse.
#pragma once

#include "math/Math3D.h"
#include "platform/Platform.h"

#include <vector>

struct CameraPose {
    Vector3 position;
    Quaternion orientation; // the camera's frame: +X forward, +Y left, +Z up
};

// How far from the poles an orbit's pitch stops, in degrees.
inline constexpr float kOrbitPoleMargin = 5.0f;
// Degrees an orbit turns per pixel of drag.
inline constexpr float kOrbitDegreesPerPixel = 0.4f;
// A wheel notch moves this share of the way to the point under the cursor.
inline constexpr float kZoomStep = 0.1f;

// Orbits pose about pivot for a drag of dx pixels right and dy pixels up: the camera
// turns by yaw -dx and pitch -dy (times degreesPerPixel), so the model follows the cursor.
CameraPose orbitPose(const CameraPose& pose, const Vector3& pivot, float dx, float dy,
                     float degreesPerPixel = kOrbitDegreesPerPixel);
// Moves pose in its view plane so that a point depth ahead of it that lay under the cursor
// stays under it after the cursor moved dx pixels right and dy up, in a view width pixels
// wide whose half width at distance 1 is halfWidth.
CameraPose panPose(const CameraPose& pose, float depth, float dx, float dy, int width,
                   float halfWidth);
// Moves pose towards target (notches > 0) or away from it, kZoomStep of the way a notch.
CameraPose zoomPose(const CameraPose& pose, const Vector3& target, float notches);
// The pose that looks along pose's direction at the box of points, so that the box fills
// nine tenths of the view's width or height (halves at distance 1 given); pose itself
// when there are no points.
CameraPose framePose(const CameraPose& pose, const std::vector<Vector3>& points, float halfWidth,
                     float halfHeight);

// The corners of the bounding box of the mesh's drawn triangles (finite corners only);
// empty for an empty mesh.
std::vector<Vector3> meshBoxCorners();

// Starts easing the camera to pose over about a quarter of a second; it ends exactly there.
void viewEaseTo(const CameraPose& pose);
// Frame mesh and Reset camera.
void viewFrameMesh();
void viewResetCamera();

// Once a frame, after the camera keys and before drawing: the mouse, the Home key, the
// easing and, after a run, the pivot and the automatic framing.
void viewNavigationFrame();
// Forget drags and easing (at shutdown).
void viewNavigationReset();

// The light for this frame: lightpos, or the camera's position while headlight is on.
void viewLightPosition(float out[4]);

extern int autoFrame;
extern int headlight;

// The View menu's command ids, after the script menu's.
enum ViewMenuId {
    ID_VIEW_FRAME = 40120,
    ID_VIEW_RESET = 40121,
    ID_VIEW_HEADLIGHT = 40122,
    ID_VIEW_WIREFRAME = 40123,
    ID_VIEW_FPS = 40124,
};
// Frame mesh, Reset camera, Headlight, Wireframe (polygonMode 1 or 2), Show FPS.
const PlatMenuItem* viewMenuItems(int* count);
// True when id is one of the View menu's.
bool viewMenuCommand(int id);
// Once a frame: the check marks follow headlight, polygonMode and displayFPS.
void viewMenuFrame();
// The marks are shown afresh on the next frame (a new menu bar).
void viewMenuForget();
