// Plays wave files in the background through the sound system, one at a time.
#pragma once

#include "platform/AudioOut.h"

class WavPlayer {
public:
    // Whether the last sound is still playing.
    bool busy() const { return out.queued() > 0; }

    // Starts playing the file and returns at once. False when the file cannot be read as
    // a wave file or there is no sound device; nothing plays then.
    bool play(const char* path);

    void close() { out.close(); }

private:
    AudioOut out;
    AudioOutFormat format;
};
