// The camera's projection, view volume, pick ray and tracking, in a 640 x 480 view.
#include "AppFixture.h"

#include "foundation/MouseHandler.h"

#include <cmath>

// Each test starts from a 640 x 480 view, sized after the fixture's setup.
class CameraTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        resize(640, 480);
    }
    void resize(int w, int h) {
        Event e{EV_SIZE};
        e.width = w;
        e.height = h;
        nullPlatformSendEvent(e);
    }
    void bounds(float expected[4]) {
        float b[4];
        gCamera->projectionBounds(b[0], b[1], b[2], b[3]);
        // Each value is compared within a few float ulps, and the index is printed with any
        // failure.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(b[i], expected[i]) << i;
    }
};

TEST_F(CameraTest, DefaultsGiveANinetyDegreeView) {
    // A width half of 1 gives the ninety degrees; the height half is 1 times 480/640.
    float want[4] = {-1, 1, -0.75f, 0.75f};
    bounds(want);
    EXPECT_EQ(gCamera->zNear, 1.0f);
    EXPECT_EQ(gCamera->zFar, 10000.0f);
}

TEST_F(CameraTest, AdjustRatioPicksWhichHalfFollowsTheView) {
    run("CamAdjustRatio 2");
    // With ratio 2 the height half stays 1 and the width half follows the view: 640/480 gives 4/3.
    float wide[4] = {-4.0f / 3, 4.0f / 3, -1, 1};
    bounds(wide);
    EXPECT_EQ(gCamera->halfWidth, 1.0f);
    run("CamAdjustRatio 0");
    resize(300, 600);
    // With ratio 0 neither half follows the 300 x 600 view, so both stay 1.
    float fixed[4] = {-1, 1, -1, 1};
    bounds(fixed);
    gCamera->flipX = true;
    // flipX swaps the left and right bounds.
    float flipped[4] = {1, -1, -1, 1};
    bounds(flipped);
}

TEST_F(CameraTest, ViewVolumeAndPickRay) {
    run("CamZFar 2");
    gMouse->fx = 0.5f;
    gMouse->fy = 0.5f;
    run("CamAdjustRatio 0");
    gCamera->updateFrustum();
    // The mouse in the middle: the ray is zNear times the forward direction.
    EXPECT_NEAR(gCamera->pickDir.x, 1.0f, 1e-6);
    EXPECT_NEAR(gCamera->pickDir.y, 0.0f, 1e-6);
    EXPECT_NEAR(gCamera->planes[2].a, -0.7071068f, 1e-6);
    EXPECT_NEAR(gCamera->planes[2].b, -0.7071068f, 1e-6);
    EXPECT_NEAR(gCamera->planes[2].c, 0.0f, 1e-6);
    // With zNear 1 and zFar 2, x 1.5 lies inside every plane and x 2.5 lies beyond planes[1].
    const Vector3 inside{1.5f, 0, 0}, outside{2.5f, 0, 0};
    for (const Plane& p : gCamera->planes)
        EXPECT_LE(planeDistance(p, inside), 0.0f);
    EXPECT_GT(planeDistance(gCamera->planes[1], outside), 0.0f);
    // Bottom-left of the window: corner 3.
    gMouse->fx = 0;
    gMouse->fy = 0;
    gCamera->updateFrustum();
    EXPECT_NEAR(gCamera->pickPoint.y, gCamera->corners[3].y, 1e-6);
    EXPECT_NEAR(gCamera->pickPoint.z, gCamera->corners[3].z, 1e-6);
}

TEST_F(CameraTest, TurnedCameraLooksAlongWorldY) {
    run("CamAngle 0 0 0.7071068 0.7071068");
    gCamera->updateFrustum();
    // The quaternion is a 90 degree turn about z, so forward goes from world x to world y.
    EXPECT_NEAR(gCamera->axes.m[0], 0.0f, 1e-6); // forward
    EXPECT_NEAR(gCamera->axes.m[1], 1.0f, 1e-6);
}

TEST_F(CameraTest, TrackingHalvesTheDistanceEachStep) {
    Vector3 target{10, 0, 0};
    gCamera->trackPos = &target;
    gCamera->trackMethod = 2;
    gCamera->offsetPos = {0, 0, 0};
    gCamera->track();
    // Method 2 moves halfway each step (0 to 5 to 7.5), and method 1 jumps onto the target.
    EXPECT_FLOAT_EQ(gCamera->position.x, 5.0f);
    gCamera->track();
    EXPECT_FLOAT_EQ(gCamera->position.x, 7.5f);
    gCamera->trackMethod = 1;
    gCamera->track();
    EXPECT_FLOAT_EQ(gCamera->position.x, 10.0f);
    // target is a local, so the pointer is cleared before it goes out of scope.
    gCamera->trackPos = nullptr;
}
