// CD audio: plays the audio tracks of the disc in the CD drive, for the `cdAudio` console
// command.
//
// The foundation creates one CDAudio and calls init() once; a machine without a drive just
// leaves it unopened, and init() can be tried again later. The drive answers through a
// small device interface (platform/CdDevice.h): by default the first drive libcdio finds,
// read digitally and played through the sound system; tests hand in a disc image or a fake.
//
// The drive's notices arrive through poll(), which the foundation calls once per frame: the
// end of a play request, a read failure, a disc inserted or taken out. poll() passes them to
// onMciNotify() and onDeviceChange(), which keep the play state and the track list right.
//
// Nothing here prints: callers report the results they care about.
#pragma once

#include "platform/CdDevice.h"

#include <memory>

class CDAudio {
public:
    enum PlayState { STOPPED = 0, PLAYING = 1, PAUSED = 2 };

    // Sets defaults only; init() opens the drive.
    CDAudio();
    explicit CDAudio(CdDeviceOpener opener);
    ~CDAudio();
    CDAudio(const CDAudio&) = delete;
    CDAudio& operator=(const CDAudio&) = delete;

    // Opens the drive and reads its track list. True also when no disc is in the drive.
    // Opening again closes the drive first, so that no older play request is left running.
    bool init();
    // Stops playback, closes the drive and resets every field.
    void shutdown();

    void readTrackList();
    // Plays the track from its start, or on from where pause stopped. With play-through
    // off, playback ends at the end of this track; with it on, at the end of the disc.
    bool playTrack(int track);
    void stop();
    void pause();
    void openDoor();
    void closeDoor();
    void setPlayThrough(bool on) { playThrough = on; }

    // A play request's notice (MCI_NOTIFY_*) from the device `deviceId`. Returns 0 when it
    // was handled, 1 when it was not this object's.
    int onMciNotify(unsigned code, unsigned deviceId);
    // A disc came (DBT_DEVICEARRIVAL) or went (DBT_DEVICEREMOVECOMPLETE).
    void onDeviceChange(unsigned event, const CdVolumeNotice* data);

    // Delivers what the drive reported since the last call. Never waits for the drive.
    void poll();

    bool isOpened() const { return opened; }
    bool isTrackListValid() const { return trackListValid; }
    int getPlayState() const { return playState; }
    bool getPlayThrough() const { return playThrough; }
    unsigned getDevice() const { return device; }
    int getTrackCount() const { return trackCount; }
    int getCurrentTrack() const { return currentTrack; }

private:
    void halt();

    bool opened = false;
    bool trackListValid = false;
    int playState = STOPPED;
    bool playThrough = false;
    unsigned device = 0;
    int trackCount = 0;
    int currentTrack = 0;

    std::unique_ptr<CdDevice> drive;
    CdDeviceOpener opener;
};
