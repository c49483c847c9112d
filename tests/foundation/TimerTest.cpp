// The timer's shift rule and its readings, over the null platform's counter.
#include "foundation/Timer.h"
#include "NullFixture.h"

using TimerTest = NullPlatformTest;

// One case gives a raw counter frequency, the expected shift, and the tick rate left after
// shifting.
struct ShiftCase {
    uint64_t frequency;
    int shift;
    double ticksPerSecond;
};

class TimerShift : public NullPlatformTest, public ::testing::WithParamInterface<ShiftCase> {};

// The shift is the smallest that brings frequency >> shift to at most 2,000,000. For example,
// 10,000,000 >> 2 = 2,500,000 is still too high, so the shift is 3, giving 1,250,000; 3,579,545 >>
// 1 truncates to 1,789,772.
TEST_P(TimerShift, ReducesTheFrequencyToAtMostTwoMegahertz) {
    nullPlatformSetCounter(GetParam().frequency, 0);
    Timer t;
    EXPECT_EQ(t.shift, GetParam().shift);
    EXPECT_DOUBLE_EQ(1.0 / t.secondsPerTick, GetParam().ticksPerSecond);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, TimerShift,
    ::testing::Values(ShiftCase{2000000, 0, 2000000}, ShiftCase{2000001, 1, 1000000},
                      ShiftCase{3579545, 1, 1789772}, ShiftCase{10000000, 3, 1250000},
                      ShiftCase{1000000000, 9, 1953125}, ShiftCase{1000, 0, 1000}));

TEST_F(TimerTest, FirstReadingIsZeroAndTimeOnlyGrows) {
    // At 1 GHz the shift is 9, so one shifted tick is 512 raw counts; the counter's starting value
    // plays no part, because the first reading is 0.
    nullPlatformSetCounter(1000000000, 123456789);
    Timer t;
    EXPECT_EQ(t.getTime(), 0.0);
    EXPECT_EQ(t.getTime(), 0.0); // no tick in between
    nullPlatformAdvanceCounter(1000000000);
    EXPECT_NEAR(t.getTime(), 1.0, 1e-6);
    nullPlatformAdvanceCounter(256); // less than one shifted tick
    EXPECT_NEAR(t.getTime(), 1.0, 1e-6);
    // The second 256 counts complete a 512-count tick, so the time moves on.
    nullPlatformAdvanceCounter(256);
    EXPECT_GT(t.getTime(), 1.0);
}

TEST_F(TimerTest, A32BitWrapLosesOneInterval) {
    // With no shift, the counter sits 0x100 counts below the 32-bit wrap.
    nullPlatformSetCounter(2000000, 0xFFFFFF00u);
    Timer t;
    t.getTime();
    nullPlatformAdvanceCounter(0x80); // still below the wrap
    const double before = t.getTime();
    EXPECT_NEAR(before, 0x80 / 2e6, 1e-12);
    // The counter is now 0x100000080, whose low 32 bits, 0x80, are below the previous reading of
    // 0xFFFFFF80, so this interval adds nothing.
    nullPlatformAdvanceCounter(0x100); // the 32-bit tick value wraps
    EXPECT_EQ(t.getTime(), before);
    nullPlatformAdvanceCounter(2000000);
    // After the wrap, later intervals are counted normally.
    EXPECT_NEAR(t.getTime(), before + 1.0, 1e-9);
}

TEST_F(TimerTest, WithoutAFrequencyTheClockStandsStill) {
    nullPlatformSetCounter(0, 0);
    Timer t;
    // A zero frequency shows exactly one error box; the time then stays at 0 however far the
    // counter moves.
    ASSERT_EQ(errorBoxes(),
              (std::vector<std::string>{"unable to read Performance Counter Frequency"}));
    nullPlatformAdvanceCounter(1000);
    EXPECT_EQ(t.getTime(), 0.0);
    nullPlatformAdvanceCounter(1000);
    EXPECT_EQ(t.getTime(), 0.0);
}
