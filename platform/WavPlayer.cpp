#include "platform/WavPlayer.h"

#include <SDL.h>

bool WavPlayer::play(const char* path) {
    SDL_AudioSpec wave{};
    Uint8* samples = nullptr;
    Uint32 size = 0;
    if (path == nullptr || SDL_LoadWAV(path, &wave, &samples, &size) == nullptr) return false;
    AudioOutFormat wanted{wave.freq, wave.format, wave.channels};
    bool sameFormat = out.isOpen() && wanted.rate == format.rate &&
                      wanted.sampleFormat == format.sampleFormat &&
                      wanted.channels == format.channels;
    // A device is opened in each file's own layout, so the sound system converts it to
    // whatever the hardware takes; it stays open for the next file of the same layout.
    bool ready = sameFormat || out.open(wanted);
    if (ready) format = wanted;
    bool started = ready && size > 0 && out.queue(samples, size);
    SDL_FreeWAV(samples);
    if (started) out.setPaused(false);
    return started;
}
