// A scripted CD drive: the test sets the disc and queues the notices the next poll
// reports; the drive writes every request it obeys into a log the test reads.
#pragma once

#include "platform/CdDevice.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct FakeTrack {
    bool audio;
    uint32_t length; // MSF
};

// Shared by the test and the drive, so that it outlives the drive CDAudio closes.
struct FakeDriveState {
    bool present = true;
    std::vector<FakeTrack> tracks;
    bool statusFails = false;
    bool playFails = false;
    unsigned id = 0; // of the drive opened last
    int statusQueries = 0;
    std::vector<std::string> log;
    std::vector<CdEvent> pending;

    // Queues a notice for the request made last.
    void notify(unsigned code) {
        CdEvent event;
        event.code = code;
        event.device = id;
        pending.push_back(event);
    }
};

constexpr int FAKE_UNIT = 3;

inline std::string fakeTmsf(std::optional<uint32_t> tmsf) {
    if (!tmsf) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u:%02u", *tmsf & 0xff, *tmsf >> 8 & 0xff,
                  *tmsf >> 16 & 0xff, *tmsf >> 24);
    return text;
}

class FakeCdDrive : public CdDevice {
public:
    explicit FakeCdDrive(std::shared_ptr<FakeDriveState> state) : s(std::move(state)) {
        s->id = deviceId;
        s->log.push_back("open");
    }
    ~FakeCdDrive() override { s->log.push_back("close"); }

    unsigned id() const override { return deviceId; }
    bool mediaPresent(bool& present) override {
        s->statusQueries++;
        present = s->present;
        return !s->statusFails;
    }
    bool trackCount(int& count) override {
        count = int(s->tracks.size());
        return !s->statusFails && s->present;
    }
    bool trackIsAudio(int track, bool& audio) override {
        if (!valid(track)) return false;
        audio = s->tracks[track - 1].audio;
        return true;
    }
    bool trackLength(int track, uint32_t& msf) override {
        if (!valid(track)) return false;
        msf = s->tracks[track - 1].length;
        return true;
    }
    bool play(std::optional<uint32_t> from, std::optional<uint32_t> to) override {
        s->log.push_back("play " + fakeTmsf(from) + " " + fakeTmsf(to));
        return !s->playFails;
    }
    bool stop() override { return record("stop"); }
    bool pause() override { return record("pause"); }
    bool setDoor(bool open) override { return record(open ? "door open" : "door closed"); }
    bool unitIsCdrom(int unit) override { return unit == FAKE_UNIT; }
    void poll(std::vector<CdEvent>& events) override {
        events.insert(events.end(), s->pending.begin(), s->pending.end());
        s->pending.clear();
    }

private:
    bool valid(int track) const {
        return !s->statusFails && s->present && track >= 1 && track <= int(s->tracks.size());
    }
    bool record(const char* what) {
        s->log.push_back(what);
        return true;
    }

    const unsigned deviceId = cdNextDeviceId();
    std::shared_ptr<FakeDriveState> s;
};
