// The modeller's turtle: one fixed-depth stack of 4x4 matrices through which every
// vertex a script places passes. Each elementary transform is applied on the right of
// the current matrix, so it acts in the local frame set up by the calls before it.
#pragma once

#include "math/Math3D.h"

constexpr int T3D_STACK_SIZE = 256;

// Depth 0, slot 0 = identity. Runs at the start of every script run.
void t3dReset();
// True while the depth is inside the stack; otherwise prints the underflow or overflow
// message (on every failing check) and returns false.
bool t3dCheck();
// Depth + 1, then copies the matrix below when the new depth is valid.
bool t3dPush();
// Depth - 1.
bool t3dPop();
// The current matrix, or slot 255 while the depth is out of range.
Matrix4& t3dTop();
void t3dTranslate(float x, float y, float z);
// Angle in degrees about (x, y, z); the axis need not be unit length.
void t3dRotate(float degrees, float x, float y, float z);
void t3dScale(float s);
// The local point p in the frame of the current matrix.
void t3dTransformPoint(const Vector3& p, Vector3& out);

// The current depth, which may lie outside 0..255 after unbalanced pushes or pops.
int t3dDepth();
