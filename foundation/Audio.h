// Sound: plays wave files in the background. Nothing in the program asks for a sound yet;
// the object is there for programs built on the foundation.
#pragma once

#include "platform/WavPlayer.h"

class Audio {
public:
    // Always true: without a sound device the program runs silent.
    bool init() { return true; }

    // Starts playing the wave file and returns at once. While a sound is still playing the
    // request plays nothing (the playing sound goes on), as does a file that cannot be
    // played. True when the sound started.
    bool playSound(const char* fileName);

    bool isPlaying() const { return player.busy(); }

    // Ends a sound still playing and lets go of the sound device.
    void shutdown() { player.close(); }

private:
    WavPlayer player;
};
