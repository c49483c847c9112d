/*
 * Implements the value-type math declared in Math3D.h as free functions, each layered on smaller
 * ones: normalising on length on dot, triangle normals on the cross product, lerp, slerp and
 * integration on quatCombine, and box tests on per-axis comparisons. The scalar wrappers run in
 * double and round back to float. Matrices are read column-major, index 3c + r for Matrix3 and 4c
 * + r for Matrix4. The global constants get their values from static initialisers and are written
 * again by mathInitConstants.
 */
#include "math/Math3D.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Below this cosine the two rotations are far enough apart for the spherical weights.
constexpr double kSlerpLinearCos = 0.99999f;

} // namespace

// ---------------------------------------------------------------------------
// Constants

Vector3 vec3Zero = {0, 0, 0};
Vector3 vec3UnitX = {1, 0, 0};
Vector3 vec3UnitY = {0, 1, 0};
Vector3 vec3UnitZ = {0, 0, 1};
Vector3 vec3Infinity = {kInf, kInf, kInf};
Vector3 vec3NegInfinity = {-kInf, -kInf, -kInf};
Quaternion quatIdentity = {0, 0, 0, 1};
Quaternion quatZero = {0, 0, 0, 0};
Matrix3 mat3Identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
Matrix3 mat3Zero = {{0, 0, 0, 0, 0, 0, 0, 0, 0}};
BoundingBox boxZero = {{0, 0, 0}, {0, 0, 0}};
float mathInfinity = kInf;
double mathInfinityDouble = std::numeric_limits<double>::infinity();

// Writes the same values the definitions above already hold. vec3Zero is set before boxZero copies
// it, so boxZero takes the fresh zeros.
void mathInitConstants() {
    vec3Set(vec3Zero, 0, 0, 0);
    vec3Set(vec3UnitX, 1, 0, 0);
    vec3Set(vec3UnitY, 0, 1, 0);
    vec3Set(vec3UnitZ, 0, 0, 1);
    mathInfinityDouble = std::numeric_limits<double>::infinity();
    mathInfinity = kInf;
    vec3Set(vec3Infinity, kInf, kInf, kInf);
    vec3Set(vec3NegInfinity, -kInf, -kInf, -kInf);
    quatSet(quatIdentity, 0, 0, 0, 1);
    quatSet(quatZero, 0, 0, 0, 0);
    mat3Set(mat3Identity, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    mat3Set(mat3Zero, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    boxZero.min = vec3Zero;
    boxZero.max = vec3Zero;
}

// ---------------------------------------------------------------------------
// Scalar wrappers

float mathSqrt(float x) {
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}
float mathAcos(float x) {
    return static_cast<float>(std::acos(static_cast<double>(x)));
}
float mathAtan(float x) {
    return static_cast<float>(std::atan(static_cast<double>(x)));
}

// ---------------------------------------------------------------------------
// Vector3

void vec3Set(Vector3& out, float x, float y, float z) {
    out.x = x;
    out.y = y;
    out.z = z;
}

void vec3Copy(const Vector3& src, Vector3& dst) {
    dst = src;
}

void vec3Add(const Vector3& a, const Vector3& b, Vector3& out) {
    vec3Set(out, a.x + b.x, a.y + b.y, a.z + b.z);
}

void vec3Sub(const Vector3& a, const Vector3& b, Vector3& out) {
    vec3Set(out, a.x - b.x, a.y - b.y, a.z - b.z);
}

float vec3Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void vec3Scale(const Vector3& a, float s, Vector3& out) {
    vec3Set(out, s * a.x, s * a.y, s * a.z);
}

void vec3MulComponents(const Vector3& a, const Vector3& b, Vector3& out) {
    vec3Set(out, a.x * b.x, a.y * b.y, a.z * b.z);
}

void vec3AddScaled(const Vector3& a, const Vector3& b, float s, Vector3& out) {
    vec3Set(out, a.x + s * b.x, a.y + s * b.y, a.z + s * b.z);
}

void vec3Cross(const Vector3& a, const Vector3& b, Vector3& out) {
    vec3Set(out, a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float vec3LengthSq(const Vector3& a) {
    return vec3Dot(a, a);
}
float vec3Length(const Vector3& a) {
    return mathSqrt(vec3LengthSq(a));
}

float vec3DistanceSq(const Vector3& a, const Vector3& b) {
    Vector3 d;
    vec3Sub(a, b, d);
    return vec3LengthSq(d);
}

float vec3Distance(const Vector3& a, const Vector3& b) {
    return mathSqrt(vec3DistanceSq(a, b));
}

void vec3Normalize(const Vector3& a, Vector3& out) {
    float len = vec3Length(a);
    if (len != 0.0f) vec3Scale(a, 1.0f / len, out);
}

float vec3Triple(const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 ab;
    vec3Cross(a, b, ab);
    return vec3Dot(ab, c);
}

void vec3TriangleCross(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out) {
    Vector3 ab, cb;
    vec3Sub(a, b, ab);
    vec3Sub(c, b, cb);
    vec3Cross(ab, cb, out);
}

void vec3TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& out) {
    vec3TriangleCross(a, b, c, out);
    vec3Normalize(out, out);
}

void vec3Lerp(const Vector3& a, const Vector3& b, float t, Vector3& out) {
    vec3Set(out, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
}

// ---------------------------------------------------------------------------
// Quaternion

void quatSet(Quaternion& out, float x, float y, float z, float w) {
    out.x = x;
    out.y = y;
    out.z = z;
    out.w = w;
}

void quatCopy(const Quaternion& src, Quaternion& dst) {
    dst = src;
}

void quatAdd(const Quaternion& a, const Quaternion& b, Quaternion& out) {
    quatSet(out, a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

void quatScale(const Quaternion& q, float s, Quaternion& out) {
    quatSet(out, q.x * s, q.y * s, q.z * s, q.w * s);
}

float quatDot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float quatLengthSq(const Quaternion& q) {
    return quatDot(q, q);
}
float quatLength(const Quaternion& q) {
    return mathSqrt(quatLengthSq(q));
}

void quatNormalize(const Quaternion& q, Quaternion& out) {
    float len = quatLength(q);
    if (len != 0.0f) quatScale(q, 1.0f / len, out);
}

void quatMul(const Quaternion& a, const Quaternion& b, Quaternion& out) {
    // Eight products instead of sixteen; all are formed before out is touched.
    float p1 = (a.w + a.x) * (b.w + b.x);
    float p2 = (a.z - a.y) * (b.y - b.z);
    float p3 = (a.x - a.w) * (b.y + b.z);
    float p4 = (a.y + a.z) * (b.x - b.w);
    float p5 = (a.x + a.z) * (b.x + b.y);
    float p6 = (a.x - a.z) * (b.x - b.y);
    float p7 = (a.w + a.y) * (b.w - b.z);
    float p8 = (a.w - a.y) * (b.w + b.z);
    quatSet(out, p1 - (p5 + p6 + p7 + p8) * 0.5f, -p3 + (p5 - p6 + p7 - p8) * 0.5f,
            -p4 + (p5 - p6 - p7 + p8) * 0.5f, p2 + (-p5 - p6 + p7 + p8) * 0.5f);
}

void quatConjugate(const Quaternion& q, Quaternion& out) {
    quatSet(out, -q.x, -q.y, -q.z, q.w);
}

void quatLerp(const Quaternion& a, const Quaternion& b, float t, Quaternion& out) {
    quatCombine(a, b, 1.0f - t, t, out);
}

void quatCombine(const Quaternion& a, const Quaternion& b, float s, float t, Quaternion& out) {
    quatSet(out, s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z, s * a.w + t * b.w);
}

void quatSlerp(const Quaternion& a, const Quaternion& b, float t, Quaternion& out) {
    // Negating b leaves the rotation it stands for unchanged. It makes the dot non-negative, so
    // interpolation runs along the arc of at most 180 degrees.
    double c = quatDot(a, b);
    Quaternion near = b;
    if (c < 0.0) {
        c = -c;
        quatSet(near, -b.x, -b.y, -b.z, -b.w);
    }
    double s0, s1;
    // Close to cosine 1, theta and sinTheta approach zero and the sine ratios would divide by
    // almost nothing. Plain linear weights are used there instead.
    if (c < kSlerpLinearCos) {
        double theta = std::acos(c);
        double sinTheta = std::sin(theta);
        // Example: a = identity, b = 90 degrees about z = (0,0,0.7071,0.7071), t = 0.5. Then c =
        // 0.7071 and theta = pi/4, so s0 = s1 = sin(pi/8)/sin(pi/4) = 0.5412, giving
        // (0,0,0.3827,0.9239), which is 45 degrees about z.
        s0 = std::sin((1.0 - t) * theta) / sinTheta;
        s1 = std::sin(t * theta) / sinTheta;
    } else {
        s0 = 1.0 - t;
        s1 = t;
    }
    quatCombine(a, near, static_cast<float>(s0), static_cast<float>(s1), out);
}

// Expanded form of q v q*. It is quadratic in q, so a non-unit q scales the result by its squared
// length. For unit q it matches mat3FromQuat applied to v.
void quatRotateVector(const Vector3& v, const Quaternion& q, Vector3& out) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    float rx = (ww - yy + xx - zz) * v.x + 2 * ((x * y - w * z) * v.y + (x * z + w * y) * v.z);
    float ry = (ww - xx + yy - zz) * v.y + 2 * ((y * z - w * x) * v.z + (x * y + w * z) * v.x);
    float rz = (ww - yy - xx + zz) * v.z + 2 * ((x * z - w * y) * v.x + (y * z + w * x) * v.y);
    vec3Set(out, rx, ry, rz);
}

void quatFromAxisAngle(float x, float y, float z, float degrees, Quaternion& out) {
    // Converts degrees to half the angle in radians, since a quaternion carries the half angle.
    // Example: 180 degrees gives h = pi/2, so s = 1 and w is about 0.
    float h = degrees * kPi / 360.0f;
    float s = mathSin(h);
    quatSet(out, x * s, y * s, z * s, mathCos(h));
}

void quatFromAxisAngle(const AxisAngle& aa, Quaternion& out) {
    quatFromAxisAngle(aa.x, aa.y, aa.z, aa.angle, out);
}

void quatToAxisAngle(const Quaternion& q, AxisAngle& out) {
    // Clamped because rounding can push w just past plus or minus 1, where acos has no real value.
    float w = q.w < -1.0f ? -1.0f : (q.w > 1.0f ? 1.0f : q.w);
    float h = mathAcos(w);
    float s = mathSin(h);
    // The vector part cannot be divided by a zero sine, so the result falls back to angle 0 about
    // +z.
    if (s == 0.0f) {
        out = {0, 0, 1, 0};
        return;
    }
    float inv = 1.0f / s;
    // h is the half angle, so 2h in radians becomes h * 360 / pi in degrees.
    out = {q.x * inv, q.y * inv, q.z * inv, h * 360.0f / kPi};
}

void quatFromArc(const Vector3& a, const Vector3& b, float fraction, Quaternion& out) {
    Vector3 axis;
    // For parallel a and b the cross product is zero and normalising leaves it unwritten. The
    // result is then (0,0,0,cos h), the identity when a equals b.
    vec3Cross(a, b, axis);
    vec3Normalize(axis, axis);
    // The dot is used as the cosine, so a and b are expected at unit length. The clamp keeps acos
    // defined when rounding goes past plus or minus 1.
    float c = vec3Dot(a, b);
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    float h = fraction * mathAcos(c) * 0.5f;
    float s = mathSin(h);
    quatSet(out, axis.x * s, axis.y * s, axis.z * s, mathCos(h));
}

void quatAxisX(const Quaternion& q, Vector3& out) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    vec3Set(out, 1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w));
}

void quatAxisY(const Quaternion& q, Vector3& out) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    vec3Set(out, 2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w));
}

void quatAxisZ(const Quaternion& q, Vector3& out) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    vec3Set(out, 2 * (x * z + w * y), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y));
}

void quatIntegrate(const Quaternion& q, const Vector3& omega, float dt, Quaternion& out) {
    Quaternion spin = {omega.x, omega.y, omega.z, 0};
    Quaternion delta;
    // The pure quaternion (omega, 0) multiplied on the left of q gives twice the rate of change of
    // q. Adding dt/2 of it is one explicit Euler step.
    quatMul(spin, q, delta);
    quatCombine(q, delta, 1.0f, dt * 0.5f, out);
    // An Euler step moves q off unit length, and the drift would build up over frames without this
    // rescale.
    quatNormalize(out, out);
}

// |v| becomes the half angle, so the rotation is by 2|v| about the direction of v.
void quatFromRotationVector(const Vector3& v, Quaternion& out) {
    float a = vec3Length(v);
    if (a > 0.0f) {
        float s = mathSin(a) / a;
        quatSet(out, v.x * s, v.y * s, v.z * s, mathCos(a));
    } else {
        // A zero vector means no rotation, and the identity avoids dividing by a = 0.
        out = {0, 0, 0, 1};
    }
}

void quatToRotationVector(const Quaternion& q, Vector3& out) {
    Vector3 v = {q.x, q.y, q.z};
    float len = vec3Length(v);
    if (len == 0.0f) {
        out = {0, 0, 0};
        return;
    }
    // Inverts quatFromRotationVector while w > 0: len / w = tan|v|. Example: v = (0,0,0.5) gives q
    // = (0,0,0.4794,0.8776), and atan(0.5463) = 0.5 scales (0,0,0.4794) back to (0,0,0.5).
    vec3Scale(v, mathAtan(len / q.w) / len, out);
}

// ---------------------------------------------------------------------------
// Matrix3

void mat3Set(Matrix3& out, float m00, float m01, float m02, float m10, float m11, float m12,
             float m20, float m21, float m22) {
    // Arguments arrive row by row and are stored at index 3c + r. For example, m01 (row 0, column
    // 1) lands at index 3.
    out = {{m00, m10, m20, m01, m11, m21, m02, m12, m22}};
}

void mat3Copy(const Matrix3& src, Matrix3& dst) {
    dst = src;
}

void mat3Add(const Matrix3& a, const Matrix3& b, Matrix3& out) {
    for (int i = 0; i < 9; ++i)
        out.m[i] = a.m[i] + b.m[i];
}

void mat3Sub(const Matrix3& a, const Matrix3& b, Matrix3& out) {
    for (int i = 0; i < 9; ++i)
        out.m[i] = a.m[i] - b.m[i];
}

void mat3Scale(const Matrix3& a, float s, Matrix3& out) {
    for (int i = 0; i < 9; ++i)
        out.m[i] = a.m[i] * s;
}

void mat3Mul(const Matrix3& a, const Matrix3& b, Matrix3& out) {
    // The product is built in r and copied at the end, so out may be a or b without an input being
    // overwritten mid-loop.
    Matrix3 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[3 * c + row] = a.m[row] * b.m[3 * c] + a.m[3 + row] * b.m[3 * c + 1] +
                               a.m[6 + row] * b.m[3 * c + 2];
    out = r;
}

void mat3MulVector(const Matrix3& m, const Vector3& v, Vector3& out) {
    vec3Set(out, m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z,
            m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z, m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z);
}

void mat3TransposeMulVector(const Matrix3& m, const Vector3& v, Vector3& out) {
    // Each output component is one column of m dotted with v, which gives the transpose times v.
    // For a rotation matrix this is the inverse rotation.
    vec3Set(out, m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z,
            m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z, m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z);
}

void mat3Transpose(const Matrix3& m, Matrix3& out) {
    const float* s = m.m;
    // The braced list builds a whole temporary before the assignment, so out may be m.
    out = {{s[0], s[3], s[6], s[1], s[4], s[7], s[2], s[5], s[8]}};
}

void mat3Skew(const Vector3& v, Matrix3& out) {
    mat3Set(out, 0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0);
}

void mat3Diagonal(const Vector3& v, Matrix3& out) {
    mat3Set(out, v.x, 0, 0, 0, v.y, 0, 0, 0, v.z);
}

float mat3Determinant(const Matrix3& m) {
    Vector3 c0 = {m.m[0], m.m[1], m.m[2]};
    Vector3 c1 = {m.m[3], m.m[4], m.m[5]};
    Vector3 c2 = {m.m[6], m.m[7], m.m[8]};
    // (c1 x c2) . c0 is a cyclic reordering of c0 . (c1 x c2), which is the determinant of the
    // matrix with columns c0, c1, c2.
    return vec3Triple(c1, c2, c0);
}

void mat3FromQuat(const Quaternion& q, Matrix3& out) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    mat3Set(out, 1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
            2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 2 * (x * z - w * y),
            2 * (y * z + w * x), 1 - 2 * (x * x + y * y));
}

void mat3FromAxisAngle(float radians, float x, float y, float z, Matrix3& out) {
    float c = mathCos(radians), s = mathSin(radians), t = 1 - c;
    // This is the transpose of the standard axis-angle matrix. It therefore equals the transpose
    // of what mat3FromQuat gives for the quaternion of the same axis and angle.
    mat3Set(out, c + x * x * t, x * y * t + z * s, x * z * t - y * s, //
            x * y * t - z * s, c + y * y * t, y * z * t + x * s,      //
            x * z * t + y * s, y * z * t - x * s, c + z * z * t);
}

// ---------------------------------------------------------------------------
// Matrix4

void mat4Mul(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    // Accumulated in r so out may alias a or b.
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * k + row] * b.m[4 * c + k];
            r.m[4 * c + row] = sum;
        }
    out = r;
}

void mat4TransformPoint(const Matrix4& m, const Vector3& p, Vector3& out) {
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m.m[i] * p.x + m.m[4 + i] * p.y + m.m[8 + i] * p.z + m.m[12 + i];
    vec3Set(out, r[0], r[1], r[2]);
}

// ---------------------------------------------------------------------------
// Plane

void planeSet(Plane& out, float a, float b, float c, float d) {
    out = {a, b, c, d};
}

void planeCopy(const Plane& src, Plane& dst) {
    dst = src;
}

void planeWiden(const Plane& plane, double out[4]) {
    out[0] = plane.a;
    out[1] = plane.b;
    out[2] = plane.c;
    out[3] = plane.d;
}

void planeFromPointNormal(const Vector3& p, const Vector3& n, Plane& out) {
    // d = -(n . p) makes the distance of p itself zero.
    planeSet(out, n.x, n.y, n.z, -vec3Dot(n, p));
}

float planeDistance(const Plane& plane, const Vector3& p) {
    // This is a true distance only when (a, b, c) has unit length. Otherwise it is scaled by that
    // length.
    return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

void planeTranslate(const Plane& plane, const Vector3& v, Plane& out) {
    // Subtracting n . v keeps the distance of p + v in the new plane equal to that of p in the old
    // one.
    float d = plane.d - (plane.a * v.x + plane.b * v.y + plane.c * v.z);
    planeSet(out, plane.a, plane.b, plane.c, d);
}

void planeProjectPoint(const Plane& plane, const Vector3& p, Vector3& out) {
    Vector3 n = {plane.a, plane.b, plane.c};
    // Moving p against the normal by its signed distance lands it on the plane, exactly so only
    // for a unit normal.
    vec3AddScaled(p, n, -planeDistance(plane, p), out);
}

void planeNearestOrigin(const Plane& plane, Vector3& out) {
    // The point -d n, which is the plane point closest to the origin when n has unit length.
    vec3Set(out, -plane.d * plane.a, -plane.d * plane.b, -plane.d * plane.c);
}

float planeLineParameter(const Plane& plane, const Line& line) {
    Vector3 end;
    vec3Add(line.origin, line.direction, end);
    float d0 = planeDistance(plane, line.origin);
    float d1 = planeDistance(plane, end);
    // The distance is linear along the line, so it reaches zero at d0 / (d0 - d1). Example: origin
    // (0,0,2), direction (0,0,-4) against the plane z = 0 gives d0 = 2, d1 = -2, t = 0.5. A
    // parallel line makes the divisor zero, so the float result is infinite, or NaN if the line
    // lies in the plane.
    return d0 / (d0 - d1);
}

void planeLineIntersection(const Plane& plane, const Line& line, Vector3& out) {
    float t = planeLineParameter(plane, line);
    vec3AddScaled(line.origin, line.direction, t, out);
}

// ---------------------------------------------------------------------------
// BoundingBox

namespace {

// Starting a box at min = vec3Infinity, max = vec3NegInfinity also works, because the first point
// then replaces both bounds.
void extendAxis(float& lo, float& hi, float newLo, float newHi) {
    if (newLo < lo) lo = newLo;
    if (newHi > hi) hi = newHi;
}

} // namespace

void boxExtendPoint(BoundingBox& box, const Vector3& p) {
    extendAxis(box.min.x, box.max.x, p.x, p.x);
    extendAxis(box.min.y, box.max.y, p.y, p.y);
    extendAxis(box.min.z, box.max.z, p.z, p.z);
}

void boxExtendBox(BoundingBox& box, const BoundingBox& other) {
    BoundingBox o = other; // other may be box itself
    extendAxis(box.min.x, box.max.x, o.min.x, o.max.x);
    extendAxis(box.min.y, box.max.y, o.min.y, o.max.y);
    extendAxis(box.min.z, box.max.z, o.min.z, o.max.z);
}

void boxCenter(const BoundingBox& box, Vector3& out) {
    Vector3 sum;
    vec3Add(box.min, box.max, sum);
    vec3Scale(sum, 0.5f, out);
}

float boxDiagonal(const BoundingBox& box) {
    return vec3Distance(box.max, box.min);
}

bool boxContainsPoint(const BoundingBox& box, const Vector3& p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y &&
           p.z >= box.min.z && p.z <= box.max.z;
}

bool boxContainsBox(const BoundingBox& box, const BoundingBox& other) {
    // Both boxes are axis-aligned, so holding the two extreme corners means holding every point
    // between them.
    return boxContainsPoint(box, other.min) && boxContainsPoint(box, other.max);
}

bool boxOverlaps(const BoundingBox& a, const BoundingBox& b) {
    // Strict comparisons, so boxes that only share a face, edge or corner do not count as
    // overlapping.
    return a.min.x < b.max.x && a.max.x > b.min.x && a.min.y < b.max.y && a.max.y > b.min.y &&
           a.min.z < b.max.z && a.max.z > b.min.z;
}

void boxCorners(const BoundingBox& box, Vector3 out[8]) {
    // Copied first so that writing to out cannot change the bounds still being read.
    BoundingBox b = box;
    for (int i = 0; i < 8; ++i)
        vec3Set(out[i], (i & 4) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                (i & 1) ? b.max.z : b.min.z);
}

void boxPlanes(const BoundingBox& box, Plane out[6]) {
    BoundingBox b = box;
    // Each normal points out of the box, so a point outside that face gives a positive distance.
    // For example, a point at min.x - 1 is at distance 1 from the -x plane.
    planeSet(out[0], -1, 0, 0, b.min.x);
    planeSet(out[1], 0, -1, 0, b.min.y);
    planeSet(out[2], 0, 0, -1, b.min.z);
    planeSet(out[3], 1, 0, 0, -b.max.x);
    planeSet(out[4], 0, 1, 0, -b.max.y);
    planeSet(out[5], 0, 0, 1, -b.max.z);
}
