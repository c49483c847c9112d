// The watch on the editor's file: a change counts once the file has held still over two
// looks, and stays counted until the file is watched afresh or accepted.
#include "../modeller/TempDir.h"

#include "editor/core/FileWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        TempDir::write(path, "one");
        watch.watch(path);
    }
    TempDir dir;
    const std::string path = dir.file("a.script");
    FileWatch watch;
};

TEST_F(FileWatchTest, AWriteCountsOnTheSecondLook) {
    EXPECT_FALSE(watch.changed());
    TempDir::write(path, "three");
    EXPECT_FALSE(watch.changed());
    EXPECT_TRUE(watch.changed());
    EXPECT_TRUE(watch.changed()); // until watched afresh
    watch.watch(path);
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

TEST_F(FileWatchTest, AFileStillBeingWrittenIsWaitedFor) {
    TempDir::write(path, "tw");
    EXPECT_FALSE(watch.changed());
    TempDir::write(path, "two!");
    EXPECT_FALSE(watch.changed()); // it moved since the last look
    EXPECT_TRUE(watch.changed());
}

TEST_F(FileWatchTest, ReplacingByRenameAndRemovingAreChanges) {
    const std::string other = dir.file("b.script");
    TempDir::write(other, "one");
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    watch.changed();
    EXPECT_TRUE(watch.changed());
    watch.accept();
    std::remove(path.c_str());
    watch.changed();
    EXPECT_TRUE(watch.changed());
    watch.accept(); // gone, as seen
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

TEST(FileWatchNothingTest, AnEmptyPathNeverChanges) {
    FileWatch watch;
    watch.watch("");
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

} // namespace
