/*
 * Exercises the free math functions on vectors, quaternions, 3x3 and 4x4 matrices, planes and
 * boxes, checking them against independent formulas written out here. Many tests call a function
 * with its output aliased to an input and expect the same result as with a separate output. Edge
 * cases are checked directly: normalising a zero vector or quaternion, slerp between a quaternion
 * and its negation or nearly equal ones, identity rotations in axis-angle and rotation-vector
 * form, and touching boxes. The constants are read only after mathInitConstants has run.
 */
#include "math/Math3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// This is the default tolerance; a tolerance of 0 is passed where the expected values are exact.
constexpr float kTol = 1e-5f;

void expectVec(const Vector3& v, float x, float y, float z, float tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void expectQuatEq(const Quaternion& a, const Quaternion& b, float tol = kTol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

// The textbook four-line Hamilton product, to check the eight-product form against.
Quaternion hamilton(const Quaternion& a, const Quaternion& b) {
    // The fields are listed x, y, z, w with w the scalar part, matching how every quaternion in
    // this file is written, so {0, 0, 0, 1} is the identity.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The set holds the identity, a unit quaternion, a non-unit one, and one longer than unit; the
// product is checked without any normalising, so any length will do.
const Quaternion kQuats[] = {
    {0, 0, 0, 1}, {0.5f, -0.5f, 0.5f, 0.5f}, {0.1f, 0.7f, -0.3f, 0.2f}, {-2, 3, 0.5f, -1}};

TEST(Math3D, ConstantsAfterInit) {
    mathInitConstants();
    expectVec(vec3Zero, 0, 0, 0);
    expectVec(vec3UnitY, 0, 1, 0);
    EXPECT_EQ(quatIdentity.w, 1.0f);
    // In the nine-element array m[4] is the middle diagonal element and m[1] lies off the
    // diagonal.
    EXPECT_EQ(mat3Identity.m[4], 1.0f);
    EXPECT_EQ(mat3Identity.m[1], 0.0f);
    EXPECT_TRUE(std::isinf(mathInfinity) && mathInfinity > 0);
    EXPECT_TRUE(std::isinf(mathInfinityDouble) && mathInfinityDouble > 0);
    EXPECT_LT(vec3NegInfinity.z, 0.0f);
    EXPECT_TRUE(std::isinf(vec3NegInfinity.z));
}

TEST(Math3D, NormalizingZeroLeavesOutputUntouched) {
    Vector3 zero = {0, 0, 0};
    Vector3 out = {7, 8, 9};
    // A zero vector has no direction, so the output keeps its old values; the same holds when
    // normalising in place.
    vec3Normalize(zero, out);
    expectVec(out, 7, 8, 9, 0);
    vec3Normalize(zero, zero);
    expectVec(zero, 0, 0, 0, 0);

    Quaternion qzero = {0, 0, 0, 0};
    Quaternion qout = {1, 2, 3, 4};
    quatNormalize(qzero, qout);
    expectQuatEq(qout, {1, 2, 3, 4}, 0);

    Vector3 v = {3, 0, 4};
    // The vector (3, 0, 4) has length 5, so in place it becomes (0.6, 0, 0.8).
    vec3Normalize(v, v);
    expectVec(v, 0.6f, 0, 0.8f);
}

TEST(Math3D, QuatMulEqualsHamiltonProductAndMayAliasInputs) {
    for (const Quaternion& a : kQuats)
        for (const Quaternion& b : kQuats) {
            Quaternion want = hamilton(a, b);
            Quaternion out;
            quatMul(a, b, out);
            // The 1e-4 tolerance allows for rounding in products of components as large as 3.
            expectQuatEq(out, want, 1e-4f);
            Quaternion inA = a;
            quatMul(inA, b, inA);
            expectQuatEq(inA, want, 1e-4f);
            Quaternion inB = b;
            quatMul(a, inB, inB);
            expectQuatEq(inB, want, 1e-4f);
        }
}

TEST(Math3D, SlerpWithNegatedQuaternionReturnsTheFirst) {
    Quaternion a;
    quatNormalize({0.1f, 0.7f, -0.3f, 0.2f}, a);
    Quaternion negA = {-a.x, -a.y, -a.z, -a.w};
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        Quaternion out;
        // a and -a describe the same rotation, and for every t checked the result equals a.
        quatSlerp(a, negA, t, out);
        expectQuatEq(out, a);
    }
}

TEST(Math3D, SlerpUsesLinearWeightsFromTheThresholdOn) {
    const Quaternion a = {0, 0, 0, 1};
    const float w = 0.99999f;
    const Quaternion b = {std::sqrt(1 - w * w), 0, 0, w};
    ASSERT_EQ(quatDot(a, b), w);
    Quaternion out;
    quatSlerp(a, b, 0.5f, out);
    // At a dot product of 0.99999, the halfway result is exactly 0.5·a + 0.5·b, which shows the
    // linear weights 1 - t and t are in use.
    EXPECT_EQ(out.w, 0.5f + 0.5f * w); // the spherical weights would differ by about 1e-6
    EXPECT_EQ(out.x, 0.5f * b.x);

    // Well below the threshold the spherical path keeps unit length.
    Quaternion c;
    // A 120° turn about z, slerped halfway from the identity, must equal a 60° turn about z.
    quatFromAxisAngle(0, 0, 1, 120, c);
    quatSlerp(a, c, 0.5f, out);
    Quaternion want;
    quatFromAxisAngle(0, 0, 1, 60, want);
    expectQuatEq(out, want);
}

struct AxisAngleCase {
    Quaternion q;
    AxisAngle want;
};

class QuatToAxisAngle : public testing::TestWithParam<AxisAngleCase> {};

TEST_P(QuatToAxisAngle, Converts) {
    AxisAngle out;
    quatToAxisAngle(GetParam().q, out);
    EXPECT_NEAR(out.x, GetParam().want.x, kTol);
    EXPECT_NEAR(out.y, GetParam().want.y, kTol);
    EXPECT_NEAR(out.z, GetParam().want.z, kTol);
    EXPECT_NEAR(out.angle, GetParam().want.angle, 1e-3f);
}

const float kS45 = std::sqrt(0.5f);
// Angles are in degrees. The identity reads as 0° about z, and so does a quaternion whose w
// exceeds 1; equal x and w of √0.5 give 90° about x; w = 0 gives 180°.
INSTANTIATE_TEST_SUITE_P(Math3D, QuatToAxisAngle,
                         testing::Values(AxisAngleCase{{0, 0, 0, 1}, {0, 0, 1, 0}},
                                         AxisAngleCase{{0.3f, 0.2f, 0.1f, 1.5f}, {0, 0, 1, 0}},
                                         AxisAngleCase{{kS45, 0, 0, kS45}, {1, 0, 0, 90}},
                                         AxisAngleCase{{0, -1, 0, 0}, {0, -1, 0, 180}}));

TEST(Math3D, AxisAngleRoundTrip) {
    Quaternion q;
    quatFromAxisAngle(AxisAngle{0, 1, 0, 70}, q);
    AxisAngle aa;
    quatToAxisAngle(q, aa);
    EXPECT_NEAR(aa.y, 1, kTol);
    EXPECT_NEAR(aa.angle, 70, 1e-3f);
}

TEST(Math3D, AxisAngleMatrixTurnsTheOtherWay) {
    Matrix3 m;
    // A quarter turn about +z sends +x to -y, the opposite sense from quatFromAxisAngle, while the
    // determinant of 1 shows it is still a rotation.
    mat3FromAxisAngle(3.14159265f / 2, 0, 0, 1, m);
    Vector3 out;
    mat3MulVector(m, vec3UnitX, out);
    expectVec(out, 0, -1, 0);
    EXPECT_NEAR(mat3Determinant(m), 1, kTol);
}

TEST(Math3D, QuaternionRotationFormsAgree) {
    Quaternion q;
    quatFromAxisAngle(1, 2, -1, 50, q);
    // The axis (1, 2, -1) is not unit length, so q is normalised before the three rotation forms
    // are compared.
    quatNormalize(q, q);
    Matrix3 m;
    mat3FromQuat(q, m);
    const Vector3 v = {0.3f, -1.2f, 2.0f};
    Vector3 byMatrix, byQuat;
    mat3MulVector(m, v, byMatrix);
    quatRotateVector(v, q, byQuat);
    expectVec(byQuat, byMatrix.x, byMatrix.y, byMatrix.z);

    // q v q* equals the rotation too.
    Quaternion pv = {v.x, v.y, v.z, 0}, conj, tmp;
    quatConjugate(q, conj);
    quatMul(q, pv, tmp);
    // tmp is both input and output here, which relies on the aliasing checked in
    // QuatMulEqualsHamiltonProductAndMayAliasInputs.
    quatMul(tmp, conj, tmp);
    expectVec(byQuat, tmp.x, tmp.y, tmp.z);

    Vector3 axes[3];
    quatAxisX(q, axes[0]);
    quatAxisY(q, axes[1]);
    quatAxisZ(q, axes[2]);
    for (int c = 0; c < 3; ++c)
        expectVec(axes[c], m.m[3 * c], m.m[3 * c + 1], m.m[3 * c + 2]);
    EXPECT_NEAR(mat3Determinant(m), 1, kTol);
}

TEST(Math3D, ArcTurnsOneDirectionOntoAnother) {
    Quaternion q;
    // With the last argument 1, x is turned fully onto y.
    quatFromArc(vec3UnitX, vec3UnitY, 1, q);
    Vector3 out;
    quatRotateVector(vec3UnitX, q, out);
    expectVec(out, 0, 1, 0);
    quatFromArc(vec3UnitX, vec3UnitX, 0.5f, q); // no axis: identity
    expectQuatEq(q, {0, 0, 0, 1});
}

TEST(Math3D, RotationVectorRoundTrip) {
    const Vector3 v = {0.2f, -0.4f, 0.1f};
    Quaternion q;
    quatFromRotationVector(v, q);
    Vector3 back;
    quatToRotationVector(q, back);
    expectVec(back, v.x, v.y, v.z);
    quatToRotationVector({0, 0, 0, 1}, back);
    expectVec(back, 0, 0, 0, 0);
    // The zero rotation vector gives exactly the identity, and the identity gives back exactly the
    // zero vector.
    quatFromRotationVector(vec3Zero, q);
    expectQuatEq(q, {0, 0, 0, 1}, 0);
}

TEST(Math3D, IntegrateStaysUnitLength) {
    Quaternion q = {0, 0, 0, 1};
    for (int i = 0; i < 100; ++i)
        quatIntegrate(q, {0, 0, 1}, 0.01f, q);
    EXPECT_NEAR(quatLength(q), 1, kTol);
    AxisAngle aa;
    quatToAxisAngle(q, aa);
    EXPECT_NEAR(aa.z, 1, kTol);
}

TEST(Math3D, Matrix3Products) {
    Matrix3 a, b, ab;
    // The arguments are given row by row and stored by column, so m[1] holds 4. det = 1·(50 - 48)
    // - 2·(40 - 42) + 3·(32 - 35) = -3.
    mat3Set(a, 1, 2, 3, 4, 5, 6, 7, 8, 10);
    EXPECT_EQ(a.m[1], 4.0f); // row 1, column 0
    EXPECT_NEAR(mat3Determinant(a), -3, kTol);
    mat3Transpose(a, b);
    mat3Mul(a, b, ab);
    mat3Mul(a, b, a); // output aliases the first input
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a.m[i], ab.m[i]);
    // ab = a·aᵀ, and m[3] (row 0, column 1) is row 0 of a dotted with row 1: 4 + 10 + 18 = 32.
    EXPECT_EQ(ab.m[3], 1 * 4 + 2 * 5 + 3 * 6.0f);

    Matrix3 t;
    mat3Set(t, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    mat3Transpose(t, t);
    EXPECT_EQ(t.m[1], 2.0f);
    Vector3 v = {1, -1, 2}, viaT, direct;
    mat3TransposeMulVector(t, v, viaT);
    Matrix3 tt;
    mat3Transpose(t, tt);
    mat3MulVector(tt, v, direct);
    // Multiplying by the transpose directly must give exactly what an explicit transpose followed
    // by a multiply gives.
    expectVec(viaT, direct.x, direct.y, direct.z, 0);

    Matrix3 skew;
    // The skew matrix of w times v equals the cross product w × v, with no rounding difference
    // allowed.
    mat3Skew({1, 2, 3}, skew);
    Vector3 byMatrix, byCross;
    mat3MulVector(skew, v, byMatrix);
    vec3Cross({1, 2, 3}, v, byCross);
    expectVec(byMatrix, byCross.x, byCross.y, byCross.z, 0);
}

TEST(Math3D, Mat4MulIntoItsOwnInput) {
    Matrix4 a = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    Matrix4 b = {{2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 2, 0, 4, 5, 6, 1}};
    Matrix4 want;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * k + r] * b.m[4 * c + k];
            want.m[4 * c + r] = s;
        }
    Matrix4 inA = a, inB = b;
    mat4Mul(inA, b, inA);
    mat4Mul(a, inB, inB);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(inA.m[i], want.m[i]) << i;
        EXPECT_EQ(inB.m[i], want.m[i]) << i;
    }
    Vector3 p;
    mat4TransformPoint(b, {1, 1, 1}, p);
    // The point takes the sum of the first three columns plus the translation column, e.g. x = 2 +
    // 0 + 1 + 4 = 7; the bottom row (0 + 3 + 0 + 1) is not divided out.
    expectVec(p, 2 + 0 + 1 + 4, 0 + 1 + 0 + 5, 1 + 0 + 2 + 6, 0);
}

TEST(Math3D, VectorIdentities) {
    const Vector3 a = {1, 2, 3}, b = {-2, 0.5f, 4}, c = {0.3f, -1, 2};
    Vector3 axb;
    vec3Cross(a, b, axb);
    EXPECT_NEAR(vec3Dot(axb, a), 0, kTol);
    EXPECT_NEAR(vec3Triple(a, b, c), vec3Dot(axb, c), kTol);
    // a - b = (3, 1.5, -1), so the squared distance is 9 + 2.25 + 1.
    EXPECT_NEAR(vec3Distance(a, b), std::sqrt(9 + 2.25f + 1), kTol);
    Vector3 l;
    vec3Lerp(a, b, 0.5f, l);
    expectVec(l, -0.5f, 1.25f, 3.5f);

    // Counter-clockwise seen from +z faces +z when called as (p2, p1, p0).
    const Vector3 p0 = {0, 0, 0}, p1 = {1, 0, 0}, p2 = {0, 1, 0};
    Vector3 n;
    vec3TriangleNormal(p2, p1, p0, n);
    expectVec(n, 0, 0, 1);
}

TEST(Math3D, PlanesAndLines) {
    Plane p;
    planeFromPointNormal({0, 0, 2}, {0, 0, 1}, p);
    // The plane z = 2 with normal +z has d = -2, so a signed distance is n·p + d; for (5, 5, 5)
    // that is 5 - 2 = 3.
    EXPECT_EQ(p.d, -2.0f);
    EXPECT_EQ(planeDistance(p, {5, 5, 5}), 3.0f);
    Line line = {{0, 0, 0}, {0, 0, 4}};
    // The line from the origin to (0, 0, 4) meets z = 2 halfway along, at parameter 0.5.
    EXPECT_EQ(planeLineParameter(p, line), 0.5f);
    Vector3 hit;
    planeLineIntersection(p, line, hit);
    expectVec(hit, 0, 0, 2, 0);
    planeProjectPoint(p, {1, 2, 7}, hit);
    expectVec(hit, 1, 2, 2, 0);
    planeNearestOrigin(p, hit);
    expectVec(hit, 0, 0, 2, 0);
    planeTranslate(p, {0, 0, 1}, p);
    // Moving the plane by +1 in z shifts d from -2 to -3.
    EXPECT_EQ(p.d, -3.0f);
    double wide[4];
    planeWiden(p, wide);
    EXPECT_EQ(wide[3], -3.0);
}

TEST(Math3D, BoxPlanesPutTheCentreHalfInside) {
    const BoundingBox box = {{0, 0, 0}, {1, 1, 1}};
    Plane planes[6];
    boxPlanes(box, planes);
    // Every face is 0.5 from the unit cube's centre, with a negative sign, so the normals point
    // outwards.
    for (const Plane& p : planes)
        EXPECT_EQ(planeDistance(p, {0.5f, 0.5f, 0.5f}), -0.5f);
    // planes[3] is the x = 1 face: the point (2, 0, 0) lies 1 outside it.
    EXPECT_EQ(planeDistance(planes[3], {2, 0, 0}), 1.0f);
}

TEST(Math3D, BoxExtentsAndTests) {
    // The box starts as the single point (1, 1, 1) and grows to min (-1, 0, -3), max (1, 2, 1).
    BoundingBox box = {{1, 1, 1}, {1, 1, 1}};
    boxExtendPoint(box, {-1, 2, 1});
    boxExtendBox(box, {{0, 0, -3}, {0, 0, 0}});
    expectVec(box.min, -1, 0, -3, 0);
    expectVec(box.max, 1, 2, 1, 0);
    EXPECT_TRUE(boxContainsPoint(box, {1, 2, 1}));
    // Points on the max faces count as inside; a point just past y = 2 does not.
    EXPECT_FALSE(boxContainsPoint(box, {1, 2.1f, 1}));
    EXPECT_TRUE(boxContainsBox(box, box));
    // Boxes that share only the face x = 1 do not overlap; any overlap in depth, here 0.1, does.
    EXPECT_FALSE(boxOverlaps(box, {{1, 0, 0}, {2, 1, 1}})); // touching faces only
    EXPECT_TRUE(boxOverlaps(box, {{0.9f, 0, 0}, {2, 1, 1}}));
    Vector3 centre;
    boxCenter(box, centre);
    expectVec(centre, 0, 1, -1, 0);
    EXPECT_NEAR(boxDiagonal(box), std::sqrt(4 + 4 + 16.0f), kTol);
    Vector3 corners[8];
    boxCorners(box, corners);
    // In these two cases corner index bits 4, 2 and 1 pick the max x, y and z: index 1 is (min x,
    // min y, max z) and index 6 is (max x, max y, min z).
    expectVec(corners[1], -1, 0, 1, 0);
    expectVec(corners[6], 1, 2, -3, 0);
}

} // namespace
