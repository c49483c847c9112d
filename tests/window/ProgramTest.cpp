// The fernwick program as a whole process under the test's own X server.
#include "../support/XServer.h"
#include "../support/XWindows.h"

#include <gtest/gtest.h>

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
}

INSTANTIATE_TEST_SUITE_P(Displays, ProgramWithoutDisplay,
                         ::testing::Values(NoDisplayCase{"Unset", "DISPLAY"},
                                           NoDisplayCase{"Unreachable", "DISPLAY=:4091"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
