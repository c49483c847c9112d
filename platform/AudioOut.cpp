#include "platform/AudioOut.h"

#include <SDL.h>

static_assert(AUDIO_OUT_S16LSB == AUDIO_S16LSB);

bool AudioOut::open(const AudioOutFormat& format) {
    close();
    // SDL would otherwise take SIGINT and SIGTERM for an event queue nobody reads, and the
    // program could no longer be interrupted while sound is open.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = format.sampleFormat;
    want.channels = Uint8(format.channels);
    want.samples = 2048;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void AudioOut::close() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOut::queue(const void* bytes, size_t size) {
    return device != 0 && SDL_QueueAudio(device, bytes, Uint32(size)) == 0;
}

size_t AudioOut::queued() const {
    return device != 0 ? SDL_GetQueuedAudioSize(device) : 0;
}

void AudioOut::clear() {
    if (device != 0) SDL_ClearQueuedAudio(device);
}

void AudioOut::setPaused(bool paused) {
    if (device != 0) SDL_PauseAudioDevice(device, paused ? 1 : 0);
}
