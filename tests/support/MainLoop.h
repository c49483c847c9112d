// Driving the program's main loop from a test: passes of it, each handling the waiting
// events and drawing one frame, a fixed number of times or until something holds.
#pragma once

#include "foundation/Foundation.h"
#include "platform/Platform.h"

#include <chrono>
#include <functional>

inline void loopFrames(int n) {
    for (int i = 0; i < n; ++i) {
        platDispatchEvents();
        foundationFrame();
    }
}

// False when done() did not hold within seconds.
inline bool loopUntil(const std::function<bool()>& done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        loopFrames(1);
        if (done()) return true;
    }
    return false;
}
