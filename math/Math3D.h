// Single-precision 3D math shared by the whole program: plain value types, named
// constants filled once by mathInitConstants, and free functions whose result goes
// through a final output argument (which may alias any input).
#pragma once

#include <cmath>

struct Vector3 {
    float x, y, z;
};

struct Quaternion {
    float x, y, z, w;
};

struct AxisAngle {
    float x, y, z, angle; // angle in degrees
};

// Column-major: row r, column c at index 3c + r.
struct Matrix3 {
    float m[9];
};

// OpenGL order: row r, column c at index 4c + r; 12, 13, 14 hold the translation.
struct Matrix4 {
    float m[16];
};

struct Plane {
    float a, b, c, d;
};

struct BoundingBox {
    Vector3 min, max;
};

struct Line {
    Vector3 origin, direction;
};

// ---------------------------------------------------------------------------
// Constants: written by mathInitConstants at start-up, read-only afterwards.
// They also carry their values from static initialisation, so an early reader
// sees the right numbers rather than zeros.

extern Vector3 vec3Zero;
extern Vector3 vec3UnitX;
extern Vector3 vec3UnitY;
extern Vector3 vec3UnitZ;
extern Vector3 vec3Infinity;
extern Vector3 vec3NegInfinity;
extern Quaternion quatIdentity;
extern Quaternion quatZero;
extern Matrix3 mat3Identity;
extern Matrix3 mat3Zero;
extern BoundingBox boxZero;
extern float mathInfinity;        // positive infinity as a float
extern double mathInfinityDouble; // the same as a double

void mathInitConstants();

// ---------------------------------------------------------------------------
// Scalar wrappers: evaluated in double precision, rounded back to float.

// Inline, because scripts call cos and sin in their inner loops: computed in double and
// rounded once, as the script natives define them.
inline float mathCos(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float mathSin(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
float mathSqrt(float x);
float mathAcos(float x);
float mathAtan(float x);

// ---------------------------------------------------------------------------
// Vector3

void vec3Set(Vector3& out, float x, float y, float z);
void vec3Copy(const Vector3& src, Vector3& dst);
void vec3Add(const Vector3& a, const Vector3& b, Vector3& out);
void vec3Sub(const Vector3& a, const Vector3& b, Vector3& out);
float vec3Dot(const Vector3& a, const Vector3& b);
void vec3Scale(const Vector3& a, float s, Vector3& out);
void vec3MulComponents(const Vector3& a, const Vector3& b, Vector3& out);
void vec3AddScaled(const Vector3& a, const Vector3& b, float s, Vector3& out); // a + s*b
void vec3Cross(const Vector3& a, const Vector3& b, Vector3& out);
float vec3LengthSq(const Vector3& a);
float vec3Length(const Vector3& a);
float vec3DistanceSq(const Vector3& a, const Vector3& b);
float vec3Distance(const Vector3& a, const Vector3& b);
// A zero-length input leaves out unwritten.
void vec3Normalize(const Vector3& a, Vector3& out);
float vec3Triple(const Vector3& a, const Vector3& b, const Vector3& c); // (a x b) . c
void vec3TriangleCross(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out);
// normalise((a - b) x (c - b)); called as (p2, p1, p0) it faces a viewer who sees
// p0, p1, p2 counter-clockwise.
void vec3TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out);
void vec3Lerp(const Vector3& a, const Vector3& b, float t, Vector3& out);

// ---------------------------------------------------------------------------
// Quaternion (w is the scalar part)

void quatSet(Quaternion& out, float x, float y, float z, float w);
void quatCopy(const Quaternion& src, Quaternion& dst);
void quatAdd(const Quaternion& a, const Quaternion& b, Quaternion& out);
void quatScale(const Quaternion& q, float s, Quaternion& out);
float quatDot(const Quaternion& a, const Quaternion& b);
float quatLengthSq(const Quaternion& q);
float quatLength(const Quaternion& q);
// A zero-length input leaves out unwritten.
void quatNormalize(const Quaternion& q, Quaternion& out);
void quatMul(const Quaternion& a, const Quaternion& b, Quaternion& out); // Hamilton a (x) b
void quatConjugate(const Quaternion& q, Quaternion& out);
void quatLerp(const Quaternion& a, const Quaternion& b, float t, Quaternion& out);
void quatCombine(const Quaternion& a, const Quaternion& b, float s, float t, Quaternion& out);
// Takes the shorter arc; the result is not renormalised.
void quatSlerp(const Quaternion& a, const Quaternion& b, float t, Quaternion& out);
void quatRotateVector(const Vector3& v, const Quaternion& q, Vector3& out);
// Angle in degrees; the axis is used as given, not normalised.
void quatFromAxisAngle(float x, float y, float z, float degrees, Quaternion& out);
void quatFromAxisAngle(const AxisAngle& aa, Quaternion& out);
void quatToAxisAngle(const Quaternion& q, AxisAngle& out);
// Turns direction a toward b by the given fraction of the angle between them.
void quatFromArc(const Vector3& a, const Vector3& b, float fraction, Quaternion& out);
// Images of the unit axes under q (the columns of mat3FromQuat).
void quatAxisX(const Quaternion& q, Vector3& out);
void quatAxisY(const Quaternion& q, Vector3& out);
void quatAxisZ(const Quaternion& q, Vector3& out);
// One integration step of an angular velocity, renormalised.
void quatIntegrate(const Quaternion& q, const Vector3& omega, float dt, Quaternion& out);
void quatFromRotationVector(const Vector3& v, Quaternion& out);
// A quaternion without a vector part gives the zero vector.
void quatToRotationVector(const Quaternion& q, Vector3& out);

// ---------------------------------------------------------------------------
// Matrix3 (column-major)

// The nine values are given row by row.
void mat3Set(Matrix3& out, float m00, float m01, float m02, float m10, float m11, float m12,
             float m20, float m21, float m22);
void mat3Copy(const Matrix3& src, Matrix3& dst);
void mat3Add(const Matrix3& a, const Matrix3& b, Matrix3& out);
void mat3Sub(const Matrix3& a, const Matrix3& b, Matrix3& out);
void mat3Scale(const Matrix3& a, float s, Matrix3& out);
void mat3Mul(const Matrix3& a, const Matrix3& b, Matrix3& out);
void mat3MulVector(const Matrix3& m, const Vector3& v, Vector3& out);
void mat3TransposeMulVector(const Matrix3& m, const Vector3& v, Vector3& out);
void mat3Transpose(const Matrix3& m, Matrix3& out);
void mat3Skew(const Vector3& v, Matrix3& out); // out * u == v x u
void mat3Diagonal(const Vector3& v, Matrix3& out);
float mat3Determinant(const Matrix3& m);
void mat3FromQuat(const Quaternion& q, Matrix3& out);
// Angle in radians about a unit axis. Applied to a column vector this turns by -angle
// (90 degrees about +z takes +x to -y); the transform stack is built on that sense.
void mat3FromAxisAngle(float radians, float x, float y, float z, Matrix3& out);

// ---------------------------------------------------------------------------
// Matrix4 (OpenGL order)

void mat4Mul(const Matrix4& a, const Matrix4& b, Matrix4& out);
// (p, 1) times m, without the divide by the fourth component.
void mat4TransformPoint(const Matrix4& m, const Vector3& p, Vector3& out);

// ---------------------------------------------------------------------------
// Plane: n . p + d is the signed distance of p

void planeSet(Plane& out, float a, float b, float c, float d);
void planeCopy(const Plane& src, Plane& dst);
void planeWiden(const Plane& plane, double out[4]);
void planeFromPointNormal(const Vector3& p, const Vector3& n, Plane& out);
float planeDistance(const Plane& plane, const Vector3& p);
void planeTranslate(const Plane& plane, const Vector3& v, Plane& out);
void planeProjectPoint(const Plane& plane, const Vector3& p, Vector3& out);
void planeNearestOrigin(const Plane& plane, Vector3& out);
// Parameter t along the line where it meets the plane (origin at 0, origin + direction at 1).
float planeLineParameter(const Plane& plane, const Line& line);
void planeLineIntersection(const Plane& plane, const Line& line, Vector3& out);

// ---------------------------------------------------------------------------
// BoundingBox

// Min and max are tested independently, so the first point must be set into both.
void boxExtendPoint(BoundingBox& box, const Vector3& p);
void boxExtendBox(BoundingBox& box, const BoundingBox& other);
void boxCenter(const BoundingBox& box, Vector3& out);
float boxDiagonal(const BoundingBox& box);
bool boxContainsPoint(const BoundingBox& box, const Vector3& p);       // inclusive
bool boxContainsBox(const BoundingBox& box, const BoundingBox& other); // inclusive
bool boxOverlaps(const BoundingBox& a, const BoundingBox& b);          // strict
void boxCorners(const BoundingBox& box, Vector3 out[8]);
// Outward planes: -x, -y, -z, +x, +y, +z.
void boxPlanes(const BoundingBox& box, Plane out[6]);
