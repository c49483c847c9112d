// The modeller's random numbers. Scripts must build the same mesh every time they run,
// so the sequence is a fixed 64-bit linear congruential generator that the runner
// reseeds before each run; only bits 21..51 of the state are handed out, because the
// low bits of such a generator repeat with short periods.
#pragma once

#include <cstdint>

class RandomGenerator {
public:
    static constexpr uint64_t kMultiplier = 0x5851F42D4C957F2DULL;

    // The seed is taken as an unsigned 32-bit value: a negative seed leaves the upper
    // half of the state clear.
    void seed(int32_t value) { state_ = static_cast<uint32_t>(value); }
    // 0 .. 2^31 - 1.
    int32_t next() {
        state_ = state_ * kMultiplier + 1;
        return static_cast<int32_t>((state_ >> 21) & 0x7FFFFFFF);
    }
    // [0, 1).
    double uniform() { return next() / 2147483648.0; }
    // [-1, 1).
    double signedUniform() { return 2.0 * uniform() - 1.0; }

    uint64_t state() const { return state_; }

private:
    uint64_t state_ = 7;
};

// The one generator that scripts draw from.
extern RandomGenerator gRandom;

void rngSeed(int32_t seed);
int32_t rngNext();
double rngUniform();
double rngSigned();
