// CDAudio with real parts: a CUE/BIN disc image read through libcdio, played into SDL's
// disk driver. Track 1 is data; tracks 2 and 3 are audio, each its own tone.
#include "SoundCapture.h"

#include "foundation/CDAudio.h"
#include "platform/CdDriveCdio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

constexpr int SECTOR = 2352;
constexpr int FRAMES_PER_SECTOR = SECTOR / 4;
constexpr int DATA_SECTORS = 20, TRACK2_SECTORS = 30, TRACK3_SECTORS = 23;

std::string msf(int sector) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", sector / 75 / 60, sector / 75 % 60,
                  sector % 75);
    return text;
}

class CdImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string cue = "FILE \"disc.bin\" BINARY\n"
                          "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 01 " +
                          msf(DATA_SECTORS) + "\n  TRACK 03 AUDIO\n    INDEX 01 " +
                          msf(DATA_SECTORS + TRACK2_SECTORS) + "\n";
        TempDir::write(dir.file("disc.cue"), cue);
        TempDir::write(bin, std::string(DATA_SECTORS * SECTOR, '\0') + track2 + track3);
    }

    bool playToEnd() {
        return waitFor([this] { return cd.getPlayState() != CDAudio::PLAYING; },
                       [this] { cd.poll(); });
    }
    // Closes the sound device, so that everything played is in the file.
    std::string played() {
        cd.shutdown();
        return capture.played(4);
    }

    TempDir dir;
    SoundCapture capture{dir};
    const std::string bin = dir.file("disc.bin");
    const std::string track2 = toneSamples(TRACK2_SECTORS * FRAMES_PER_SECTOR, 2, 100, 3000);
    const std::string track3 = toneSamples(TRACK3_SECTORS * FRAMES_PER_SECTOR, 2, 37, 5000);
    CDAudio cd{[this] { return cdioDriveOpen(dir.file("disc.cue").c_str()); }};
};

TEST_F(CdImageTest, PlaysOneTrackToItsEndAndRefusesTheDataTrack) {
    ASSERT_TRUE(cd.init());
    EXPECT_TRUE(cd.isTrackListValid());
    EXPECT_EQ(cd.getTrackCount(), 3);
    EXPECT_FALSE(cd.playTrack(1));
    ASSERT_TRUE(cd.playTrack(2));
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);
    std::string sound = played();
    EXPECT_EQ(sound.size(), track2.size());
    EXPECT_TRUE(sound == track2);
}

TEST_F(CdImageTest, PlayThroughRunsToTheEndOfTheDisc) {
    ASSERT_TRUE(cd.init());
    cd.setPlayThrough(true);
    ASSERT_TRUE(cd.playTrack(2));
    ASSERT_TRUE(playToEnd());
    std::string sound = played();
    EXPECT_EQ(sound.size(), track2.size() + track3.size());
    EXPECT_TRUE(sound == track2 + track3);
}

// Whatever the moment of the pause, nothing is lost or heard twice.
TEST_F(CdImageTest, PlayAfterPauseResumesWhereItStopped) {
    ASSERT_TRUE(cd.init());
    cd.setPlayThrough(true);
    ASSERT_TRUE(cd.playTrack(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    cd.poll();
    cd.pause();
    ASSERT_EQ(cd.getPlayState(), CDAudio::PAUSED);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cd.poll();
    EXPECT_EQ(cd.getPlayState(), CDAudio::PAUSED);
    ASSERT_TRUE(cd.playTrack(2));
    ASSERT_TRUE(playToEnd());
    std::string sound = played();
    EXPECT_EQ(sound.size(), track2.size() + track3.size());
    EXPECT_TRUE(sound == track2 + track3);
}

// The first request is cut where it was, with nothing of it after the second's samples.
TEST_F(CdImageTest, PlayWhilePlayingSwitchesCleanly) {
    ASSERT_TRUE(cd.init());
    ASSERT_TRUE(cd.playTrack(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(cd.playTrack(3));
    ASSERT_TRUE(playToEnd());
    std::string sound = played();
    ASSERT_GE(sound.size(), track3.size());
    size_t cut = sound.size() - track3.size();
    EXPECT_TRUE(sound.substr(cut) == track3);
    EXPECT_TRUE(sound.substr(0, cut) == track2.substr(0, cut));
}

// A track that lies past the end of a cut-off image has nothing to play; the tracks before
// the cut play what there is.
TEST_F(CdImageTest, TruncatedImage) {
    std::filesystem::resize_file(bin, 40 * SECTOR);
    ASSERT_TRUE(cd.init());
    EXPECT_FALSE(cd.playTrack(3));
    ASSERT_TRUE(cd.playTrack(2));
    ASSERT_TRUE(playToEnd());
    EXPECT_TRUE(played() == track2.substr(0, (40 - DATA_SECTORS) * SECTOR));
}

// The disc stops being readable in the middle of play: the failure notice stops the player
// and the track list must be read again.
TEST_F(CdImageTest, ReadFailureWhilePlaying) {
    ASSERT_TRUE(cd.init());
    std::filesystem::resize_file(bin, 40 * SECTOR);
    cd.setPlayThrough(true);
    ASSERT_TRUE(cd.playTrack(2));
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(cd.getPlayState(), CDAudio::STOPPED);
    EXPECT_FALSE(cd.isTrackListValid());
}

struct BrokenImage {
    const char* name;
    const char* cue; // null: no file at all
};

class CdBrokenImageTest : public CdImageTest, public ::testing::WithParamInterface<BrokenImage> {};

// libcdio falls back on a BIN of the same name when a CUE sheet does not parse, so the
// BIN goes too.
TEST_P(CdBrokenImageTest, InitFailsQuietly) {
    std::filesystem::remove(dir.file("disc.cue"));
    std::filesystem::remove(bin);
    if (GetParam().cue != nullptr) TempDir::write(dir.file("disc.cue"), GetParam().cue);
    EXPECT_FALSE(cd.init());
    EXPECT_FALSE(cd.isOpened());
    EXPECT_FALSE(cd.playTrack(2));
}

INSTANTIATE_TEST_SUITE_P(
    Images, CdBrokenImageTest,
    ::testing::Values(BrokenImage{"Missing", nullptr}, BrokenImage{"Empty", ""},
                      BrokenImage{"NotADisc", "this is not a disc\n\x01\x02\xff"},
                      BrokenImage{"DataFileMissing", "FILE \"gone.bin\" BINARY\n"
                                                     "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct HostileImage {
    const char* name;
    const char* cue;
    int binSectors;
};

class CdHostileImageTest : public CdImageTest,
                           public ::testing::WithParamInterface<HostileImage> {};

// Images a fuzzer found: every play ends or fails, and closing never waits for the reader.
TEST_P(CdHostileImageTest, PlaysEndAndShutdownIsQuick) {
    TempDir::write(dir.file("disc.cue"), GetParam().cue);
    std::filesystem::resize_file(bin, GetParam().binSectors * SECTOR);
    if (cd.init()) {
        cd.setPlayThrough(true);
        for (int track = 1; track <= cd.getTrackCount(); ++track) {
            if (!cd.playTrack(track)) continue;
            EXPECT_TRUE(waitFor([this] { return cd.getPlayState() != CDAudio::PLAYING; },
                                [this] { cd.poll(); }, 10))
                << "track " << track;
        }
        // A play left running while the program quits.
        if (cd.getTrackCount() > 0) cd.playTrack(cd.getTrackCount());
    }
    const auto start = std::chrono::steady_clock::now();
    cd.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(
    Images, CdHostileImageTest,
    ::testing::Values(
        // No FILE and no INDEX: the BIN of the same name, the track starting before the disc.
        HostileImage{"TrackBeforeTheDisc", "  TRACK 01 AUDIO", 60},
        HostileImage{"TrackPastTheBin",
                     "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                     "  TRACK 02 AUDIO\n    INDEX 01 00:00:50\n  TRACK 03 AUDIO\n"
                     "    INDEX 01 00:09:00\n",
                     60},
        HostileImage{"IndexZeroOnly",
                     "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
                     "  TRACK 02 AUDIO\n    INDEX 00 00:00:30\n",
                     60}),
    [](const auto& info) { return std::string(info.param.name); });

// Only CUE/BIN and TOC images are opened, by their names: a file in another image format
// (here the start of an NRG image, whose reader trusts its offsets) is not a disc.
TEST(CdImageFormats, OtherImageFormatsAreNotOpened) {
    TempDir dir;
    std::string nrg(76, '\0');
    nrg.replace(0, 4, "NER5");
    nrg.replace(64, 4, "NER5");
    nrg[75] = 8;
    for (const char* name : {"disc.nrg", "disc.iso", "disc"}) {
        TempDir::write(dir.file(name), nrg);
        EXPECT_EQ(cdioDriveOpen(dir.file(name).c_str()), nullptr) << name;
    }
}

} // namespace
