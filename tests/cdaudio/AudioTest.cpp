// Audio::playSound through SDL: the "disk" driver shows what was played, the "dummy" driver
// stands for a machine whose sound plays unseen, and an unknown driver for one without sound.
#include "SoundCapture.h"

#include "foundation/Audio.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int RATE = 22050;

std::string le32(uint32_t v) {
    return {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
}
std::string le16(uint16_t v) {
    return {char(v & 0xff), char(v >> 8 & 0xff)};
}

// A wave file of 16-bit mono samples; `format` 1 is plain PCM.
std::string wave(const std::string& samples, uint16_t format = 1) {
    std::string fmt = le16(format) + le16(1) + le32(RATE) + le32(RATE * 2) + le16(2) + le16(16);
    return "RIFF" + le32(uint32_t(4 + 8 + fmt.size() + 8 + samples.size())) + "WAVE" + "fmt " +
           le32(uint32_t(fmt.size())) + fmt + "data" + le32(uint32_t(samples.size())) + samples;
}

class AudioTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& bytes) {
        TempDir::write(dir.file(name), bytes);
        return dir.file(name);
    }
    bool playOut() {
        return waitFor([this] { return !audio.isPlaying(); }, [] {}, 10);
    }

    TempDir dir;
    const std::string first = toneSamples(RATE / 5, 1, 50, 2000);
    const std::string second = toneSamples(RATE / 10, 1, 20, 6000);
    Audio audio;
};

// A request while a sound plays is dropped without cutting the sound short; once the
// sound has ended the next one plays.
TEST_F(AudioTest, PlaysInTheBackgroundOneSoundAtATime) {
    SoundCapture capture(dir);
    std::string a = file("a.wav", wave(first)), b = file("b.wav", wave(second));
    ASSERT_TRUE(audio.init());
    EXPECT_TRUE(audio.playSound(a.c_str()));
    EXPECT_TRUE(audio.isPlaying());
    EXPECT_FALSE(audio.playSound(b.c_str()));
    ASSERT_TRUE(playOut());
    EXPECT_TRUE(audio.playSound(b.c_str()));
    ASSERT_TRUE(playOut());
    audio.shutdown();
    std::string sound = capture.played(2);
    EXPECT_EQ(sound.size(), first.size() + second.size());
    EXPECT_TRUE(sound == first + second);
}

struct BadFile {
    const char* name;
    const char* bytes; // null: no file
    size_t size;
};

class AudioBadFileTest : public AudioTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(AudioBadFileTest, PlaysNothing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string path = dir.file("bad.wav");
    if (GetParam().bytes != nullptr) TempDir::write(path, {GetParam().bytes, GetParam().size});
    ASSERT_TRUE(audio.init());
    EXPECT_FALSE(audio.playSound(path.c_str()));
    EXPECT_FALSE(audio.isPlaying());
    EXPECT_FALSE(audio.playSound(nullptr));
    // A good file still plays afterwards.
    EXPECT_TRUE(audio.playSound(file("good.wav", wave(first)).c_str()));
    audio.shutdown();
    unsetenv("SDL_AUDIODRIVER");
}

const std::string kCut = wave(toneSamples(100, 1, 20, 2000)).substr(0, 30);
const std::string kCompressed = wave(toneSamples(100, 1, 20, 2000), 0x55);
const std::string kNoSamples = wave("");

INSTANTIATE_TEST_SUITE_P(
    Files, AudioBadFileTest,
    ::testing::Values(BadFile{"Missing", nullptr, 0}, BadFile{"Empty", "", 0},
                      BadFile{"NotAWave", "RIFX\0\0\0\0junkjunkjunk", 20},
                      BadFile{"CutInTheHeader", kCut.data(), kCut.size()},
                      BadFile{"UnknownEncoding", kCompressed.data(), kCompressed.size()},
                      BadFile{"NoSamples", kNoSamples.data(), kNoSamples.size()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, WithoutASoundDeviceNothingPlays) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string a = file("a.wav", wave(first));
    EXPECT_TRUE(audio.init());
    EXPECT_FALSE(audio.playSound(a.c_str()));
    EXPECT_FALSE(audio.isPlaying());
    audio.shutdown();
    unsetenv("SDL_AUDIODRIVER");
}

// While sound plays the program can still be interrupted: SDL takes no signal for itself.
TEST_F(AudioTest, SoundLeavesTheStopSignalsAlone) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct sigaction before[2], after[2];
    sigaction(SIGINT, nullptr, &before[0]);
    sigaction(SIGTERM, nullptr, &before[1]);
    ASSERT_TRUE(audio.playSound(file("tone.wav", wave(first)).c_str()));
    sigaction(SIGINT, nullptr, &after[0]);
    sigaction(SIGTERM, nullptr, &after[1]);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << i;
}

} // namespace
