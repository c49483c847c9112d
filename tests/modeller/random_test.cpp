// The random generator and the script functions built on it.
#include "modeller/RandomGenerator.h"
#include "modeller/ScriptBindings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

TEST(RandomTest, SequenceFromSeedZero) {
    rngSeed(0);
    EXPECT_EQ(rngNext(), 0);
    EXPECT_EQ(gRandom.state(), 1u);
    EXPECT_EQ(rngNext(), 262236772);
    EXPECT_EQ(gRandom.state(), RandomGenerator::kMultiplier + 1);
    EXPECT_EQ(rngNext(), 208042609);
    EXPECT_EQ(rngNext(), 800207362);
    EXPECT_EQ(rngNext(), 428428949);
}

// The 32-bit seed is zero-extended into the 64-bit state, so a negative seed never sets the upper
// half.
TEST(RandomTest, NegativeSeedFillsOnlyTheLowHalf) {
    rngSeed(-1);
    EXPECT_EQ(gRandom.state(), 0x00000000FFFFFFFFull);
    rngSeed(static_cast<int32_t>(0xDEADBEEFu));
    EXPECT_EQ(gRandom.state(), 0xDEADBEEFull);
}

// After seed 0 the first draw is 0, so rngUniform gives 0.0; rngSigned maps the next draw d to
// 2·d/2^31 − 1, which spans −1 up to just under 1.
TEST(RandomTest, UniformAndSignedFollowTheIntegers) {
    rngSeed(0);
    rngNext();
    const int32_t second = rngNext();
    rngSeed(0);
    EXPECT_EQ(rngUniform(), 0.0);
    EXPECT_EQ(rngSigned(), 2.0 * (second / 2147483648.0) - 1.0);
}

// draws says whether the call must advance the generator's state.
struct RrandiCase {
    const char* name;
    int32_t a, b;
    bool draws;
};

class RrandiTest : public ::testing::TestWithParam<RrandiCase> {};

TEST_P(RrandiTest, StaysInRangeAndDrawsOnlyWhenItMust) {
    const RrandiCase c = GetParam();
    rngSeed(12345);
    for (int i = 0; i < 200; ++i) {
        const uint64_t before = gRandom.state();
        const int32_t r = rrandiValue(c.a, c.b);
        EXPECT_EQ(gRandom.state() != before, c.draws);
        // When b <= a, the call must return a without drawing.
        if (c.b <= c.a)
            EXPECT_EQ(r, c.a);
        else
            EXPECT_TRUE(r >= c.a && r <= c.b) << r;
    }
}

// In SpreadWraps, b − a is 4,000,000,000, which is more than an int32 holds.
const RrandiCase kRrandiCases[] = {
    {"Equal", 5, 5, false},
    {"Reversed", 5, 3, false},
    {"ZeroOrOne", 0, 1, true},
    {"AroundZero", -3, 3, true},
    {"EveryInt", INT_MIN, INT_MAX, true},
    {"SpreadWraps", -2000000000, 2000000000, true},
    {"TopOfTheRange", INT_MAX - 1, INT_MAX, true},
};

INSTANTIATE_TEST_SUITE_P(Random, RrandiTest, ::testing::ValuesIn(kRrandiCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Over the full int range no remainder is taken, so the result is INT_MIN plus the raw draw; the
// first draw after seed 0 is 0, which gives INT_MIN.
TEST(RandomTest, RrandiOverEveryIntAddsTheRawDraw) {
    rngSeed(0);
    rngNext();
    const int32_t draw = rngNext();
    rngSeed(0);
    EXPECT_EQ(rrandiValue(INT_MIN, INT_MAX), INT_MIN); // draw 0
    EXPECT_EQ(rrandiValue(INT_MIN, INT_MAX), INT_MIN + draw);
}

// The range 10..16 holds 7 values, so the second draw d maps to 10 + d % 7.
TEST(RandomTest, RrandiTakesTheRemainderOfTheDraw) {
    rngSeed(0);
    rngNext();
    const int32_t draw = rngNext();
    rngSeed(0);
    rngNext();
    EXPECT_EQ(rrandiValue(10, 16), 10 + draw % 7);
}

// rrandf works in double and rounds to float only once. MCRand's first draw after seed 0 is 0,
// which maps to −1.
TEST(RandomTest, RrandfAndMCRandRoundOnceFromDouble) {
    rngSeed(0);
    rngNext();
    const double u = rngNext() / 2147483648.0;
    rngSeed(0);
    rngNext();
    EXPECT_EQ(rrandfValue(-1.5f, 3.0f), static_cast<float>(-1.5 + u * 4.5));
    rngSeed(0);
    EXPECT_EQ(mcrandValue(), -1.0f);
}

} // namespace
