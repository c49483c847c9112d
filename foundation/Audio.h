// Wave-file playback. This stand-in starts like a machine without a sound device: init
// succeeds and nothing plays.
#pragma once

class Audio {
public:
    bool init();
    void playSound(const char* fileName);
    void shutdown();
};
