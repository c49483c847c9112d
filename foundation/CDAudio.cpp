/*
 * Drives one CD drive through the CdDevice interface and mirrors its state in a few fields:
 * opened, track list known, and stopped, playing or paused. init opens the drive through the
 * opener. playTrack, stop and pause change the play state. poll turns the drive's queued events
 * into onMciNotify and onDeviceChange calls that correct the state. While unopened the state is
 * STOPPED: shutdown resets it, and only opened paths change it.
 */
#include "foundation/CDAudio.h"

#include "platform/CdDriveCdio.h"

// The default opener passes null to cdioDriveOpen; a null result leaves init returning false.
CDAudio::CDAudio() : opener([] { return cdioDriveOpen(nullptr); }) {}

CDAudio::CDAudio(CdDeviceOpener opener) : opener(std::move(opener)) {}

CDAudio::~CDAudio() {
    shutdown();
}

bool CDAudio::init() {
    shutdown();
    drive = opener ? opener() : nullptr;
    if (!drive) return false;
    device = drive->id();
    opened = true;
    // A missing disc only leaves the track list invalid; init still reports success.
    readTrackList();
    return true;
}

void CDAudio::shutdown() {
    if (!opened) return;
    stop();
    drive.reset();
    opened = false;
    trackListValid = false;
    playState = STOPPED;
    playThrough = false;
    device = 0;
    trackCount = 0;
    currentTrack = 0;
}

void CDAudio::readTrackList() {
    trackListValid = false;
    if (!opened) return;
    bool present = false;
    if (!drive->mediaPresent(present) || !present) return;
    int count = 0;
    if (!drive->trackCount(count) || count < 1) return;
    trackListValid = true;
    trackCount = count;
}

bool CDAudio::playTrack(int track) {
    if (!opened) return false;
    // A list made invalid by a door, disc or read failure is read again here before the track
    // number is checked.
    if (!trackListValid) {
        readTrackList();
        if (!trackListValid) return false;
    }
    if (track < 1 || track > trackCount) return false;
    bool audio = false;
    if (!drive->trackIsAudio(track, audio) || !audio) return false;

    // Paused: no start, so playback goes on from where it was paused.
    std::optional<uint32_t> from;
    // A playing track stops first, so the state reads STOPPED and the new play gets a start; a
    // paused one leaves from empty, and the drive resumes.
    if (playState == PLAYING) stop();
    if (playState == STOPPED) from = cdMakeTmsf(track, 0, 0, 0);

    std::optional<uint32_t> to;
    if (!playThrough) {
        uint32_t length = 0;
        if (!drive->trackLength(track, length)) return false;
        // The end puts the track number in the low byte, with the track's length shifted left by
        // eight above it: for track 3 it is length << 8 | 3.
        to = length << 8 | uint32_t(track);
    }
    if (!drive->play(from, to)) return false;
    currentTrack = track;
    playState = PLAYING;
    return true;
}

// A paused disc stays paused: only a playing one stops.
void CDAudio::stop() {
    if (!opened || playState != PLAYING) return;
    drive->stop();
    playState = STOPPED;
}

void CDAudio::pause() {
    if (!opened || playState != PLAYING) return;
    drive->pause();
    playState = PAUSED;
}

// Ends playing and paused alike: a paused position on a disc that leaves the drive means
// nothing, and resuming it on the next disc would play from the middle of some track.
void CDAudio::halt() {
    // No opened check is needed, because an unopened object is always STOPPED.
    if (playState == STOPPED) return;
    drive->stop();
    playState = STOPPED;
}

void CDAudio::openDoor() {
    if (!opened) return;
    halt();
    drive->setDoor(true);
    trackListValid = false;
}

// The track list is read again on the next play request or disc notice.
void CDAudio::closeDoor() {
    if (opened) drive->setDoor(false);
}

int CDAudio::onMciNotify(unsigned code, unsigned deviceId) {
    if (!opened || deviceId != device) return 1;
    switch (code) {
    case MCI_NOTIFY_SUCCESSFUL:
        // Only a play that ran to its end turns PLAYING into STOPPED; a paused or stopped state
        // stays as it is.
        if (playState == PLAYING) playState = STOPPED;
        return 0;
    case MCI_NOTIFY_SUPERSEDED:
    case MCI_NOTIFY_ABORTED:
        return 0;
    case MCI_NOTIFY_FAILURE:
        stop();
        // After a read failure the disc may have changed, so the list is read again before the
        // next play.
        trackListValid = false;
        return 0;
    default:
        return 1;
    }
}

void CDAudio::onDeviceChange(unsigned event, const CdVolumeNotice* data) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
    if (data == nullptr || data->deviceType != DBT_DEVTYP_VOLUME || data->flags != DBTF_MEDIA)
        return;
    // The zero test must come first, since __builtin_ctz of 0 is undefined. The lowest set bit
    // names the unit: a mask of 0b1100 gives unit 2.
    if (data->unitMask == 0 || !opened) return;
    int unit = __builtin_ctz(data->unitMask);
    if (!drive->unitIsCdrom(unit)) return;
    // Only a removal ends playback; an arrival just rereads the list.
    if (event == DBT_DEVICEREMOVECOMPLETE) halt();
    readTrackList();
}

void CDAudio::poll() {
    if (!opened) return;
    std::vector<CdEvent> events;
    drive->poll(events);
    for (const CdEvent& event : events) {
        if (event.kind == CdEvent::Notify)
            onMciNotify(event.code, event.device);
        else
            onDeviceChange(event.code, &event.volume);
    }
}
