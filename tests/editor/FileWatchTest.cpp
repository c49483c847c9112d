// The watch on the editor's file. Told by the kernel, a completed write counts at the next
// look and a file still open for writing does not; without the kernel's notices a change
// counts once the file has held still over two looks. Either way it stays counted until the
// file is watched afresh or accepted.
#include "../modeller/TempDir.h"

#include "editor/core/FileWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileWatchTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        TempDir::write(path, "one");
        watch.setLookInterval(std::chrono::milliseconds(0));
        watch.watch(path);
        ASSERT_EQ(watch.told(), GetParam());
    }
    // The looks a change needs before it counts: one when told, two when looking.
    bool seenAfterLooks() {
        if (!GetParam() && watch.changed()) return false; // too early when only looking
        return watch.changed();
    }
    TempDir dir;
    const std::string path = dir.file("a.script");
    FileWatch watch{GetParam()};
};

TEST_P(FileWatchTest, AWriteCounts) {
    EXPECT_FALSE(watch.changed());
    TempDir::write(path, "three");
    EXPECT_TRUE(seenAfterLooks());
    EXPECT_TRUE(watch.changed()); // until watched afresh
    watch.watch(path);
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

TEST_P(FileWatchTest, ReplacingByRenameAndRemovingAreChanges) {
    const std::string other = dir.file("b.script");
    TempDir::write(other, "one");
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_TRUE(seenAfterLooks());
    watch.accept();
    std::remove(path.c_str());
    EXPECT_TRUE(seenAfterLooks());
    watch.accept(); // gone, as seen
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

TEST_P(FileWatchTest, AnAcceptedWriteAndOtherFilesDoNotCount) {
    TempDir::write(path, "ours");
    watch.accept(); // a save of our own
    TempDir::write(dir.file("other.script"), "x");
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

INSTANTIATE_TEST_SUITE_P(FileWatch, FileWatchTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Told" : "Looking";
                         });

// Told by the kernel, a file still open for writing is not the new version yet.
TEST(FileWatchToldTest, AFileStillBeingWrittenIsWaitedFor) {
    TempDir dir;
    const std::string path = dir.file("a.script");
    TempDir::write(path, "one");
    FileWatch watch;
    watch.watch(path);
    ASSERT_TRUE(watch.told());
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "tw", 2), 2);
    EXPECT_FALSE(watch.changed());
    ASSERT_EQ(write(fd, "o!", 2), 2);
    EXPECT_FALSE(watch.changed());
    close(fd);
    EXPECT_TRUE(watch.changed());
}

TEST(FileWatchNothingTest, AnEmptyPathNeverChanges) {
    FileWatch watch;
    watch.watch("");
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

} // namespace
