// A CD drive as the CD player sees it: status queries, play requests in track/minute/
// second/frame positions, the tray, and a poll for what happened since the last frame.
//
// The player above keeps every rule about states and tracks; a device only answers and
// obeys. Two kinds exist: the drive read through libcdio (CdDriveCdio.h), which also opens
// CUE/BIN disc images, and the scripted fake of the tests.
//
// Every play request carries a pending notice. It is answered exactly once through poll():
// successful when playback reached its end, superseded when a later play request replaced
// it, aborted when stop or pause ended it, failure when the disc could not be read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Notice codes of a play request.
constexpr unsigned MCI_NOTIFY_SUCCESSFUL = 0x0001;
constexpr unsigned MCI_NOTIFY_SUPERSEDED = 0x0002;
constexpr unsigned MCI_NOTIFY_ABORTED = 0x0004;
constexpr unsigned MCI_NOTIFY_FAILURE = 0x0008;

// Device-change events and the volume record they carry.
constexpr unsigned DBT_DEVICEARRIVAL = 0x8000;
constexpr unsigned DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr uint32_t DBT_DEVTYP_VOLUME = 0x0002;
constexpr uint16_t DBTF_MEDIA = 0x0001;

// Which drives gained or lost a medium: bit n of unitMask names drive unit n. flags is
// DBTF_MEDIA when a disc (not a whole drive) came or went.
struct CdVolumeNotice {
    uint32_t deviceType = DBT_DEVTYP_VOLUME;
    uint32_t unitMask = 0;
    uint16_t flags = DBTF_MEDIA;
};

// One thing a device reports from poll(): a play notice or a device change.
struct CdEvent {
    enum Kind { Notify, DeviceChange };
    Kind kind = Notify;
    unsigned code = 0;     // Notify: MCI_NOTIFY_*; DeviceChange: DBT_DEVICE*
    unsigned device = 0;   // Notify: the id of the device whose request it answers
    CdVolumeNotice volume; // DeviceChange
};

// Positions pack one value per byte, lowest first. TMSF: track, minutes, seconds, frames
// (a frame is one 1/75 s sector). MSF, for lengths: minutes, seconds, frames.
constexpr int CD_FRAMES_PER_SECOND = 75;
constexpr uint32_t cdMakeTmsf(int track, int min, int sec, int frame) {
    return uint32_t(track & 0xff) | uint32_t(min & 0xff) << 8 | uint32_t(sec & 0xff) << 16 |
           uint32_t(frame & 0xff) << 24;
}
constexpr uint32_t cdMakeMsf(int min, int sec, int frame) {
    return uint32_t(min & 0xff) | uint32_t(sec & 0xff) << 8 | uint32_t(frame & 0xff) << 16;
}
constexpr int cdTmsfTrack(uint32_t tmsf) {
    return int(tmsf & 0xff);
}
// Frames counted by a TMSF position within its track, or by an MSF length.
constexpr int64_t cdTmsfFrames(uint32_t tmsf) {
    return (int64_t((tmsf >> 8) & 0xff) * 60 + ((tmsf >> 16) & 0xff)) * CD_FRAMES_PER_SECOND +
           ((tmsf >> 24) & 0xff);
}
constexpr int64_t cdMsfFrames(uint32_t msf) {
    return cdTmsfFrames(msf << 8);
}
constexpr uint32_t cdFramesToMsf(int64_t frames) {
    return cdMakeMsf(int(frames / (60 * CD_FRAMES_PER_SECOND)),
                     int(frames / CD_FRAMES_PER_SECOND % 60), int(frames % CD_FRAMES_PER_SECOND));
}

class CdDevice {
public:
    virtual ~CdDevice() = default;

    // Nonzero, and different for every device opened in this process.
    virtual unsigned id() const = 0;

    // Status queries; each returns false when the drive cannot answer. Tracks count from 1.
    virtual bool mediaPresent(bool& present) = 0;
    virtual bool trackCount(int& count) = 0;
    virtual bool trackIsAudio(int track, bool& audio) = 0;
    virtual bool trackLength(int track, uint32_t& msf) = 0;

    // Plays from `from` (TMSF) or, without it, from where pause left off; up to `to`
    // (TMSF, exclusive) or, without it, to the end of the audio that follows. False when
    // the range cannot be played; the request then has no notice.
    virtual bool play(std::optional<uint32_t> from, std::optional<uint32_t> to) = 0;
    virtual bool stop() = 0;
    virtual bool pause() = 0;
    virtual bool setDoor(bool open) = 0;

    // Whether drive unit n (a bit position of CdVolumeNotice::unitMask) is a CD drive.
    virtual bool unitIsCdrom(int unit) = 0;

    // Appends what happened since the last call, in order. Never waits for the drive.
    virtual void poll(std::vector<CdEvent>& events) = 0;
};

// Opens a device, or gives null when there is none to open.
using CdDeviceOpener = std::function<std::unique_ptr<CdDevice>()>;

// A fresh id for a newly opened device.
unsigned cdNextDeviceId();
