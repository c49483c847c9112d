// The mesh as the interchange formats get it, and the render's framing camera.
#include "modeller/formats/ExportMesh.h"
#include "modeller/TransformStack.h"
#include "modeller/formats/MeshFormats.h"
#include "modeller/mesh.h"
#ifdef FW_OFFSCREEN
#include "modeller/offscreen/Framing.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

class ExportMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        mathInitConstants();
        meshClear();
        t3dReset();
    }
    void TearDown() override { meshClear(); }
    // Vertex i at (x, y, z) with texture coordinate (i / 10, 1 - i / 10).
    static void vertex(int32_t i, float x, float y, float z) {
        meshSetVertex(i, x, y, z, float(i) / 10, 1.0f - float(i) / 10);
    }
};

// Only what every reader takes survives: no corner outside the store, no two equal
// corners, no corner that is not a finite number; and only the vertices those use, in
// store order.
TEST_F(ExportMeshTest, KeepsTheTrianglesReadersTake) {
    meshAllocVertices(8);
    vertex(0, 9, 9, 9); // used by nothing kept
    vertex(1, 0, 0, 0);
    vertex(2, 1, 0, 0);
    vertex(3, 0, 1, 0);
    vertex(4, 1, 1, 0);
    vertex(5, std::numeric_limits<float>::quiet_NaN(), 0, 0);
    vertex(6, 0, 0, 1);
    vertex(7, 0, 0, 0);
    meshAddTriangle(4, 3, 2);  // kept
    meshAddTriangle(1, 2, 2);  // two equal corners
    meshAddTriangle(1, 2, 8);  // a corner outside the store
    meshAddTriangle(-1, 1, 2); // and below it
    meshAddTriangle(1, 5, 2);  // a corner that is no number
    meshAddTriangle(1, 2, 3);  // kept
    meshAddTriangle(7, 6, 1);  // kept, though 7 and 1 lie at the same place
    meshComputeNormals();
    const ExportMesh mesh = exportMeshBuild(gMesh);
    ASSERT_EQ(mesh.vertices.size(), 6u); // slots 1, 2, 3, 4, 6, 7
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{3, 2, 1, 0, 1, 2, 5, 4, 0}));
    EXPECT_EQ(mesh.vertices[0].position.x, 0.0f);
    EXPECT_EQ(mesh.vertices[3].position.y, 1.0f); // slot 4
    EXPECT_FLOAT_EQ(mesh.vertices[3].u, 0.4f);
    EXPECT_FLOAT_EQ(mesh.vertices[3].v, 0.6f);
    for (const ExportVertex& v : mesh.vertices)
        EXPECT_NEAR(vec3Length(v.normal), 1.0f, 1e-5f);
}

// Two faces over the same corners, facing opposite ways, cancel their corners' normals
// out; the corners then take the first face's normal. A face without area gives +Z.
TEST_F(ExportMeshTest, EveryNormalIsOfUnitLength) {
    meshAllocVertices(6);
    vertex(0, 0, 0, 0);
    vertex(1, 1, 0, 0);
    vertex(2, 0, 1, 0);
    vertex(3, 0, 0, 5);
    vertex(4, 0, 0, 6);
    vertex(5, 0, 0, 7);
    meshAddTriangle(0, 1, 2);
    meshAddTriangle(0, 2, 1);
    meshAddTriangle(3, 4, 5); // on one line
    meshComputeNormals();
    const ExportMesh mesh = exportMeshBuild(gMesh);
    ASSERT_EQ(mesh.vertices.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.vertices[i].normal.x, 0.0f);
        EXPECT_EQ(mesh.vertices[i].normal.y, 0.0f);
        EXPECT_FLOAT_EQ(mesh.vertices[i].normal.z,
                        1.0f); // (0, 1, 2) runs counter-clockwise seen from +Z
    }
    for (int i = 3; i < 6; ++i)
        EXPECT_NEAR(vec3Length(mesh.vertices[i].normal), 1.0f, 1e-5f);
}

// Z-up to Y-up is a turn, not a mirror: the model's up becomes +Y, its front (facing -X,
// towards the window's starting camera) faces +Z, and faces keep their winding.
TEST_F(ExportMeshTest, TurnsYUp) {
    ExportMesh mesh;
    mesh.vertices = {
        {{0, 0, 1}, {0, 0, 1}, 0, 0}, {{-1, 0, 0}, {-1, 0, 0}, 0, 0}, {{0, 1, 0}, {0, 1, 0}, 0, 0}};
    exportMeshTurnYUp(&mesh);
    const Vector3 up = mesh.vertices[0].position, front = mesh.vertices[1].position,
                  left = mesh.vertices[2].position;
    EXPECT_EQ(up.y, 1.0f);
    EXPECT_EQ(front.z, 1.0f);
    EXPECT_EQ(left.x, -1.0f); // the model's left is the viewer's right, glTF's -X
    EXPECT_EQ(mesh.vertices[1].normal.z, 1.0f);
    // A turn keeps cross products: before it, front (-X) x left (+Y) is down (-Z).
    Vector3 c;
    vec3Cross(front, left, c);
    EXPECT_EQ(c.x, -up.x);
    EXPECT_EQ(c.y, -up.y);
    EXPECT_EQ(c.z, -up.z);
}

TEST(UriEscape, KeepsOnlyTheUnreservedBytes) {
    EXPECT_EQ(uriEscape("tree-1_a.b~c.png"), "tree-1_a.b~c.png");
    EXPECT_EQ(uriEscape("my tree#2%.png"), "my%20tree%232%25.png");
    EXPECT_EQ(uriEscape("\xc3\xa9t\xc3\xa9"), "%C3%A9t%C3%A9");
}

#ifdef FW_OFFSCREEN
// Where a point lands in the image, from -1 to 1 across and up.
Vector3 project(const RenderView& view, const Vector3& p) {
    float projection[16], modelview[16];
    renderMatrices(view, projection, modelview);
    const float in[4] = {p.x, p.y, p.z, 1};
    float eye[4], clip[4];
    for (int r = 0; r < 4; ++r) {
        eye[r] = 0;
        for (int c = 0; c < 4; ++c)
            eye[r] += modelview[c * 4 + r] * in[c];
    }
    for (int r = 0; r < 4; ++r) {
        clip[r] = 0;
        for (int c = 0; c < 4; ++c)
            clip[r] += projection[c * 4 + r] * eye[c];
    }
    return {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
}

// Whatever the points, all of them are in view, centred, and they fill nine tenths of the
// width or the height; the eye looks from the front (-X), above and to the right (-Y).
TEST(Framing, FillsTheViewWithThePoints) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-50, 50);
    const int sizes[][2] = {{800, 600}, {300, 900}, {1000, 100}};
    for (int trial = 0; trial < 30; ++trial) {
        const Vector3 at = {spread(random), spread(random), spread(random)};
        const Vector3 scale = {std::fabs(spread(random)) / 50 + 0.01f,
                               std::fabs(spread(random)) / 50 + 0.01f,
                               std::fabs(spread(random)) / 50 + 0.01f};
        std::vector<Vector3> points;
        for (int i = 0; i < 1 + trial * 5; ++i)
            points.push_back({at.x + spread(random) * scale.x, at.y + spread(random) * scale.y,
                              at.z + spread(random) * scale.z});
        const int* size = sizes[trial % 3];
        const RenderView view = renderFrame(points, size[0], size[1]);
        float minX = 2, maxX = -2, minY = 2, maxY = -2;
        for (const Vector3& p : points) {
            const Vector3 s = project(view, p);
            ASSERT_LT(std::fabs(s.z), 1.0f) << "between the near and far planes";
            minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
        }
        EXPECT_GE(minX, -0.901f) << trial;
        EXPECT_LE(maxX, 0.901f) << trial;
        EXPECT_GE(minY, -0.901f) << trial;
        EXPECT_LE(maxY, 0.901f) << trial;
        if (points.size() > 1) {
            EXPECT_NEAR(std::max(maxX - minX, maxY - minY), 1.8f, 2e-3f) << trial;
            EXPECT_NEAR(minX + maxX, 0.0f, 2e-3f) << trial;
            EXPECT_NEAR(minY + maxY, 0.0f, 2e-3f) << trial;
        }
        EXPECT_GT(view.forward.x, 0.5f);
        EXPECT_GT(view.forward.y, 0.0f); // looking to the left: the eye stands to the right
        EXPECT_LT(view.forward.z, 0.0f); // looking down
    }
}

TEST(Framing, AnEmptyMeshLooksAtTheOrigin) {
    const RenderView view = renderFrame({}, 800, 600);
    const Vector3 s = project(view, {0, 0, 0});
    EXPECT_NEAR(s.x, 0, 1e-5);
    EXPECT_NEAR(s.y, 0, 1e-5);
    EXPECT_LT(std::fabs(s.z), 1.0f);
}
#endif

} // namespace
