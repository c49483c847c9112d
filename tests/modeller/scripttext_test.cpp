// The script text store: loading, saving and what a failed save leaves behind.
#include "../support/SizeLimit.h"
#include "Capture.h"
#include "TempDir.h"

#include "engine/RegularFile.h"
#include "modeller/ScriptText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// The script text is held in one store that every test shares, so TearDown puts kScriptInitialText
// back after each test; without that, StartsWithTheEditorsInitialText would depend on which test
// ran before it.
class ScriptTextTest : public ::testing::Test {
protected:
    void TearDown() override { scriptWndSetText(kScriptInitialText); }

    // The size that scriptWndGetText reports counts the terminating zero, so "kept" gives 5; the
    // check holds that rule on every read the tests make.
    static std::string text() {
        int32_t size = 0;
        std::unique_ptr<char[]> copy = scriptWndGetText(&size);
        EXPECT_EQ(size, static_cast<int32_t>(strlen(copy.get()) + 1));
        return copy.get();
    }
    // Counts every entry in the test's own folder, so a save that left a temporary file beside the
    // script would raise the count.
    size_t filesInDir() const {
        size_t n = 0;
        for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
            (void)entry;
            ++n;
        }
        return n;
    }

    TempDir dir;
    ConsoleCapture console;
};

TEST_F(ScriptTextTest, StartsWithTheEditorsInitialText) {
    EXPECT_EQ(text(), "//code goes here\r\n");
}

// A save writes exactly the text, with no trailing zero. A load stops at the first zero byte, so
// the 18-byte file below loads as the 17 characters before its zero.
TEST_F(ScriptTextTest, SaveEndsWithTheLastCharacterAndLoadStopsAtAZero) {
    const std::string path = dir.file("a.script");
    scriptWndSetText("void main() { }\r\n");
    ASSERT_TRUE(scriptWndSave(path.c_str()));
    EXPECT_EQ(TempDir::read(path), "void main() { }\r\n");
    // A file saved with a trailing zero byte by an older version loads, and saves without it.
    TempDir::write(path, std::string("void main() { }\r\n\0", 18));
    ASSERT_TRUE(loadScript(path.c_str()));
    EXPECT_EQ(text(), "void main() { }\r\n");
    ASSERT_TRUE(scriptWndSave(path.c_str()));
    EXPECT_EQ(TempDir::read(path), "void main() { }\r\n");
    scriptWndSetText("other");
    ASSERT_TRUE(loadScript(path.c_str()));
    EXPECT_EQ(text(), "void main() { }\r\n");
    // Only a.script exists, so neither save left anything else in the folder.
    EXPECT_EQ(filesInDir(), 1u);
    EXPECT_EQ(console.take(), "");
}

// Both an empty file and a file of one zero byte load as empty text, because loading stops at the
// first zero and there are no bytes before it.
TEST_F(ScriptTextTest, EmptyTextSavesAnEmptyFileAndOneZeroByteLoadsAsEmpty) {
    const std::string path = dir.file("empty.script");
    scriptWndSetText("");
    ASSERT_TRUE(scriptWndSave(path.c_str()));
    EXPECT_EQ(TempDir::read(path), "");
    scriptWndSetText("x");
    EXPECT_TRUE(loadScript(path.c_str()));
    EXPECT_EQ(text(), "");
    TempDir::write(path, std::string(1, '\0'));
    scriptWndSetText("x");
    EXPECT_TRUE(loadScript(path.c_str()));
    EXPECT_EQ(text(), "");
}

TEST_F(ScriptTextTest, LoadFailuresKeepTheText) {
    scriptWndSetText("kept");
    EXPECT_FALSE(loadScript(dir.file("missing.script").c_str()));
    EXPECT_EQ(console.take(), "loadScript - fopen failed\n");
    // A folder, a FIFO (whose open would wait for a writer) and a device are not read.
    ASSERT_EQ(mkfifo(dir.file("fifo.script").c_str(), 0600), 0);
    // Each row pairs a path that is not a regular file with the value loadScriptError must report
    // for it: EISDIR for the folder, and kErrorNotRegularFile for the FIFO and the device.
    const struct {
        std::string path;
        int error;
    } special[] = {{dir.path(), EISDIR},
                   {dir.file("fifo.script"), kErrorNotRegularFile},
                   {"/dev/zero", kErrorNotRegularFile}};
    for (const auto& c : special) {
        EXPECT_FALSE(loadScript(c.path.c_str()));
        EXPECT_EQ(console.take(), "loadScript - fopen failed\n") << c.path;
        EXPECT_EQ(loadScriptError(), c.error) << c.path;
    }
    // The missing file and all three special paths failed in turn, and the text set before them is
    // still there.
    EXPECT_EQ(text(), "kept");
}

TEST_F(ScriptTextTest, LoadKeepsTheBytesAsTheyAre) {
    const std::string path = dir.file("bytes.script");
    // CR LF, a bare LF, a tab and a byte above 0x7f come back unchanged, so loading does no
    // newline or character translation.
    TempDir::write(path, "a\r\nb\tc\n\xff");
    ASSERT_TRUE(loadScript(path.c_str()));
    EXPECT_EQ(text(), "a\r\nb\tc\n\xff");
}

TEST_F(ScriptTextTest, SaveIntoAMissingDirectoryFails) {
    scriptWndSetText("text");
    EXPECT_FALSE(scriptWndSave(dir.file("no/such/dir.script").c_str()));
    EXPECT_EQ(console.take(), "scriptWndSave - fopen failed\n");
}

TEST_F(ScriptTextTest, WriteProtectedScriptIsNotReplaced) {
    // Root can open a 0444 file for writing, so the save would succeed and the test would check
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "write protection does not hold for root";
    const std::string path = dir.file("protected.script");
    TempDir::write(path, "old script");
    // The save fails at fopen, and the old content and the single file show it was neither
    // replaced nor joined by a leftover.
    chmod(path.c_str(), 0444);
    scriptWndSetText("new");
    EXPECT_FALSE(scriptWndSave(path.c_str()));
    EXPECT_EQ(console.take(), "scriptWndSave - fopen failed\n");
    EXPECT_EQ(TempDir::read(path), "old script");
    EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(ScriptTextTest, FailedWriteKeepsTheOldFile) {
    const std::string path = dir.file("keep.script");
    TempDir::write(path, "old script");
    // The 0640 mode is set here so the check at the end can show that a replacing save carries
    // permissions over.
    chmod(path.c_str(), 0640);
    // With the SizeLimit of 16 in force, the 4000 bytes are expected to fail at fwrite. The braces
    // end the limit's scope before the successful save further down.
    scriptWndSetText(std::string(4000, 'x').c_str());
    {
        SizeLimit limit(16);
        ASSERT_TRUE(limit.applied());
        EXPECT_FALSE(scriptWndSave(path.c_str()));
    }
    EXPECT_EQ(console.take(), "scriptWndSave - fwrite failed\n");
    EXPECT_EQ(TempDir::read(path), "old script");
    EXPECT_EQ(filesInDir(), 1u); // no temporary file left behind
    // A save that succeeds replaces the file and keeps its permissions.
    scriptWndSetText("new");
    ASSERT_TRUE(scriptWndSave(path.c_str()));
    EXPECT_EQ(TempDir::read(path), "new");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the nine permission bits are compared, since st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ScriptTextTest, SaveThroughALinkReplacesTheTarget) {
    const std::string target = dir.file("target.script"), link = dir.file("link.script");
    TempDir::write(target, "old");
    // Saving through the link writes "new" into the target, and the link stays a symlink.
    std::filesystem::create_symlink(target, link);
    scriptWndSetText("new");
    ASSERT_TRUE(scriptWndSave(link.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempDir::read(target), "new");
}

// A save never turns a link or a special file into something else, and never splits a
// file from its other names.
TEST_F(ScriptTextTest, SaveKeepsLinksAndRefusesSpecialFiles) {
    // The FIFO sits behind a symlink, so the save has to follow the link to refuse it, and the
    // FIFO must still exist afterwards.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("fifo"), dir.file("to-fifo.script"));
    scriptWndSetText("new");
    EXPECT_FALSE(scriptWndSave(dir.file("to-fifo.script").c_str()));
    EXPECT_EQ(console.take(), "scriptWndSave - fopen failed\n");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));

    const std::string a = dir.file("a.script"), b = dir.file("b.script");
    TempDir::write(a, "old");
    // b reading "new" after a save through a shows the save changed the one file both names share.
    std::filesystem::create_hard_link(a, b);
    ASSERT_TRUE(scriptWndSave(a.c_str()));
    EXPECT_EQ(TempDir::read(b), "new");

    // The relative target resolves beside the link. The save creates later.script and leaves the
    // link in place.
    std::filesystem::create_symlink("later.script", dir.file("dangling.script"));
    ASSERT_TRUE(scriptWndSave(dir.file("dangling.script").c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.script")));
    EXPECT_EQ(TempDir::read(dir.file("later.script")), "new");

    // A name of 250 characters, close to the usual 255-byte limit for one path component, still
    // saves.
    const std::string longName = dir.file(std::string(243, 'n') + ".script"); // 250 characters
    ASSERT_TRUE(scriptWndSave(longName.c_str()));
    EXPECT_EQ(TempDir::read(longName), "new");
    // Seven entries: fifo, to-fifo.script, a.script, b.script, dangling.script, later.script and
    // the long name.
    EXPECT_EQ(filesInDir(), 7u); // no temporary file left
    EXPECT_EQ(console.take(), "");
}

// The fake view keeps the shown text in a plain string and remembers the last show mode, so tests
// can edit it directly and inspect it.
class FakeEditor : public ScriptTextView {
public:
    std::string text() const override { return shown; }
    void setText(const char* text) override { shown = text; }
    void show(int mode) override { lastShow = mode; }
    std::string shown;
    int lastShow = -1;
};

TEST_F(ScriptTextTest, AnAttachedEditorHoldsTheText) {
    scriptWndSetText("before");
    FakeEditor editor;
    scriptTextAttachView(&editor);
    EXPECT_EQ(editor.shown, "before");
    editor.shown = "typed";
    // While a view is attached, the text is read from the view, so the "typed" edit counts as the
    // script.
    EXPECT_EQ(text(), "typed");
    scriptWndSetText("loaded");
    EXPECT_EQ(editor.shown, "loaded");
    scriptWndShow(1);
    EXPECT_EQ(editor.lastShow, 1);
    editor.shown = "edited";
    scriptTextAttachView(&editor); // attaching again keeps the user's edits
    EXPECT_EQ(editor.shown, "edited");
    // After detaching, the store keeps the view's last text, "edited", and later sets go back to
    // the store.
    scriptTextAttachView(nullptr);
    EXPECT_EQ(text(), "edited");
    scriptWndSetText("loaded");
    EXPECT_EQ(text(), "loaded");
}

} // namespace
