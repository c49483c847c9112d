// Audio-CD playback. This stand-in behaves as on a machine without a CD drive: the device
// never opens, so every request fails quietly.
#pragma once

class CDAudio {
public:
    CDAudio() = default;
    ~CDAudio() { shutdown(); }
    CDAudio(const CDAudio&) = delete;
    CDAudio& operator=(const CDAudio&) = delete;

    bool init();
    void shutdown();
    void readTrackList();
    bool playTrack(int track);
    void stop();
    void pause();
    void openDoor();
    void closeDoor();
    void setPlayThrough(bool on);
    long onMciNotify(int code, unsigned device);
    void onDeviceChange(unsigned event, const void* data);
};
