/*
 * Tests the t3d matrix stack. SetUp routes console output into printed and resets the stack, so
 * each test starts from a fresh stack with nothing printed, and count tallies how often a message
 * appeared. The first two tests push past the top and pop below the bottom, then check the depth,
 * the messages and which matrix stays in use. The parameterised suite replays a list of steps and
 * checks where one point lands.
 */
#include "modeller/TransformStack.h"

#include "engine/Console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TransformStackTest : public testing::Test {
protected:
    void SetUp() override {
        // The lambda captures nothing, so it converts to a plain function pointer; &printed comes
        // back to it as the user pointer.
        conSetOutputHook(
            [](const char* text, void* out) { *static_cast<std::string*>(out) += text; }, &printed);
        t3dReset();
    }
    // Removing the hook keeps later console output from writing into a destroyed fixture's string.
    void TearDown() override { conSetOutputHook(nullptr, nullptr); }

    int count(const std::string& message) const {
        int n = 0;
        // Each search restarts one past the last match, so overlapping matches count too: "aa"
        // occurs twice in "aaa".
        for (size_t at = printed.find(message); at != std::string::npos;
             at = printed.find(message, at + 1))
            ++n;
        return n;
    }

    std::string printed;
};

const char kOverflow[] = "T3D Stack Overflow!!!\n";
const char kUnderflow[] = "T3D Stack Underflow!!!\n";

TEST_F(TransformStackTest, OverflowStopsAtTheTopAndRecovers) {
    Vector3 p;
    // Depth starts at 0, so 255 pushes end at 255 without any message.
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE(t3dPush());
    EXPECT_EQ(t3dDepth(), 255);
    EXPECT_EQ(printed, "");
    t3dTranslate(7, 8, 9); // the matrix pushed last

    EXPECT_FALSE(t3dPush());
    EXPECT_EQ(t3dDepth(), 256);
    EXPECT_EQ(printed, kOverflow);
    EXPECT_FALSE(t3dPush());
    EXPECT_EQ(t3dDepth(), 257);
    // The failing pop still lowers the depth, since the next pop lands at 255. This is the third
    // overflow report.
    EXPECT_FALSE(t3dPop());
    EXPECT_EQ(count(kOverflow), 3);

    printed.clear();
    EXPECT_TRUE(t3dPop());
    EXPECT_EQ(t3dDepth(), 255);
    // Back at 255, the translate made there is intact: the origin maps to (7, 8, 9).
    t3dTransformPoint({0, 0, 0}, p);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.z, 9);
}

TEST_F(TransformStackTest, UnderflowWorksOnTheTopSlotAndReportsEveryUse) {
    EXPECT_FALSE(t3dPop());
    EXPECT_EQ(t3dDepth(), -1);
    EXPECT_EQ(printed, kUnderflow);

    Matrix4 before = t3dTop();
    t3dTranslate(1, 2, 3);
    Matrix4 after = t3dTop();
    EXPECT_EQ(count(kUnderflow), 4); // pop, top, translate's top, top
    // The translation column gains column 0 times 1, column 4 times 2 and column 8 times 3, so the
    // translate composes with the matrix used below the bottom.
    EXPECT_EQ(after.m[12], before.m[12] + before.m[0] * 1 + before.m[4] * 2 + before.m[8] * 3);

    printed.clear();
    EXPECT_TRUE(t3dPush()); // back at 0 from below: slot 0 starts over as identity
    EXPECT_EQ(t3dDepth(), 0);
    Vector3 p;
    t3dTransformPoint({4, 5, 6}, p);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(p.z, 6);
}

struct Step {
    char op; // 't' translate, 'r' rotate, 's' scale, '<' push, '>' pop
    // Unused fields default to 0, so '<' and '>' need only op. 'r' takes the angle in a and the
    // axis in b, c, d; 's' uses a alone.
    float a = 0, b = 0, c = 0, d = 0;
};

struct PlaceCase {
    const char* name;
    std::vector<Step> steps;
    Vector3 local, want;
};

class TransformStackPlace : public TransformStackTest,
                            public testing::WithParamInterface<PlaceCase> {};

TEST_P(TransformStackPlace, StoresTheTransformedPoint) {
    // Steps run in order. Push and pop results are ignored, and any other op is skipped.
    for (const Step& s : GetParam().steps) {
        switch (s.op) {
        case 't':
            t3dTranslate(s.a, s.b, s.c);
            break;
        case 'r':
            t3dRotate(s.a, s.b, s.c, s.d);
            break;
        case 's':
            t3dScale(s.a);
            break;
        case '<':
            t3dPush();
            break;
        case '>':
            t3dPop();
            break;
        }
    }
    Vector3 p;
    t3dTransformPoint(GetParam().local, p);
    EXPECT_NEAR(p.x, GetParam().want.x, 1e-6f);
    EXPECT_NEAR(p.y, GetParam().want.y, 1e-6f);
    EXPECT_NEAR(p.z, GetParam().want.z, 1e-6f);
    // No case may print, so none may overflow or underflow.
    EXPECT_EQ(printed, "");
}

// Worked cases: translate (1,0,0) then rotate 90 about z sends (1,0,0) to (0,-1,0), then to
// (1,-1,0). Scale 3 after translate gives 3 + 1 = 4. Cosine 60 is 0.5, which halves (2,4,6).
INSTANTIATE_TEST_SUITE_P(
    TransformStack, TransformStackPlace,
    testing::Values(
        PlaceCase{"Reset", {}, {1, 2, 3}, {1, 2, 3}},
        PlaceCase{"Scale", {{'s', 2}}, {1, 1, 1}, {2, 2, 2}},
        PlaceCase{"RotateTurnsXToMinusY", {{'r', 90, 0, 0, 1}}, {1, 0, 0}, {0, -1, 0}},
        PlaceCase{"RotateAxisIsNormalised", {{'r', 90, 0, 0, 5}}, {1, 0, 0}, {0, -1, 0}},
        PlaceCase{"RotateAboutTranslatedOrigin",
                  {{'t', 1, 0, 0}, {'r', 90, 0, 0, 1}},
                  {1, 0, 0},
                  {1, -1, 0}},
        PlaceCase{"ScaleActsInTheLocalFrame", {{'t', 1, 0, 0}, {'s', 3}}, {1, 0, 0}, {4, 0, 0}},
        PlaceCase{"PopRestores", {{'<'}, {'t', 5, 5, 5}, {'>'}}, {1, 0, 0}, {1, 0, 0}},
        PlaceCase{"PushCopies", {{'t', 0, 2, 0}, {'<'}}, {0, 0, 0}, {0, 2, 0}},
        PlaceCase{"ZeroAxisLeavesCosineDiagonal", {{'r', 60, 0, 0, 0}}, {2, 4, 6}, {1, 2, 3}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

} // namespace
