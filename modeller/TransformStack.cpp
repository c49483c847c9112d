/*
 * Keeps a fixed-size stack of 4x4 matrices for the script's modelling transforms. Push copies the
 * top matrix one slot up, pop drops back, and translate, rotate and scale each build a matrix that
 * mat4Mul combines into the top slot, which t3dTransformPoint then applies to points. Depth may
 * leave 0..T3D_STACK_SIZE-1; each check prints a message and records a run limit.
 */
#include "modeller/TransformStack.h"

#include "engine/Console.h"
#include "modeller/RunLimits.h"

#include <climits>

namespace {

// Column-major layout: translation lives in m[12..14].
constexpr Matrix4 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

struct TransformStack {
    Matrix4 slots[T3D_STACK_SIZE];
    int depth = 0;

    // Usable before the first reset, too.
    constexpr TransformStack() : slots{kIdentity} {}
};

TransformStack stack;

void applyOnRight(const Matrix4& m) {
    Matrix4& top = t3dTop();
    mat4Mul(top, m, top);
}

} // namespace

void t3dReset() {
    stack.depth = 0;
    stack.slots[0] = kIdentity;
}

bool t3dCheck() {
    if (stack.depth < 0) {
        conPrintf("T3D Stack Underflow!!!\n");
        runLimitHit(LIMIT_T3D_UNDERFLOW);
        return false;
    }
    if (stack.depth >= T3D_STACK_SIZE) {
        conPrintf("T3D Stack Overflow!!!\n");
        runLimitHit(LIMIT_T3D_OVERFLOW);
        return false;
    }
    return true;
}

bool t3dPush() {
    // Saturating, so repeated pushes past overflow cannot wrap depth; every extra push still needs
    // a pop back.
    if (stack.depth < INT_MAX) ++stack.depth;
    if (!t3dCheck()) return false;
    // Coming back up from -1 there is nothing below slot 0 to copy.
    stack.slots[stack.depth] = stack.depth > 0 ? stack.slots[stack.depth - 1] : kIdentity;
    return true;
}

bool t3dPop() {
    if (stack.depth > INT_MIN) --stack.depth;
    return t3dCheck();
}

Matrix4& t3dTop() {
    // With depth out of range, transforms land in the last slot instead of failing.
    if (t3dCheck()) return stack.slots[stack.depth];
    return stack.slots[T3D_STACK_SIZE - 1];
}

void t3dTranslate(float x, float y, float z) {
    Matrix4 t = kIdentity;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    applyOnRight(t);
}

void t3dRotate(float degrees, float x, float y, float z) {
    Vector3 axis = {x, y, z};
    vec3Normalize(axis, axis);
    // For example, 90 degrees gives about 1.5708 radians.
    float radians = degrees * 3.1415927f / 180.0f;
    Matrix3 r3;
    mat3FromAxisAngle(radians, axis.x, axis.y, axis.z, r3);
    Matrix4 r = kIdentity;
    // Element (row, c) of the 3x3 goes to index 4c+row of the 4x4, keeping the column-major
    // layout.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[4 * c + row] = r3.m[3 * c + row];
    applyOnRight(r);
}

void t3dScale(float s) {
    Matrix4 m = kIdentity;
    m.m[0] = s;
    m.m[5] = s;
    m.m[10] = s;
    applyOnRight(m);
}

void t3dTransformPoint(const Vector3& p, Vector3& out) {
    mat4TransformPoint(t3dTop(), p, out);
}

int t3dDepth() {
    return stack.depth;
}
