/*
 * Turns the platform's counter into accumulated seconds: the constructor scales the frequency down
 * and fixes the seconds per tick, and each getTime() adds the 32-bit tick difference since the
 * previous reading.
 */
#include "foundation/Timer.h"

#include "foundation/ErrorBox.h"
#include "platform/Platform.h"

Timer::Timer()
    : valid(true), shift(0), secondsPerTick(0.0), lastTicks(0), started(false), time(0.0) {
    uint64_t frequency = platCounterFrequency();
    if (frequency == 0) {
        errorBox("unable to read Performance Counter Frequency");
        // Without a frequency no tick has a length: the clock stands still at 0.
        valid = false;
        return;
    }
    // A counter of 10,000,000 Hz halves three times, to 1,250,000 Hz, giving shift = 3.
    while (frequency > 2000000) {
        frequency >>= 1;
        ++shift;
    }
    secondsPerTick = 1.0 / static_cast<double>(frequency);
}

double Timer::getTime() {
    if (!valid) return 0.0;
    uint64_t counter = 0;
    if (!platCounter(&counter)) return time;
    const uint32_t ticks = static_cast<uint32_t>(counter >> shift);
    if (!started) {
        lastTicks = ticks;
        started = true;
    } else if (ticks > lastTicks) {
        time += static_cast<double>(ticks - lastTicks) * secondsPerTick;
        lastTicks = ticks;
    } else {
        // A tick value that has not grown, after a wrap or when unchanged, only becomes the new
        // baseline, so time never goes backwards.
        lastTicks = ticks;
    }
    return time;
}
