/*
 * Hands out device ids from one atomic counter shared across threads.
 */
#include "platform/CdDevice.h"

#include <atomic>

unsigned cdNextDeviceId() {
    static std::atomic<unsigned> last{0};
    // Pre-increment makes the first id 1, leaving 0 unused.
    return ++last;
}
