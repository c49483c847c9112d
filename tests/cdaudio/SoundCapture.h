// What the sound system played, captured through SDL's "disk" driver, which writes every
// sample it outputs to a file. Silence (between sounds, while paused, or when the stream
// ran dry) is all-zero frames; the tones of these tests never have one, so dropping them
// leaves exactly the samples that were played.
#pragma once

#include "tests/modeller/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

class SoundCapture {
public:
    explicit SoundCapture(const TempDir& dir) : file(dir.file("played.raw")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~SoundCapture() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // The played samples without silence; read after the sound device was closed.
    std::string played(size_t frameBytes) const {
        std::string all = TempDir::read(file), sound;
        for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes) {
            std::string frame = all.substr(at, frameBytes);
            if (frame.find_first_not_of('\0') != std::string::npos) sound += frame;
        }
        return sound;
    }

private:
    std::string file;
};

// 16-bit little-endian samples of a tone around `offset`, never zero.
inline std::string toneSamples(int frames, int channels, double period, int offset) {
    std::string bytes;
    for (int i = 0; i < frames; i++) {
        for (int c = 0; c < channels; c++) {
            double phase = 2 * M_PI * i / (period * (c + 1));
            auto sample = int16_t(offset * (c % 2 ? -1 : 1) + 1000 * std::sin(phase));
            bytes += char(sample & 0xff);
            bytes += char((sample >> 8) & 0xff);
        }
    }
    return bytes;
}

// Calls `step` until `done` holds, for at most `seconds`.
inline bool waitFor(const std::function<bool()>& done, const std::function<void()>& step,
                    double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
