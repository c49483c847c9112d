// One output stream of the sound system: samples are queued and played in the background.
//
// The sound system is started by the first stream opened and stopped with the last one
// closed. Opening fails (and nothing plays) on a machine without a sound device. Queueing
// and the queries may be called from any thread; open and close from the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Sample layouts, as the sound system numbers them.
constexpr uint16_t AUDIO_OUT_S16LSB = 0x8010;

struct AudioOutFormat {
    int rate = 44100;
    uint16_t sampleFormat = AUDIO_OUT_S16LSB;
    int channels = 2;
};

class AudioOut {
public:
    AudioOut() = default;
    ~AudioOut() { close(); }
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the default device for samples of this layout (converted on the way when the
    // device wants another). The stream starts paused.
    bool open(const AudioOutFormat& format);
    void close();
    bool isOpen() const { return device != 0; }

    bool queue(const void* bytes, size_t size);
    // Bytes queued and not yet taken by the device.
    size_t queued() const;
    void clear();
    void setPaused(bool paused);

private:
    uint32_t device = 0;
};
