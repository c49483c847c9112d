// The fernwick program as a whole process under the test's own X server.
#include "../support/XServer.h"
#include "../support/XWindows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kProgram = FW_BINARY_DIR "/fernwick";
const std::string kData = FW_SOURCE_DIR "/data";

TEST(Program, StartsDrawsAndEndsWithZeroWhenClosed) {
    ChildProcess fernwick(kProgram, {}, kData);
    const std::string window = waitForWindow("D_Adarar3E");
    ASSERT_FALSE(window.empty()) << fernwick.stderrText();
    EXPECT_TRUE(fernwick.running());
    ASSERT_TRUE(sendCloseRequest(window));
    EXPECT_EQ(fernwick.wait(), 0) << fernwick.stderrText();
}

TEST(Program, RunsTheTreeAndABoundKeyQuitsWithZero) {
    ChildProcess fernwick(kProgram, {}, kData);
    const std::string window = waitForWindow("D_Adarar3E");
    ASSERT_FALSE(window.empty()) << fernwick.stderrText();
    // The demo tree is drawn somewhere in the view (a sanitizer build takes its time).
    size_t lit = 0;
    for (int tries = 0; tries < 50 && lit <= 1000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<uint8_t> view = windowRegion(window, 0, 25 + 100, 640, 355);
        lit = 0;
        for (size_t i = 0; i + 2 < view.size(); i += 3)
            if (view[i] || view[i + 1] || view[i + 2]) ++lit;
    }
    EXPECT_GT(lit, 1000u);
    EXPECT_TRUE(fernwick.running());
    // Typed into the console as a user would: open it, bind, close it, press the key. The
    // console's key and q are held across frames, since a tap between two frames is never
    // seen as pressed, and a frame of the tree can take long in a sanitizer build.
    const std::string toggle = " keydown grave sleep 0.5 keyup grave ";
    commandOutput("xdotool mousemove --window " + window + " 300 300" + toggle +
                  "type 'bind q quit'");
    commandOutput("xdotool key Return" + toggle);
    commandOutput("xdotool keydown q");
    EXPECT_EQ(fernwick.wait(30), 0) << fernwick.stderrText();
    commandOutput("xdotool keyup q");
}

// Any X client may ask for any window size: the largest X allows is survived, and the
// program still ends normally afterwards.
TEST(Program, SurvivesTheLargestWindow) {
    ChildProcess fernwick(kProgram, {}, kData);
    const std::string window = waitForWindow("D_Adarar3E");
    ASSERT_FALSE(window.empty()) << fernwick.stderrText();
    for (const char* size : {"32767 32767", "1 1", "16384 32767"}) {
        commandOutput("xdotool windowsize " + window + " " + size);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ASSERT_TRUE(fernwick.running()) << size << fernwick.stderrText();
    }
    ASSERT_TRUE(sendCloseRequest(window));
    EXPECT_EQ(fernwick.wait(), 0) << fernwick.stderrText();
}

class ProgramStopSignal : public ::testing::TestWithParam<int> {};

// Interrupted, terminated or hung up, the program ends as when its window is closed.
TEST_P(ProgramStopSignal, EndsTheProgramAsAWindowCloseDoes) {
    ChildProcess fernwick(kProgram, {}, kData, {"SDL_AUDIODRIVER=dummy"});
    const std::string window = waitForWindow("D_Adarar3E");
    ASSERT_FALSE(window.empty()) << fernwick.stderrText();
    ASSERT_TRUE(fernwick.running());
    fernwick.signal(GetParam());
    EXPECT_EQ(fernwick.wait(), 0) << fernwick.stderrText();
}

// A stop signal asks nothing (nobody may be there to answer): unsaved edits go to the
// recovery file, which the next start offers back.
TEST(Program, AStopSignalKeepsUnsavedEditsInTheRecoveryFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("fw-signal-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream script(dir / "tree.script");
        script << "void main() { }\n";
    }
    ChildProcess fernwick(kProgram, {}, dir.string(), {"SDL_AUDIODRIVER=dummy"});
    const std::string window = waitForWindow("D_Adarar3E");
    ASSERT_FALSE(window.empty()) << fernwick.stderrText();
    const std::string toggle = " keydown grave sleep 0.5 keyup grave ";
    commandOutput("xdotool mousemove --window " + window + " 300 300" + toggle + "type script");
    commandOutput("xdotool key Return" + toggle);
    ASSERT_FALSE(waitForWindow("Script - tree.script").empty()) << fernwick.stderrText();
    const std::string editor =
        commandOutput("xdotool search --onlyvisible --name '^Script' | head -n 1");
    commandOutput("xdotool mousemove --window " + editor +
                  " 200 150 click 1 key ctrl+End type '// kept'");
    ASSERT_FALSE(waitForWindow("Script - tree.script \\*").empty());
    fernwick.signal(SIGTERM);
    EXPECT_EQ(fernwick.wait(), 0) << fernwick.stderrText();
    std::ifstream recovered(dir / ".tree.script.recover");
    std::stringstream text;
    text << recovered.rdbuf();
    EXPECT_NE(text.str().find("// kept"), std::string::npos) << text.str();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

struct NoDisplayCase {
    const char* name;
    const char* env;
};
class ProgramWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(ProgramWithoutDisplay, ExitsWithOneAndSaysWhy) {
    ChildProcess fernwick(kProgram, {}, kData, {GetParam().env});
    EXPECT_EQ(fernwick.wait(), 1);
    const std::string err = fernwick.stderrText();
    EXPECT_NE(err.find("cannot open display"), std::string::npos) << err;
    EXPECT_NE(err.find("InitDisplay() displayWnd failed to be created\n"
                       "Failed to create display object\n"),
              std::string::npos)
        << err;
    // The last line says where to go instead.
    const std::string hint = "fernwick needs a display; fernwick-cli works without one\n";
    EXPECT_EQ(err.size() >= hint.size() ? err.substr(err.size() - hint.size()) : err, hint);
}

INSTANTIATE_TEST_SUITE_P(Displays, ProgramWithoutDisplay,
                         ::testing::Values(NoDisplayCase{"Unset", "DISPLAY"},
                                           NoDisplayCase{"Unreachable", "DISPLAY=:4091"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
