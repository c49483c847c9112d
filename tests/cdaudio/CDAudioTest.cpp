// CDAudio's rules against a scripted drive: which play requests reach the drive and with
// which positions, and how notices and disc changes move the play state and track list.
#include "FakeCdDrive.h"

#include "foundation/CDAudio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Only the unit mask is set here; the notice's type and flags keep whatever CdVolumeNotice's
// default construction gives them, and arrive() relies on that being enough for CDAudio to take it
// as a disc arrival.
CdVolumeNotice volume(uint32_t unitMask) {
    CdVolumeNotice notice;
    notice.unitMask = unitMask;
    return notice;
}

// Track 1 audio (4:10.05), track 2 data, track 3 audio (3:00.00).
class CDAudioTest : public ::testing::Test {
protected:
    // init() logs "open" and whatever requests it makes; clearing the log afterwards lets each
    // test compare only the requests that follow.
    void SetUp() override {
        s->tracks = {
            {true, cdMakeMsf(4, 10, 5)}, {false, cdMakeMsf(0, 30, 0)}, {true, cdMakeMsf(3, 0, 0)}};
        ASSERT_TRUE(cd.init());
        s->log.clear();
    }
    void arrive() {
        // FAKE_UNIT is 3, so the mask is 8, the one unit FakeCdDrive::unitIsCdrom accepts.
        CdVolumeNotice notice = volume(1u << FAKE_UNIT);
        cd.onDeviceChange(DBT_DEVICEARRIVAL, &notice);
    }

    // Each call of the factory builds a new FakeCdDrive on this same state, and each fake takes a
    // fresh id from cdNextDeviceId, so reopening changes getDevice().
    std::shared_ptr<FakeDriveState> s = std::make_shared<FakeDriveState>();
    CDAudio cd{[this] { return std::make_unique<FakeCdDrive>(s); }};
};

TEST_F(CDAudioTest, InitReadsTheTrackList) {
    EXPECT_TRUE(cd.isOpened());
    EXPECT_TRUE(cd.isTrackListValid());
    EXPECT_EQ(cd.getTrackCount(), 3);
    EXPECT_EQ(cd.getDevice(), s->id);
    EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);
}

// One playTrack call with a given play-through setting, and the single log line it must produce.
struct PlayCase {
    const char* name;
    int track;
    bool playThrough;
    const char* request; // what reaches the drive; null: nothing, and playTrack fails
};

class CDAudioPlayTest : public CDAudioTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(CDAudioPlayTest, RequestReachingTheDrive) {
    const PlayCase& c = GetParam();
    cd.setPlayThrough(c.playThrough);
    EXPECT_EQ(cd.playTrack(c.track), c.request != nullptr);
    if (c.request == nullptr) {
        EXPECT_THAT(s->log, IsEmpty());
        EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);
        EXPECT_EQ(cd.getCurrentTrack(), 0);
    } else {
        EXPECT_THAT(s->log, ElementsAre(c.request));
        EXPECT_EQ(cd.getPlayState(), CDAudio::PLAYING);
        EXPECT_EQ(cd.getCurrentTrack(), c.track);
    }
}

// fakeTmsf prints track:mm:ss:ff, so track 1 of length 4:10.05 gives an end of "1:04:10:05". The
// start is the track at 00:00:00, play-through leaves the end unset ("-"), and the data track 2 is
// refused even with play-through.
INSTANTIATE_TEST_SUITE_P(
    Tracks, CDAudioPlayTest,
    ::testing::Values(PlayCase{"Zero", 0, false, nullptr}, PlayCase{"Negative", -1, false, nullptr},
                      PlayCase{"AboveCount", 4, false, nullptr},
                      PlayCase{"DataTrack", 2, false, nullptr},
                      PlayCase{"DataTrackThrough", 2, true, nullptr},
                      PlayCase{"FirstToItsEnd", 1, false, "play 1:00:00:00 1:04:10:05"},
                      PlayCase{"LastToItsEnd", 3, false, "play 3:00:00:00 3:03:00:00"},
                      PlayCase{"FirstThrough", 1, true, "play 1:00:00:00 -"},
                      PlayCase{"LastThrough", 3, true, "play 3:00:00:00 -"}),
    [](const auto& info) { return std::string(info.param.name); });

// Switching tracks during play puts a "stop" in the log before the new play.
TEST_F(CDAudioTest, PlayWhilePlayingStopsFirst) {
    ASSERT_TRUE(cd.playTrack(1));
    ASSERT_TRUE(cd.playTrack(3));
    EXPECT_THAT(s->log,
                ElementsAre("play 1:00:00:00 1:04:10:05", "stop", "play 3:00:00:00 3:03:00:00"));
}

// After a pause no start is given, so the drive goes on from the paused position; the end
// is still that of the track now asked for.
TEST_F(CDAudioTest, PlayAfterPauseResumesAndEndsWithTheRequestedTrack) {
    ASSERT_TRUE(cd.playTrack(1));
    cd.pause();
    EXPECT_EQ(cd.getPlayState(), CDAudio::PAUSED);
    ASSERT_TRUE(cd.playTrack(3));
    EXPECT_THAT(s->log, ElementsAre("play 1:00:00:00 1:04:10:05", "pause", "play - 3:03:00:00"));
    EXPECT_EQ(cd.getPlayState(), CDAudio::PLAYING);
    EXPECT_EQ(cd.getCurrentTrack(), 3);

    // Paused again and with play-through, neither start nor end is given.
    cd.pause();
    cd.setPlayThrough(true);
    ASSERT_TRUE(cd.playTrack(1));
    EXPECT_EQ(s->log.back(), "play - -");
}

// On a stopped disc neither stop nor pause reaches the drive; on a paused disc stop reaches
// nothing either, and a second pause is not sent.
TEST_F(CDAudioTest, StopAndPauseActOnlyOnAPlayingDisc) {
    cd.stop();
    cd.pause();
    EXPECT_THAT(s->log, IsEmpty());
    EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);

    ASSERT_TRUE(cd.playTrack(1));
    cd.pause();
    cd.stop(); // a paused disc stays paused
    cd.pause();
    EXPECT_THAT(s->log, ElementsAre("play 1:00:00:00 1:04:10:05", "pause"));
    EXPECT_EQ(cd.getPlayState(), CDAudio::PAUSED);
}

TEST_F(CDAudioTest, RefusedPlayRequestChangesNothing) {
    ASSERT_TRUE(cd.playTrack(1));
    cd.pause();
    // FakeCdDrive::play still logs the request but reports failure, so CDAudio must keep its
    // paused state and old track.
    s->playFails = true;
    EXPECT_FALSE(cd.playTrack(3));
    EXPECT_EQ(cd.getPlayState(), CDAudio::PAUSED);
    EXPECT_EQ(cd.getCurrentTrack(), 1);
}

// result is onMciNotify's return value: 0 where the table's cases treat the notice as this
// drive's, 1 for an unknown code or a foreign device id.
struct NoticeCase {
    const char* name;
    CDAudio::PlayState before;
    unsigned code;
    bool otherDevice;
    int result;
    CDAudio::PlayState after;
    bool listValidAfter;
};

class CDAudioNoticeTest : public CDAudioTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(CDAudioNoticeTest, StateAfterNotice) {
    const NoticeCase& c = GetParam();
    if (c.before != CDAudio::STOPPED) {
        ASSERT_TRUE(cd.playTrack(1));
    }
    if (c.before == CDAudio::PAUSED) cd.pause();
    // s->id + 1000 stands for an id that is not the open drive's.
    EXPECT_EQ(cd.onMciNotify(c.code, c.otherDevice ? s->id + 1000 : s->id), c.result);
    EXPECT_EQ(cd.getPlayState(), c.after);
    EXPECT_EQ(cd.isTrackListValid(), c.listValidAfter);
}

// Short aliases keep the table rows below readable.
constexpr auto STOPPED = CDAudio::STOPPED;
constexpr auto PLAYING = CDAudio::PLAYING;
constexpr auto PAUSED = CDAudio::PAUSED;

// A successful end stops only a playing disc; superseded and aborted leave the state as it is; a
// failure invalidates the track list and stops a playing disc but leaves a paused one paused.
INSTANTIATE_TEST_SUITE_P(
    Notices, CDAudioNoticeTest,
    ::testing::Values(
        NoticeCase{"EndOfPlay", PLAYING, MCI_NOTIFY_SUCCESSFUL, false, 0, STOPPED, true},
        NoticeCase{"EndWhilePaused", PAUSED, MCI_NOTIFY_SUCCESSFUL, false, 0, PAUSED, true},
        NoticeCase{"Superseded", PLAYING, MCI_NOTIFY_SUPERSEDED, false, 0, PLAYING, true},
        NoticeCase{"Aborted", PLAYING, MCI_NOTIFY_ABORTED, false, 0, PLAYING, true},
        NoticeCase{"Failure", PLAYING, MCI_NOTIFY_FAILURE, false, 0, STOPPED, false},
        NoticeCase{"FailureWhilePaused", PAUSED, MCI_NOTIFY_FAILURE, false, 0, PAUSED, false},
        NoticeCase{"UnknownCode", PLAYING, 0x10, false, 1, PLAYING, true},
        NoticeCase{"OtherDevice", PLAYING, MCI_NOTIFY_FAILURE, true, 1, PLAYING, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Notices arrive through poll(), as the drive reports them.
TEST_F(CDAudioTest, FailureNoticeStopsTheDrive) {
    ASSERT_TRUE(cd.playTrack(1));
    // notify tags the event with s->id, the drive opened last, so poll delivers it as this
    // drive's.
    s->notify(MCI_NOTIFY_FAILURE);
    cd.poll();
    EXPECT_THAT(s->log, ElementsAre("play 1:00:00:00 1:04:10:05", "stop"));
    // The next request reads the track list again.
    s->statusQueries = 0;
    EXPECT_TRUE(cd.playTrack(1));
    EXPECT_EQ(s->statusQueries, 1);
}

TEST_F(CDAudioTest, EjectThenDiscArrival) {
    ASSERT_TRUE(cd.playTrack(1));
    // Opening the door stops play before the door request and drops the track list.
    cd.openDoor();
    EXPECT_THAT(s->log, ElementsAre("play 1:00:00:00 1:04:10:05", "stop", "door open"));
    EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);
    EXPECT_FALSE(cd.isTrackListValid());

    s->present = false;
    EXPECT_FALSE(cd.playTrack(1));
    cd.closeDoor();
    EXPECT_EQ(s->log.back(), "door closed");

    s->present = true;
    // The fourth track is visible only through the arrival notice, which must read the list again.
    s->tracks.push_back({true, cdMakeMsf(1, 0, 0)});
    arrive();
    EXPECT_TRUE(cd.isTrackListValid());
    EXPECT_EQ(cd.getTrackCount(), 4);
    EXPECT_TRUE(cd.playTrack(4)); // no new init needed
}

// The paused position does not survive an eject: after the disc returns, play starts at the
// track's beginning.
TEST_F(CDAudioTest, EjectingAPausedDiscStopsIt) {
    ASSERT_TRUE(cd.playTrack(1));
    cd.pause();
    cd.openDoor();
    EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);
    EXPECT_THAT(s->log, ElementsAre("play 1:00:00:00 1:04:10:05", "pause", "stop", "door open"));
    cd.closeDoor();
    arrive();
    ASSERT_TRUE(cd.playTrack(3));
    EXPECT_EQ(s->log.back(), "play 3:00:00:00 3:03:00:00"); // from the start, not resumed
}

TEST_F(CDAudioTest, RemovalInvalidatesTheListAndEndsAPause) {
    ASSERT_TRUE(cd.playTrack(1));
    cd.pause();
    s->present = false;
    // The mask is 0x88: bit 3 for the fake unit plus bit 7, which the fake does not treat as a CD
    // drive.
    CdVolumeNotice notice = volume(1u << FAKE_UNIT | 1u << 7); // the lowest bit names the drive
    cd.onDeviceChange(DBT_DEVICEREMOVECOMPLETE, &notice);
    EXPECT_FALSE(cd.isTrackListValid());
    EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);
}

struct IgnoredNotice {
    const char* name;
    unsigned event;
    CdVolumeNotice data;
};

class CDAudioIgnoredNoticeTest : public CDAudioTest,
                                 public ::testing::WithParamInterface<IgnoredNotice> {};

// Each notice is given twice, with its data and with null, and neither may read the drive's
// status.
TEST_P(CDAudioIgnoredNoticeTest, TrackListIsNotRead) {
    s->statusQueries = 0;
    CdVolumeNotice data = GetParam().data;
    cd.onDeviceChange(GetParam().event, &data);
    cd.onDeviceChange(GetParam().event, nullptr);
    EXPECT_EQ(s->statusQueries, 0);
    EXPECT_TRUE(cd.isTrackListValid());
}

CdVolumeNotice notice(uint32_t type, uint32_t mask, uint16_t flags) {
    CdVolumeNotice n;
    n.deviceType = type;
    n.unitMask = mask;
    n.flags = flags;
    return n;
}

// 1u << 3, the unit the fake reports as a CD drive.
constexpr uint32_t OUR_UNIT = 1u << FAKE_UNIT;

// Each row breaks one condition of an arrival: an empty mask, unit 0 (not a CD drive), flags
// without DBTF_MEDIA, a device type other than DBT_DEVTYP_VOLUME, or an event other than
// DBT_DEVICEARRIVAL.
INSTANTIATE_TEST_SUITE_P(
    Notices, CDAudioIgnoredNoticeTest,
    ::testing::Values(
        IgnoredNotice{"NoDrive", DBT_DEVICEARRIVAL, notice(DBT_DEVTYP_VOLUME, 0, DBTF_MEDIA)},
        IgnoredNotice{"NotACdDrive", DBT_DEVICEARRIVAL, notice(DBT_DEVTYP_VOLUME, 1u, DBTF_MEDIA)},
        IgnoredNotice{"WholeDrive", DBT_DEVICEARRIVAL, notice(DBT_DEVTYP_VOLUME, OUR_UNIT, 0)},
        IgnoredNotice{"NotAVolume", DBT_DEVICEARRIVAL, notice(5, OUR_UNIT, DBTF_MEDIA)},
        IgnoredNotice{"OtherEvent", 0x8001, notice(DBT_DEVTYP_VOLUME, OUR_UNIT, DBTF_MEDIA)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CDAudioTest, NoDiscAtInit) {
    // A second player on the same state; its init opens a drive with a new id, and s->present is
    // cleared before that init.
    CDAudio empty{[this] { return std::make_unique<FakeCdDrive>(s); }};
    s->present = false;
    // With no disc, init still succeeds because the drive opened; only the track list is missing.
    EXPECT_TRUE(empty.init());
    EXPECT_FALSE(empty.isTrackListValid());
    EXPECT_FALSE(empty.playTrack(1));

    s->present = true;
    s->statusFails = true;
    // A failing status query and a disc with no tracks both leave the list invalid.
    empty.readTrackList();
    EXPECT_FALSE(empty.isTrackListValid());
    s->statusFails = false;
    s->tracks.clear();
    empty.readTrackList();
    EXPECT_FALSE(empty.isTrackListValid());
}

TEST_F(CDAudioTest, NoDrive) {
    // The factory yields no drive, so every later call must work without one; onMciNotify returns
    // 1 for any device.
    CDAudio none{[] { return std::unique_ptr<CdDevice>(); }};
    EXPECT_FALSE(none.init());
    EXPECT_FALSE(none.isOpened());
    EXPECT_FALSE(none.playTrack(1));
    none.pause();
    none.openDoor();
    none.poll();
    EXPECT_EQ(none.onMciNotify(MCI_NOTIFY_SUCCESSFUL, 0), 1);
}

TEST_F(CDAudioTest, ShutdownResetsEverythingAndInitAgainReopens) {
    cd.setPlayThrough(true);
    ASSERT_TRUE(cd.playTrack(3));
    unsigned first = cd.getDevice();
    // init on an open player stops the play, closes the drive and opens a new one, whose id
    // differs, so a notice for the old id is no longer this drive's.
    ASSERT_TRUE(cd.init());
    EXPECT_THAT(s->log, ElementsAre("play 3:00:00:00 -", "stop", "close", "open"));
    EXPECT_NE(cd.getDevice(), first);
    EXPECT_EQ(cd.onMciNotify(MCI_NOTIFY_SUCCESSFUL, first), 1);

    // shutdown also sets play-through back to false and the device id to 0.
    cd.shutdown();
    EXPECT_FALSE(cd.isOpened());
    EXPECT_FALSE(cd.isTrackListValid());
    EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);
    EXPECT_FALSE(cd.getPlayThrough());
    EXPECT_EQ(cd.getDevice(), 0u);
    EXPECT_EQ(cd.getTrackCount(), 0);
    EXPECT_EQ(cd.getCurrentTrack(), 0);
}

} // namespace
