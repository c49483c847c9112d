// The mesh store: allocation and handles, placing vertices, stitching rings, full
// stores, normals and the size report.
#include "Capture.h"

#include "modeller/MeshPick.h"
#include "modeller/TransformStack.h"
#include "modeller/mesh.h"
#include "modeller/RunLimits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cmath>
#include <vector>

namespace {

class MeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        meshClear();
        t3dReset();
    }
    void TearDown() override { meshClear(); }

    static std::vector<std::vector<int32_t>> triangles() {
        std::vector<std::vector<int32_t>> out;
        for (int32_t i = 0; i < gMesh.triangleCount; ++i) {
            const MeshTriangle& t = gMesh.triangles[i];
            out.push_back({t.corner[0], t.corner[1], t.corner[2]});
        }
        return out;
    }

    ConsoleCapture console;
};

struct AllocCase {
    const char* name;
    std::vector<int32_t> requests; // allocations made before the one checked
    int32_t request;
    VertexRange handle;
    int32_t countAfter;
    const char* message;
};

class MeshAllocTest : public MeshTest, public ::testing::WithParamInterface<AllocCase> {};

TEST_P(MeshAllocTest, HandleCountAndMessage) {
    const AllocCase& c = GetParam();
    for (int32_t n : c.requests)
        meshAllocRange(n);
    console.take();
    EXPECT_EQ(meshAllocRange(c.request), c.handle);
    EXPECT_EQ(gMesh.vertexCount, c.countAfter);
    EXPECT_EQ(console.take(), c.message);
}

const AllocCase kAllocCases[] = {
    {"FirstRange", {}, 3, 3 << 16, 3, ""},
    {"SecondRangeFollowsTheFirst", {3}, 3, (3 << 16) + 3, 6, ""},
    {"WholeStoreHasCountZeroInItsHandle", {}, 65536, 0, 65536, ""},
    {"ExactlyTheRestFits", {65000}, 536, (536 << 16) | 65000, 65536, ""},
    // A refused allocation's handle points at the store's last slot, never at slot 0.
    {"FullStoreRefuses", {65536}, 1, 1 << 16 | 0xFFFF, 65536, "no more room left!\n"},
    {"TooLargeRefused",
     {10},
     65530,
     static_cast<VertexRange>(65530u << 16 | 0xFFFF),
     10,
     "no more room left!\n"},
    {"NegativeLowersTheCount", {10}, -4, static_cast<VertexRange>(0xFFFCu << 16 | 10), 6, ""},
    {"CountCannotWrapBelowIntMin",
     {INT_MIN},
     -1,
     static_cast<VertexRange>(0xFFFFu << 16 | 0xFFFF),
     INT_MIN,
     "no more room left!\n"},
};

INSTANTIATE_TEST_SUITE_P(Mesh, MeshAllocTest, ::testing::ValuesIn(kAllocCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshTest, VerticesOnlyLandInAllocatedSlots) {
    const VertexRange r = meshAllocRange(3);  // slots 0..2
    const VertexRange r2 = meshAllocRange(4); // slots 3..6
    t3dScale(2);
    meshSetRangeVertex(r, 5, 1, 1, 1, 0.25f, 0.5f); // beyond the range, inside the store
    meshSetRangeVertex(r, 7, 9, 9, 9, 0, 0);        // beyond every allocated slot
    meshSetVertex(-1, 9, 9, 9, 0, 0);
    // Offsets a script makes up: the slot number wraps like the 32-bit sum it is.
    meshSetRangeVertex(r2, INT_MAX, 9, 9, 9, 0, 0);
    meshSetRangeVertex(r2, INT_MIN, 9, 9, 9, 0, 0);
    const MeshVertex& v = gMesh.vertices[5];
    EXPECT_EQ(v.position.x, 2);
    EXPECT_EQ(v.position.y, 2);
    EXPECT_EQ(v.position.z, 2);
    EXPECT_EQ(v.u, 0.25f);
    EXPECT_EQ(v.v, 0.5f);
    EXPECT_EQ(gMesh.vertices[7].position.x, 0);
    EXPECT_EQ(console.take(), "");
}

// The handle of an allocation that did not fit places no vertex and binds no triangle, so
// the ranges before it keep what was placed in them; the store says once per kind what the
// run lost, at the line of the first.
TEST_F(MeshTest, RefusedRangeTouchesNothing) {
    const VertexRange first = meshAllocRange(65535);
    meshSetRangeVertex(first, 0, 1, 2, 3, 0, 0);
    const VertexRange lost = meshAllocRange(2);
    const VertexRange alsoLost = meshAllocRange(5);
    for (int i = 0; i < 2; ++i)
        meshSetRangeVertex(lost, i, 9, 9, 9, 0, 0);
    meshBindRanges(lost, first);
    meshBindRanges(first, alsoLost);
    const VertexRange last = meshAllocRange(1); // still fits
    meshSetRangeVertex(last, 0, 4, 5, 6, 0, 0);
    EXPECT_EQ(gMesh.vertices[0].position.x, 1);
    EXPECT_EQ(gMesh.vertices[65535].position.x, 4);
    EXPECT_EQ(gMesh.triangleCount, 0);
    EXPECT_EQ(runLimitTally(LIMIT_VERTEX_STORE).count, 7);
    EXPECT_EQ(runLimitText(LIMIT_VERTEX_STORE, runLimitTally(LIMIT_VERTEX_STORE)),
              "the vertex store is full (65,536): 7 vertices were not placed");
    meshClear();
    EXPECT_EQ(runLimitTally(LIMIT_VERTEX_STORE).count, 0);
}

TEST_F(MeshTest, PlacingClearsTheOldNormalAndNeedsAValidStack) {
    meshAllocVertices(1);
    gMesh.vertices[0].normal = Vector3{1, 0, 0};
    meshSetVertex(0, 1, 2, 3, 0, 0);
    EXPECT_EQ(gMesh.vertices[0].normal.x, 0);
    t3dPop(); // depth -1
    console.take();
    meshSetVertex(0, 7, 7, 7, 0, 0);
    EXPECT_EQ(gMesh.vertices[0].position.x, 1);
    EXPECT_EQ(console.take(), "T3D Stack Underflow!!!\n");
}

TEST_F(MeshTest, BindFourToFourMakesAClosedBand) {
    const VertexRange a = meshAllocRange(4), b = meshAllocRange(4);
    meshBindRanges(a, b);
    const std::vector<std::vector<int32_t>> expected = {{0, 1, 4}, {1, 2, 5}, {2, 3, 6}, {3, 0, 7},
                                                        {1, 5, 4}, {2, 6, 5}, {3, 7, 6}, {0, 4, 7}};
    EXPECT_EQ(triangles(), expected);
}

TEST_F(MeshTest, BindFourToTwoFansOntoTheLastVertex) {
    const VertexRange a = meshAllocRange(4), b = meshAllocRange(2);
    meshBindRanges(a, b);
    const std::vector<std::vector<int32_t>> expected = {{0, 1, 4}, {1, 2, 5}, {2, 3, 5},
                                                        {3, 0, 5}, {1, 5, 4}, {2, 4, 5}};
    EXPECT_EQ(triangles(), expected);
}

TEST_F(MeshTest, BindTwoToFourFansOntoTheFirstVertex) {
    const VertexRange a = meshAllocRange(2), b = meshAllocRange(4);
    meshBindRanges(a, b);
    const std::vector<std::vector<int32_t>> expected = {{0, 1, 2}, {1, 0, 3}, {1, 3, 2},
                                                        {0, 4, 3}, {0, 5, 4}, {0, 2, 5}};
    EXPECT_EQ(triangles(), expected);
}

TEST_F(MeshTest, FullTriangleStoreDropsEveryExtraTriangleWithAMessage) {
    for (int i = 0; i < MESH_MAX_TRIANGLES; ++i)
        meshAddTriangle(0, 0, 0);
    EXPECT_EQ(console.take(), "");
    meshAddTriangle(1, 2, 3);
    EXPECT_EQ(gMesh.triangleCount, MESH_MAX_TRIANGLES);
    EXPECT_EQ(console.take(), "tri buffer full\n");
    meshBindRanges(4 << 16, 4 << 16); // eight more triangles, eight messages
    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += "tri buffer full\n";
    EXPECT_EQ(console.take(), eight);
}

TEST_F(MeshTest, NormalsAverageTheUnitFaceNormalsOfCounterClockwiseFaces) {
    // A roof: two faces meeting at the ridge 1-2, one facing +z and one facing +x.
    meshAllocVertices(4);
    meshSetVertex(0, 0, 0, 0, 0, 0);
    meshSetVertex(1, 1, 0, 0, 0, 0);
    meshSetVertex(2, 1, 1, 0, 0, 0);
    meshSetVertex(3, 1, 0, -1, 0, 0);
    meshAddTriangle(0, 1, 2); // counter-clockwise seen from +z
    meshAddTriangle(1, 3, 2); // counter-clockwise seen from +x
    meshComputeNormals();
    const float h = 1 / std::sqrt(2.0f);
    EXPECT_FLOAT_EQ(gMesh.vertices[0].normal.z, 1);
    EXPECT_FLOAT_EQ(gMesh.vertices[3].normal.x, 1);
    EXPECT_FLOAT_EQ(gMesh.vertices[1].normal.x, h);
    EXPECT_FLOAT_EQ(gMesh.vertices[1].normal.z, h);
    EXPECT_FLOAT_EQ(gMesh.vertices[2].normal.y, 0);
}

TEST_F(MeshTest, TrianglesOutsideTheStoreAreKeptButLeftOutOfTheNormals) {
    const VertexRange ring = meshAllocRange(3);
    meshSetVertex(0, 0, 0, 0, 0, 0);
    meshSetVertex(1, 1, 0, 0, 0, 0);
    meshSetVertex(2, 0, 1, 0, 0, 0);
    meshAddTriangle(0, 1, 2);
    meshAddTriangle(0, 1, 3);                 // one past the allocated slots
    meshAddTriangle(0, 1, MESH_MAX_VERTICES); // past the store
    meshBindRanges(ring, 0);                  // an empty ring B: corner -1
    meshBindRanges((3 << 16) | 0xFFFF, ring); // first slot 65535, running past the store
    meshFinish();
    EXPECT_EQ(gMesh.triangleCount, 3 + 3 + 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(gMesh.vertices[i].normal.z, 1) << i;
    EXPECT_FALSE(meshTriangleInStore(gMesh.triangles[1]));
    EXPECT_TRUE(meshTriangleInStore(gMesh.triangles[0]));
}

TEST_F(MeshTest, FinishReportsSizeAndExtent) {
    meshFinish();
    EXPECT_EQ(console.take(), "created 0 vtxs, 0 tris\n"
                              "min range: 0.000000 0.000000 0.000000\n"
                              "max range: 0.000000 0.000000 0.000000\n");
    meshAllocVertices(3); // slot 2 stays at the origin and still counts
    meshSetVertex(0, 1, -2, 3, 0, 0);
    meshSetVertex(1, -4, 5, 0.5f, 0, 0);
    meshAddTriangle(0, 1, 2);
    meshFinish();
    EXPECT_EQ(console.take(), "created 3 vtxs, 1 tris\n"
                              "min range: -4.000000 -2.000000 0.000000\n"
                              "max range: 1.000000 5.000000 3.000000\n");
}

TEST_F(MeshTest, ClearEmptiesEverything) {
    meshAllocVertices(2);
    meshSetVertex(1, 1, 1, 1, 1, 1);
    meshAddTriangle(0, 1, 1);
    gMesh.textureName[0] = 'x';
    meshClear();
    EXPECT_EQ(gMesh.vertexCount, 0);
    EXPECT_EQ(gMesh.triangleCount, 0);
    EXPECT_EQ(gMesh.vertices[1].position.x, 0);
    EXPECT_EQ(gMesh.triangles[0].corner[1], 0);
    EXPECT_EQ(gMesh.textureName[0], 0);
}

// Clearing touches only what runs used, yet every slot must read zero afterwards: also
// slots that a negative allocation left above the count, and a whole full store.
TEST_F(MeshTest, ClearZeroesEverySlotEverUsed) {
    meshAllocVertices(MESH_MAX_VERTICES);
    for (int32_t i = 0; i < MESH_MAX_VERTICES; i += 997)
        meshSetVertex(i, 1, 2, 3, 4, 5);
    meshSetVertex(MESH_MAX_VERTICES - 1, 1, 2, 3, 4, 5);
    for (int32_t t = 0; t < MESH_MAX_TRIANGLES; ++t)
        meshAddTriangle(t, 1, 2);
    meshAllocVertices(-MESH_MAX_VERTICES + 10); // the count drops to 10; the slots keep data
    meshClear();
    meshClear(); // a second clear after nothing was used
    const auto zero = [](const void* p, size_t n) {
        const unsigned char* bytes = static_cast<const unsigned char*>(p);
        return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0; });
    };
    EXPECT_TRUE(zero(gMesh.vertices, sizeof gMesh.vertices));
    EXPECT_TRUE(zero(gMesh.triangles, sizeof gMesh.triangles));
    EXPECT_EQ(gMesh.vertexCount, 0);
    EXPECT_EQ(gMesh.triangleCount, 0);
}

TEST_F(MeshTest, TextureNameKeepsAtMost255Characters) {
    const std::string name(300, 'a');
    EXPECT_FALSE(meshSetTexture((name + ".bmp").c_str()));
    EXPECT_EQ(std::string(gMesh.textureName), name.substr(0, 255));
}

} // namespace

namespace {

// Two unit triangles facing +Z at z = 1 and z = 2 (counter-clockwise seen from above), a
// third at z = 3 that points outside the store, and a ray coming down from z = 10.
TEST_F(MeshTest, PickFindsTheNearestTriangleOnTheVisibleSides) {
    meshAllocVertices(6);
    for (int z = 1; z <= 2; ++z) {
        const int32_t v = (z - 1) * 3;
        meshSetVertex(v, 0, 0, static_cast<float>(z), 0, 0);
        meshSetVertex(v + 1, 1, 0, static_cast<float>(z), 0, 0);
        meshSetVertex(v + 2, 0, 1, static_cast<float>(z), 0, 0);
    }
    meshAddTriangle(0, 1, 2); // z = 1, counter-clockwise from above
    meshAddTriangle(5, 4, 3); // z = 2, clockwise from above
    meshAddTriangle(3, 4, 99);
    const Vector3 down{0, 0, -1}, up{0, 0, 1};
    float t = 0;
    EXPECT_EQ(meshPick(gMesh, {0.25f, 0.25f, 10}, down, {}, &t), 1);
    EXPECT_FLOAT_EQ(t, 8.0f);
    EXPECT_EQ(meshPick(gMesh, {0.25f, 0.25f, 10}, down, {true, false}), 0);
    EXPECT_EQ(meshPick(gMesh, {0.25f, 0.25f, 10}, down, {false, true}), 1);
    // From below the sides swap; behind the origin nothing counts.
    EXPECT_EQ(meshPick(gMesh, {0.25f, 0.25f, -10}, up, {true, false}), 1);
    EXPECT_EQ(meshPick(gMesh, {0.25f, 0.25f, 1.5f}, up, {}), 1);
    EXPECT_EQ(meshPick(gMesh, {0.25f, 0.25f, 0.5f}, down, {}), -1);
    // Beside the triangles and on their far corner's side of the diagonal.
    EXPECT_EQ(meshPick(gMesh, {0.6f, 0.6f, 10}, down, {}), -1);
    EXPECT_EQ(meshPick(gMesh, {-0.01f, 0.5f, 10}, down, {}), -1);
}

} // namespace
