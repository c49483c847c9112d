#include "platform/CdDriveCdio.h"

#include "platform/AudioOut.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// One sector of CD audio: 588 stereo frames of 16-bit samples at 44.1 kHz.
constexpr int64_t SECTOR_BYTES = CDIO_CD_FRAMESIZE_RAW;
constexpr int CHUNK_SECTORS = 8;
// How far the reader keeps ahead of what is heard: half a second.
constexpr size_t QUEUE_AHEAD = 44100 * 4 / 2;
constexpr int PARANOIA_RETRIES = 5;
// How often a drive without a stream is asked whether its disc changed.
constexpr auto WATCH_PERIOD = 1s;

struct TrackInfo {
    bool audio = false;
    int64_t start = 0; // first sector
    int64_t sectors = 0;
};

struct Toc {
    bool present = false;
    std::vector<TrackInfo> tracks;
};

// libcdio reports oddities of real discs and images (short pregaps, missing files) on
// stderr by default; the player above decides what the user sees.
void quietLog(cdio_log_level_t, const char*) {}

// The paranoia reader reports through a plain function; each drive reads on its own thread.
thread_local bool tSectorSkipped = false;
void onParanoiaEvent(long, paranoia_cb_mode_t mode) {
    if (mode == PARANOIA_CB_SKIP) tSectorSkipped = true;
}

// A disc image is opened by the reader its name calls for, CUE/BIN or TOC, and never by
// probing every format libcdio knows: some of its readers trust whatever a file says.
CdIo_t* openImage(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "cue") return cdio_open_cue(path.c_str());
    if (extension == "bin") return cdio_open_bincue(path.c_str());
    if (extension == "toc") return cdio_open_cdrdao(path.c_str());
    return nullptr;
}

Toc readToc(CdIo_t* cdio) {
    Toc toc;
    if (cdio == nullptr) return toc;
    track_t first = cdio_get_first_track_num(cdio);
    track_t count = cdio_get_num_tracks(cdio);
    lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || leadout == CDIO_INVALID_LSN)
        return toc;
    toc.present = true;
    for (int i = 0; i < count; i++) {
        track_t track = track_t(first + i);
        lsn_t start = cdio_get_track_lsn(cdio, track);
        lsn_t next = i + 1 < count ? cdio_get_track_lsn(cdio, track_t(track + 1)) : leadout;
        TrackInfo info;
        info.audio = cdio_get_track_format(cdio, track) == TRACK_FORMAT_AUDIO;
        // A damaged or truncated image can list a track that starts past the end of the
        // disc, or before its first sector; it gets no length, so nothing of it is read.
        if (start != CDIO_INVALID_LSN && next != CDIO_INVALID_LSN && start >= 0) {
            info.start = start;
            info.sectors = std::max<int64_t>(0, int64_t(std::min(next, leadout)) - start);
        }
        toc.tracks.push_back(info);
    }
    return toc;
}

class CdioDrive final : public CdDevice {
public:
    CdioDrive(std::string path, int unit) : path(std::move(path)), unit(unit) {}
    ~CdioDrive() override;

    // Opens the disc, if one is there, and starts the reader. False for a path that is
    // neither a disc image nor a drive.
    bool start(bool isDrive);

    unsigned id() const override { return deviceId; }
    bool mediaPresent(bool& present) override;
    bool trackCount(int& count) override;
    bool trackIsAudio(int track, bool& audio) override;
    bool trackLength(int track, uint32_t& msf) override;
    bool play(std::optional<uint32_t> from, std::optional<uint32_t> to) override;
    bool stop() override;
    bool pause() override;
    bool setDoor(bool open) override;
    bool unitIsCdrom(int n) override { return n == unit; }
    void poll(std::vector<CdEvent>& out) override;

private:
    enum class Stream { Idle, Playing, Paused };

    // With ioLock held.
    bool openDisc();
    void openParanoia();
    void closeDisc();
    bool readSectors(int64_t first, int count, uint8_t* out);
    void refreshMedia();

    // With lock held.
    const TrackInfo* track(int number) const;
    int64_t audioRunEnd(int64_t byte) const;
    bool rangeIsAudio(int64_t begin, int64_t end) const;
    void endRequest(unsigned notice);
    void postMediaChange(bool present);

    // On the reader thread.
    void readerLoop();
    void moveDoor(bool open);

    const unsigned deviceId = cdNextDeviceId();
    const std::string path;
    const int unit;
    bool isDrive = false;
    bool image = false;
    // Set when the drive closes: a read under way gives up at the next sector.
    std::atomic<bool> closing{false};

    // The libcdio handles; taken before `lock` when both are needed. Once the reader runs,
    // the main thread only ever tries it, so that it never waits while the drive reads or
    // spins up.
    std::mutex ioLock;
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* cdda = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    bool paranoiaTried = false;
    int64_t paranoiaNext = -1;

    std::mutex lock; // everything below
    std::condition_variable wake;
    Toc toc;
    bool knownPresent = false;
    Stream stream = Stream::Idle;
    int64_t readPos = 0; // bytes from the disc's first sector: what is queued ends here
    int64_t endPos = 0;
    uint64_t request = 0; // changes with every play, stop and pause: older reads are dropped
    bool readFailed = false;
    bool noticePending = false;
    std::optional<bool> doorRequest; // true: open the tray, false: close it
    std::vector<CdEvent> events;
    bool quit = false;
    AudioOut out;
    std::thread reader;
};

CdioDrive::~CdioDrive() {
    closing = true;
    {
        std::lock_guard<std::mutex> guard(lock);
        quit = true;
    }
    wake.notify_all();
    if (reader.joinable()) reader.join();
    out.close();
    closeDisc();
}

bool CdioDrive::start(bool drive) {
    std::lock_guard<std::mutex> io(ioLock);
    isDrive = drive;
    if (!openDisc() && !isDrive) return false;
    image = !isDrive;
    {
        std::lock_guard<std::mutex> guard(lock);
        toc = readToc(cdio);
        knownPresent = toc.present;
    }
    reader = std::thread(&CdioDrive::readerLoop, this);
    return true;
}

bool CdioDrive::openDisc() {
    closeDisc();
    cdio = isDrive ? cdio_open(path.c_str(), DRIVER_DEVICE) : openImage(path);
    return cdio != nullptr;
}

// The paranoia reader is set up at the first read rather than at open: it reads the disc
// to learn the drive's byte order, and a drive that is only watched should stay asleep.
void CdioDrive::openParanoia() {
    paranoiaTried = true;
    cdda = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (cdda != nullptr && cdio_cddap_open(cdda) == 0) paranoia = cdio_paranoia_init(cdda);
    if (paranoia != nullptr) {
        cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    } else if (cdda != nullptr) {
        // Plain reads will do.
        cdio_cddap_close_no_free_cdio(cdda);
        cdda = nullptr;
    }
}

void CdioDrive::closeDisc() {
    if (paranoia != nullptr) cdio_paranoia_free(paranoia);
    if (cdda != nullptr) cdio_cddap_close_no_free_cdio(cdda);
    if (cdio != nullptr) cdio_destroy(cdio);
    paranoia = nullptr;
    cdda = nullptr;
    cdio = nullptr;
    paranoiaTried = false;
    paranoiaNext = -1;
}

// Reads through paranoia, which rereads and verifies around scratches. A sector it had to
// give up on is read once more plainly: the drive's own best guess is better than a gap,
// and when even that fails the disc is unreadable (or gone) there.
//
// An image is read plainly: its bytes are exact, and paranoia's rereading of a range an
// image does not hold never ends. Every read is bounded, and the drive closing ends it.
bool CdioDrive::readSectors(int64_t first, int count, uint8_t* out) {
    if (cdio == nullptr || first < 0) return false;
    if (!image && !paranoiaTried) openParanoia();
    if (paranoia == nullptr)
        return cdio_read_audio_sectors(cdio, out, lsn_t(first), count) == DRIVER_OP_SUCCESS;
    for (int i = 0; i < count; i++) {
        if (closing) return false;
        int64_t sector = first + i;
        if (paranoiaNext != sector) cdio_paranoia_seek(paranoia, int32_t(sector), SEEK_SET);
        tSectorSkipped = false;
        const int16_t* samples =
            cdio_paranoia_read_limited(paranoia, onParanoiaEvent, PARANOIA_RETRIES);
        paranoiaNext = sector + 1;
        uint8_t* dst = out + i * SECTOR_BYTES;
        if (samples != nullptr && !tSectorSkipped)
            std::memcpy(dst, samples, SECTOR_BYTES);
        else if (cdio_read_audio_sectors(cdio, dst, lsn_t(sector), 1) != DRIVER_OP_SUCCESS)
            return false;
    }
    return true;
}

// A disc image never changes. A drive is reopened when it reports a new medium (or has
// none open), since libcdio keeps the table of contents it read first. A disc swapped
// between two looks counts as one gone and another come.
void CdioDrive::refreshMedia() {
    if (image) return;
    bool changed = cdio != nullptr && cdio_get_media_changed(cdio) == 1;
    if (cdio != nullptr && !changed) return;
    openDisc();
    Toc fresh = readToc(cdio);
    std::lock_guard<std::mutex> guard(lock);
    toc = std::move(fresh);
    if (changed) postMediaChange(false);
    postMediaChange(toc.present);
}

void CdioDrive::postMediaChange(bool present) {
    if (present == knownPresent) return;
    knownPresent = present;
    CdEvent event;
    event.kind = CdEvent::DeviceChange;
    event.code = present ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    event.volume.unitMask = uint32_t(1) << unit;
    events.push_back(event);
}

bool CdioDrive::mediaPresent(bool& present) {
    bool idle;
    {
        std::lock_guard<std::mutex> guard(lock);
        idle = stream == Stream::Idle;
    }
    // While a stream holds a position on the disc, the disc is the one it reads. When the
    // reader is busy with the drive, it reports any change itself once done.
    if (idle) {
        std::unique_lock<std::mutex> io(ioLock, std::try_to_lock);
        if (io.owns_lock()) refreshMedia();
    }
    std::lock_guard<std::mutex> guard(lock);
    present = toc.present;
    return true;
}

bool CdioDrive::trackCount(int& count) {
    std::lock_guard<std::mutex> guard(lock);
    if (!toc.present) return false;
    count = int(toc.tracks.size());
    return true;
}

const TrackInfo* CdioDrive::track(int number) const {
    if (!toc.present || number < 1 || number > int(toc.tracks.size())) return nullptr;
    return &toc.tracks[number - 1];
}

bool CdioDrive::trackIsAudio(int number, bool& audio) {
    std::lock_guard<std::mutex> guard(lock);
    const TrackInfo* info = track(number);
    if (info == nullptr) return false;
    audio = info->audio;
    return true;
}

bool CdioDrive::trackLength(int number, uint32_t& msf) {
    std::lock_guard<std::mutex> guard(lock);
    const TrackInfo* info = track(number);
    if (info == nullptr) return false;
    msf = cdFramesToMsf(info->sectors);
    return true;
}

// The end of the audio tracks that follow one another from the one holding `byte`: play
// on to the end of the disc stops before a data track rather than play its bytes as noise.
int64_t CdioDrive::audioRunEnd(int64_t byte) const {
    int64_t sector = byte / SECTOR_BYTES;
    int64_t end = byte;
    bool inRun = false;
    for (const TrackInfo& info : toc.tracks) {
        bool holds = sector >= info.start && sector < info.start + info.sectors;
        if (holds) inRun = true;
        if (!inRun) continue;
        if (!info.audio || info.sectors == 0) break;
        end = (info.start + info.sectors) * SECTOR_BYTES;
    }
    return end;
}

bool CdioDrive::rangeIsAudio(int64_t begin, int64_t end) const {
    int64_t first = begin / SECTOR_BYTES;
    int64_t last = (end + SECTOR_BYTES - 1) / SECTOR_BYTES; // exclusive
    for (const TrackInfo& info : toc.tracks) {
        bool overlaps = info.start < last && info.start + info.sectors > first;
        if (overlaps && !info.audio) return false;
    }
    return true;
}

void CdioDrive::endRequest(unsigned notice) {
    if (noticePending) {
        CdEvent event;
        event.code = notice;
        event.device = deviceId;
        events.push_back(event);
    }
    noticePending = false;
}

bool CdioDrive::play(std::optional<uint32_t> from, std::optional<uint32_t> to) {
    std::lock_guard<std::mutex> guard(lock);
    int64_t begin = readPos;
    if (from) {
        const TrackInfo* info = track(cdTmsfTrack(*from));
        int64_t offset = cdTmsfFrames(*from);
        if (info == nullptr || offset >= info->sectors) return false;
        begin = (info->start + offset) * SECTOR_BYTES;
    } else if (stream != Stream::Paused) {
        return false;
    }
    int64_t end = audioRunEnd(begin);
    if (to) {
        const TrackInfo* info = track(cdTmsfTrack(*to));
        int64_t offset = cdTmsfFrames(*to);
        if (info == nullptr || offset > info->sectors) return false;
        end = (info->start + offset) * SECTOR_BYTES;
    }
    if (end <= begin || !rangeIsAudio(begin, end)) return false;
    if (!out.isOpen() && !out.open(AudioOutFormat{})) return false;
    endRequest(MCI_NOTIFY_SUPERSEDED);
    out.setPaused(true);
    out.clear();
    readPos = begin;
    endPos = end;
    request++;
    readFailed = false;
    stream = Stream::Playing;
    noticePending = true;
    out.setPaused(false);
    wake.notify_all();
    return true;
}

bool CdioDrive::stop() {
    std::lock_guard<std::mutex> guard(lock);
    endRequest(MCI_NOTIFY_ABORTED);
    out.setPaused(true);
    out.clear();
    stream = Stream::Idle;
    request++;
    return true;
}

// What the device has not taken from the queue yet was not heard: the paused position is
// where the queue starts, and resuming reads from there again.
bool CdioDrive::pause() {
    std::lock_guard<std::mutex> guard(lock);
    if (stream != Stream::Playing) return true;
    endRequest(MCI_NOTIFY_ABORTED);
    out.setPaused(true);
    readPos -= int64_t(out.queued()) & ~int64_t(3);
    out.clear();
    stream = Stream::Paused;
    request++;
    return true;
}

// The tray moves on the reader thread: ejecting takes the drive a second or two. The disc
// counts as gone from the request on.
bool CdioDrive::setDoor(bool open) {
    if (image) return false;
    stop();
    std::lock_guard<std::mutex> guard(lock);
    doorRequest = open;
    if (open) {
        toc = Toc{};
        postMediaChange(false);
    }
    wake.notify_all();
    return true;
}

void CdioDrive::moveDoor(bool open) {
    std::lock_guard<std::mutex> io(ioLock);
    // The kernel refuses to eject a drive that is open more than once: let go of it first.
    closeDisc();
    driver_id_t driver = DRIVER_DEVICE;
    if (open)
        cdio_eject_media_drive(path.c_str());
    else
        cdio_close_tray(path.c_str(), &driver);
}

void CdioDrive::poll(std::vector<CdEvent>& out) {
    std::lock_guard<std::mutex> guard(lock);
    if (stream == Stream::Playing) {
        if (readFailed) {
            endRequest(MCI_NOTIFY_FAILURE);
            stream = Stream::Idle;
            this->out.setPaused(true);
            this->out.clear();
        } else if (readPos >= endPos && this->out.queued() == 0) {
            endRequest(MCI_NOTIFY_SUCCESSFUL);
            stream = Stream::Idle;
            this->out.setPaused(true);
        }
    }
    out.insert(out.end(), events.begin(), events.end());
    events.clear();
}

// Keeps the sound queue half a second ahead of what is heard, reading a few sectors at a
// time without holding `lock`, so that the main thread never waits for the drive. It moves
// the tray, and while no stream plays it watches a drive for a disc coming or going.
void CdioDrive::readerLoop() {
    std::unique_lock<std::mutex> guard(lock);
    auto nextWatch = std::chrono::steady_clock::now();
    std::vector<uint8_t> buffer(CHUNK_SECTORS * SECTOR_BYTES);
    while (!quit) {
        if (doorRequest) {
            bool open = *doorRequest;
            doorRequest.reset();
            guard.unlock();
            moveDoor(open);
            guard.lock();
            continue;
        }
        if (stream == Stream::Playing && !readFailed && readPos < endPos &&
            out.queued() < QUEUE_AHEAD) {
            int64_t first = readPos / SECTOR_BYTES;
            int64_t last = (endPos + SECTOR_BYTES - 1) / SECTOR_BYTES;
            int count = int(std::min<int64_t>(CHUNK_SECTORS, last - first));
            uint64_t forRequest = request;
            guard.unlock();
            bool ok;
            {
                std::lock_guard<std::mutex> io(ioLock);
                ok = readSectors(first, count, buffer.data());
            }
            guard.lock();
            if (forRequest != request) continue;
            if (!ok) {
                readFailed = true;
                continue;
            }
            int64_t chunkStart = first * SECTOR_BYTES;
            int64_t chunkEnd = std::min(chunkStart + count * SECTOR_BYTES, endPos);
            out.queue(buffer.data() + (readPos - chunkStart), size_t(chunkEnd - readPos));
            readPos = chunkEnd;
            continue;
        }
        if (!image && stream != Stream::Playing && std::chrono::steady_clock::now() >= nextWatch) {
            guard.unlock();
            {
                std::lock_guard<std::mutex> io(ioLock);
                refreshMedia();
            }
            guard.lock();
            nextWatch = std::chrono::steady_clock::now() + WATCH_PERIOD;
            continue;
        }
        wake.wait_for(guard, stream == Stream::Playing ? 10ms : 250ms);
    }
}

} // namespace

std::unique_ptr<CdDevice> cdioDriveOpen(const char* path) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { cdio_log_set_handler(quietLog); });
    std::string chosen = path != nullptr ? path : "";
    bool isDrive = path != nullptr && cdio_is_device(path, DRIVER_DEVICE);
    int unit = 0;
    char** drives = cdio_get_devices(DRIVER_DEVICE);
    for (int i = 0; drives != nullptr && drives[i] != nullptr; i++) {
        if (path == nullptr || chosen == drives[i]) {
            chosen = drives[i];
            unit = i;
            isDrive = true;
            break;
        }
    }
    cdio_free_device_list(drives);
    if (chosen.empty()) return nullptr;
    auto drive = std::make_unique<CdioDrive>(chosen, unit);
    if (!drive->start(isDrive)) return nullptr;
    return drive;
}
