// Looking at the model with the mouse: the arithmetic of orbit, pan, zoom and framing, and
// the whole program on the null platform driven by mouse events, Home and the View menu.
#include "AppFixture.h"

#include "app/ViewNavigation.h"
#include "foundation/MouseHandler.h"
#include "foundation/Timer.h"
#include "modeller/ScriptText.h"

#include <cmath>

namespace {

Vector3 rotated(const Quaternion& q, const Vector3& v) {
    Vector3 out;
    quatRotateVector(v, q, out);
    return out;
}

// Where point p shows in a view width pixels wide: pixels right of and above the centre.
void project(const CameraPose& pose, const Vector3& p, int width, float halfWidth, float* x,
             float* y) {
    Vector3 d;
    vec3Sub(p, pose.position, d);
    const float ahead = vec3Dot(d, rotated(pose.orientation, {1, 0, 0}));
    const float perPixel = 2.0f * halfWidth * ahead / static_cast<float>(width);
    *x = -vec3Dot(d, rotated(pose.orientation, {0, 1, 0})) / perPixel;
    *y = vec3Dot(d, rotated(pose.orientation, {0, 0, 1})) / perPixel;
}

constexpr CameraPose kStart{{0, 0, 0}, {0, 0, 0, 1}};

TEST(Navigation, OrbitTurnsByTheDragAboutThePivotWithoutRolling) {
    const Vector3 pivot{100, 0, 0};
    // 100 pixels to the right at 0.4 degrees a pixel: 40 degrees about world +Z, the camera
    // going to its left so the model turns with the cursor.
    const CameraPose turned = orbitPose(kStart, pivot, 100, 0);
    EXPECT_NEAR(vec3Distance(turned.position, pivot), 100.0f, 1e-3f);
    const float angle = std::atan2(turned.position.y, turned.position.x - pivot.x);
    EXPECT_NEAR(angle * 180.0f / 3.14159265f, 180.0f - 40.0f, 1e-2f); // gone to +Y, its left
    Vector3 forward = rotated(turned.orientation, {1, 0, 0});
    Vector3 toPivot;
    vec3Sub(pivot, turned.position, toPivot);
    vec3Normalize(toPivot, toPivot);
    EXPECT_NEAR(vec3Dot(forward, toPivot), 1.0f, 1e-5f); // still looking at the pivot
    // Dragging up takes the camera down; the left axis stays level: no roll.
    const CameraPose pitched = orbitPose(turned, pivot, 0, 50);
    EXPECT_LT(pitched.position.z, -10.0f);
    EXPECT_NEAR(rotated(pitched.orientation, {0, 1, 0}).z, 0.0f, 1e-5f);
    // However far the drag, the pitch stops short of the pole.
    const CameraPose top = orbitPose(kStart, pivot, 0, -5000);
    forward = rotated(top.orientation, {1, 0, 0});
    EXPECT_NEAR(std::asin(-forward.z) * 180.0f / 3.14159265f, 90.0f - kOrbitPoleMargin, 1e-2f);
    EXPECT_GT(top.position.z, 0.0f);
}

TEST(Navigation, PanAndZoomKeepThePointUnderTheCursor) {
    const CameraPose pose = orbitPose(kStart, {50, 0, 0}, 37, 21);
    const Vector3 point = {60, -7, 12};
    float x0, y0;
    project(pose, point, 640, 1.0f, &x0, &y0);
    Vector3 d;
    vec3Sub(point, pose.position, d);
    const float depth = vec3Dot(d, rotated(pose.orientation, {1, 0, 0}));
    const CameraPose panned = panPose(pose, depth, 25, -40, 640, 1.0f);
    float x1, y1;
    project(panned, point, 640, 1.0f, &x1, &y1);
    EXPECT_NEAR(x1 - x0, 25.0f, 1e-2f);
    EXPECT_NEAR(y1 - y0, -40.0f, 1e-2f);
    // Zooming towards the point leaves it where it was on screen; a notch in and a notch
    // out come back to the start.
    const CameraPose zoomed = zoomPose(pose, point, 1);
    float x2, y2;
    project(zoomed, point, 640, 1.0f, &x2, &y2);
    EXPECT_NEAR(x2, x0, 1e-2f);
    EXPECT_NEAR(y2, y0, 1e-2f);
    EXPECT_NEAR(vec3Distance(zoomed.position, point), 0.9f * vec3Distance(pose.position, point),
                1e-3f);
    const CameraPose back = zoomPose(zoomed, point, -1);
    EXPECT_NEAR(vec3Distance(back.position, pose.position), 0.0f, 1e-3f);
}

TEST(Navigation, FrameFillsNineTenthsFromTheSameDirection) {
    const std::vector<Vector3> box = {{500, 200, -40}, {520, 260, 40}};
    const CameraPose framed = framePose(kStart, box, 1.0f, 0.75f);
    EXPECT_EQ(framed.orientation.w, 1.0f);
    float widest = 0, tallest = 0;
    for (int i = 0; i < 8; ++i) {
        const Vector3 c{box[i & 1].x, box[(i >> 1) & 1].y, box[(i >> 2) & 1].z};
        float x, y;
        project(framed, c, 640, 1.0f, &x, &y);
        widest = std::max(widest, std::fabs(x) / 320.0f);
        tallest = std::max(tallest, std::fabs(y) / 240.0f);
    }
    EXPECT_NEAR(std::max(widest, tallest), 0.9f, 1e-3f);
}

class NavigationAppTest : public AppTest {
protected:
    void mouse(EventType type, int x, int y, unsigned buttons, int wheel = 0) {
        nullPlatformSetCursor(x, y);
        Event e{type};
        e.x = x;
        e.y = y;
        e.buttons = buttons;
        e.wheel = wheel;
        nullPlatformPostEvent(e);
        frame();
    }
    // Frames until the easing (a quarter of a second) is over.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            nullPlatformAdvanceCounter(50'000'000);
            frame();
        }
    }
};

TEST_F(NavigationAppTest, DragsOrbitAndPanAClickChangesNothing) {
    run("CamPos 0 0 0");
    mouse(EV_BUTTONDOWN, 320, 200, MK_LBUTTON);
    mouse(EV_BUTTONUP, 321, 200, 0); // a click: no drag
    EXPECT_EQ(gCamera->position.x, 0.0f);
    EXPECT_EQ(gCamera->orientation.w, 1.0f);
    mouse(EV_BUTTONDOWN, 320, 200, MK_LBUTTON);
    mouse(EV_MOUSEMOVE, 420, 200, MK_LBUTTON);
    mouse(EV_BUTTONUP, 420, 200, 0);
    EXPECT_NE(gCamera->orientation.w, 1.0f); // turned
    EXPECT_NE(gCamera->position.y, 0.0f);    // about a pivot ahead, not in place
    const Vector3 before = gCamera->position;
    mouse(EV_BUTTONDOWN, 320, 200, MK_RBUTTON);
    mouse(EV_MOUSEMOVE, 320, 260, MK_RBUTTON);
    mouse(EV_BUTTONUP, 320, 260, 0);
    EXPECT_GT(vec3Distance(before, gCamera->position), 0.01f);
}

TEST_F(NavigationAppTest, ResetEndsExactlyOnTheStartCameraAndHomeFramesTheMesh) {
    scriptWndSetText("void main() { int a; int b; a = vertexRangeAlloc(3); b = vertexRangeAlloc(3);"
                     " setRangeVtx(a, 0, 900.0, 1300.0, 0.0, 0.0, 0.0);"
                     " setRangeVtx(a, 1, 900.0, 1310.0, 0.0, 0.0, 0.0);"
                     " setRangeVtx(a, 2, 900.0, 1305.0, 10.0, 0.0, 0.0);"
                     " setRangeVtx(b, 0, 910.0, 1300.0, 0.0, 0.0, 0.0);"
                     " setRangeVtx(b, 1, 910.0, 1310.0, 0.0, 0.0, 0.0);"
                     " setRangeVtx(b, 2, 910.0, 1305.0, 10.0, 0.0, 0.0); BindRange(a, b); }");
    run("autoFrame 0");
    run("run"); // beside the view, at 45 degrees and more
    frame();
    EXPECT_EQ(gCamera->position.x, 0.0f); // autoFrame 0: the old behaviour
    key(VK_HOME, true);
    frame();
    key(VK_HOME, false);
    settle();
    EXPECT_NEAR(gCamera->position.y, 1305.0f, 1e-2f); // straight behind the box's centre
    EXPECT_LT(gCamera->position.x, 900.0f);
    EXPECT_TRUE(gDisplay->commandHook(0, ID_VIEW_RESET, nullptr));
    frame();
    EXPECT_NE(gCamera->position.x, 0.0f); // easing, not jumping
    settle();
    EXPECT_EQ(run("CamPos"), "CamPos := 0.000000 0.000000 0.000000\n");
    EXPECT_EQ(run("CamAngle"), "CamAngle := 0.000000 0.000000 0.000000 1.000000\n");
    run("autoFrame 1");
    run("run"); // out of view after the run: framed once
    settle();
    EXPECT_NEAR(gCamera->position.y, 1305.0f, 1e-2f);
}

TEST_F(NavigationAppTest, HeadlightPutsTheLightAtTheCamera) {
    run("CamPos 5 6 7");
    float light[4];
    viewLightPosition(light);
    EXPECT_EQ(light[0], 30.0f); // lightpos, as before
    run("headlight 1");
    viewLightPosition(light);
    EXPECT_EQ(light[0], 5.0f);
    EXPECT_EQ(light[2], 7.0f);
    EXPECT_EQ(light[3], 1.0f);
    run("headlight 0");
}

} // namespace
