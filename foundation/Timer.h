// The program's one clock: seconds since the first reading, as a double, from the
// platform's monotonic counter. Every reader shares the same accumulated time.
#pragma once

#include <cstdint>

class Timer {
public:
    // Measures the counter's frequency and reduces it to at most 2 MHz by shifting, so that
    // 32-bit tick differences cover about half an hour or more.
    Timer();

    // Seconds since the first call, which returns 0.0. Never decreases. When the 32-bit
    // tick value wraps, the interval since the previous call is lost once.
    double getTime();

    bool valid;
    int shift;
    double secondsPerTick;
    uint32_t lastTicks;
    bool started;
    double time;
};
