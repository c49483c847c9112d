// Reading only regular files, and writing files atomically: what a save does to links, hard
// links, special files and read-only folders, and what a failure leaves behind.
#include "../modeller/TempDir.h"
#include "../support/SizeLimit.h"

#include "engine/AtomicFile.h"
#include "engine/RegularFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>

#include <csignal>

#include <thread>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    std::string make(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        TempDir::write(path, bytes);
        return path;
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            out.insert(entry.path().filename().string());
        return out;
    }
    static ino_t inode(const std::string& path) {
        struct stat st {};
        lstat(path.c_str(), &st);
        return st.st_ino;
    }
    static bool save(const std::string& path, const std::string& bytes,
                     FileWriteError* error = nullptr) {
        AtomicFile file;
        const bool ok = file.open(path) && file.write(bytes.data(), bytes.size()) && file.commit();
        if (error) *error = file.error();
        return ok;
    }

    TempDir dir;
};

// ---- Reading ----

TEST_F(FilesTest, OnlyRegularFilesAreOpenedForReading) {
    const std::string file = make("f.tga", "bytes");
    fs::create_symlink(file, dir.file("link"));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {file, 0},
        {dir.file("link"), 0},
        {dir.path(), EISDIR},
        {dir.file("fifo"), kErrorNotRegularFile}, // would wait in open() for a writer
        {"/dev/zero", kErrorNotRegularFile},      // would never end
        {dir.file("missing"), ENOENT},
    };
    for (const Case& c : cases) {
        int error = 12345;
        FILE* f = openRegularFile(c.path.c_str(), &error);
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(f != nullptr, c.error == 0) << c.path;
        if (f) {
            char buf[8] = {};
            EXPECT_EQ(fread(buf, 1, sizeof buf, f), 5u); // a blocking stream again
            fclose(f);
        }
    }
    EXPECT_STREQ(fileErrorText(kErrorNotRegularFile), "not a regular file");
    EXPECT_STREQ(fileErrorText(ENOENT), "No such file or directory");
}

// ---- Writing: what becomes of the target ----

TEST_F(FilesTest, NewFileGetsTheUsualPermissions) {
    const mode_t mask = umask(022);
    ASSERT_TRUE(save(dir.file("new.obj"), "contents"));
    umask(mask);
    EXPECT_EQ(TempDir::read(dir.file("new.obj")), "contents");
    EXPECT_EQ(fs::status(dir.file("new.obj")).permissions(), fs::perms(0644));
    EXPECT_EQ(names(), std::set<std::string>{"new.obj"});
}

TEST_F(FilesTest, SingleFileIsReplacedAndKeepsItsPermissions) {
    const std::string path = make("a.script", "old");
    chmod(path.c_str(), 0640);
    const ino_t before = inode(path);
    ASSERT_TRUE(save(path, "new"));
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_NE(inode(path), before); // a new file took its place
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    EXPECT_EQ(names(), std::set<std::string>{"a.script"});
}

TEST_F(FilesTest, LinksAreFollowedAndKept) {
    fs::create_directory(dir.file("real"));
    const std::string target = make("real/t.script", "old");
    fs::create_symlink("real/t.script", dir.file("rel"));   // relative to the link's folder
    fs::create_symlink(dir.file("rel"), dir.file("chain")); // a link to a link
    fs::create_symlink("real/later.script", dir.file("dangling"));
    ASSERT_TRUE(save(dir.file("chain"), "via chain"));
    EXPECT_EQ(TempDir::read(target), "via chain");
    ASSERT_TRUE(save(dir.file("dangling"), "made"));
    EXPECT_EQ(TempDir::read(dir.file("real/later.script")), "made");
    for (const char* link : {"rel", "chain", "dangling"})
        EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
    EXPECT_EQ(names(), (std::set<std::string>{"real", "rel", "chain", "dangling"}));
    fs::create_symlink("loop", dir.file("loop"));
    FileWriteError error;
    EXPECT_FALSE(save(dir.file("loop"), "x", &error));
    EXPECT_EQ(error.error, ELOOP);
}

TEST_F(FilesTest, HardLinkedFileIsWrittenInPlace) {
    const std::string a = make("a.script", "old contents, longer than the new");
    fs::create_hard_link(a, dir.file("b.script"));
    const ino_t before = inode(a);
    AtomicFile file;
    ASSERT_TRUE(file.open(a));
    EXPECT_TRUE(file.inPlace());
    ASSERT_TRUE(file.write("new", 3) && file.commit());
    EXPECT_EQ(TempDir::read(a), "new");
    EXPECT_EQ(TempDir::read(dir.file("b.script")), "new"); // every name sees it
    EXPECT_EQ(inode(a), before);
    EXPECT_EQ(names(), (std::set<std::string>{"a.script", "b.script"}));
}

TEST_F(FilesTest, LongestNameTheSystemAllows) {
    const std::string name(255, 'n');
    ASSERT_TRUE(save(dir.file(name), "first"));
    ASSERT_TRUE(save(dir.file(name), "second"));
    EXPECT_EQ(TempDir::read(dir.file(name)), "second");
    EXPECT_EQ(names(), std::set<std::string>{name});
}

TEST_F(FilesTest, SpecialFilesAndFoldersAreRefused) {
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.file("fifo"), dir.file("to-fifo"));
    fs::create_directory(dir.file("folder"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.file("sock");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"fifo", kErrorNotRegularFile},
                 {"to-fifo", kErrorNotRegularFile},
                 {"sock", kErrorNotRegularFile},
                 {"folder", EISDIR},
                 {"missing/file", ENOENT}};
    for (const Case& c : cases) {
        FileWriteError error;
        EXPECT_FALSE(save(dir.file(c.name), "x", &error)) << c.name;
        EXPECT_EQ(error.step, FileWriteError::OPEN) << c.name;
        EXPECT_EQ(error.error, c.error) << c.name;
        EXPECT_EQ(error.path, dir.file(c.name));
    }
    close(sock);
    EXPECT_EQ(fs::status(dir.file("fifo")).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(dir.file("to-fifo")));
    EXPECT_EQ(names(), (std::set<std::string>{"fifo", "to-fifo", "folder", "sock"}));
}

// Runs body where folder permissions are in force: as root, in a child that has given root up.
bool unprivileged(const std::function<bool()>& body) {
    if (geteuid() != 0) return body();
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FilesTest, ReadOnlyFolderIsWrittenInPlace) {
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir.file("ro"));
    const std::string path = make("ro/s.script", "old");
    chmod(path.c_str(), 0666);
    chmod(dir.file("ro").c_str(), 0555);
    const ino_t before = inode(path);
    EXPECT_TRUE(unprivileged([&] { return save(path, "new"); }));
    EXPECT_TRUE(unprivileged([&] {
        FileWriteError error;
        return !save(dir.file("ro/new.script"), "x", &error) && error.error == EACCES;
    }));
    chmod(dir.file("ro").c_str(), 0755);
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(inode(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("ro")), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, OwnerAndWriteProtectionHoldInAnOpenFolder) {
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir.file("open"));
    chmod(dir.file("open").c_str(), 0777); // a rename there would succeed
    const std::string path = make("open/locked.script", "old");
    chmod(path.c_str(), 0444);
    if (geteuid() == 0) { // make it the file of the user the save runs as
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    EXPECT_TRUE(unprivileged([&] {
        FileWriteError error;
        return !save(path, "new", &error) && error.step == FileWriteError::OPEN &&
               error.error == EACCES;
    }));
    EXPECT_EQ(TempDir::read(path), "old");

    // Someone else's file that we may write: a new file could not keep its owner, so it is
    // written in place.
    if (geteuid() != 0) return;
    const std::string shared = make("open/shared.script", "old");
    chmod(shared.c_str(), 0666);
    const ino_t before = inode(shared);
    EXPECT_TRUE(unprivileged([&] { return save(shared, "new"); }));
    EXPECT_EQ(TempDir::read(shared), "new");
    EXPECT_EQ(inode(shared), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("open")), fs::directory_iterator()), 2);
}

// ---- Writing: failures ----

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
    const std::string single = make("single.obj", "old single");
    const std::string linked = make("linked.obj", "old linked");
    fs::create_hard_link(linked, dir.file("other-name.obj"));
    const std::string big(100000, 'x');
    for (const std::string& path : {single, linked}) {
        FileWriteError error;
        {
            SizeLimit limit(4096);
            ASSERT_TRUE(limit.applied());
            EXPECT_FALSE(save(path, big, &error)) << path;
        }
        EXPECT_EQ(error.step, FileWriteError::WRITE) << path;
        EXPECT_EQ(error.error, EFBIG) << path;
    }
    EXPECT_EQ(TempDir::read(single), "old single");
    EXPECT_EQ(TempDir::read(dir.file("other-name.obj")), "old linked");
    EXPECT_EQ(names(), (std::set<std::string>{"single.obj", "linked.obj", "other-name.obj"}));
}

// Until it is complete the new file has no name, so a process killed while it writes
// leaves nothing behind; a file that did not exist appears only once it is whole.
TEST_F(FilesTest, NewContentsHaveNoNameUntilComplete) {
    const std::string path = make("model.obj", "old");
    const std::string fresh = dir.file("fresh.obj");
    AtomicFile file, other;
    ASSERT_TRUE(file.open(path) && file.write("new", 3));
    ASSERT_TRUE(other.open(fresh) && other.write("more", 4));
    EXPECT_EQ(names(), std::set<std::string>{"model.obj"});
    ASSERT_TRUE(file.commit() && other.commit());
    EXPECT_EQ(names(), (std::set<std::string>{"fresh.obj", "model.obj"}));
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(TempDir::read(fresh), "more");
}

// A process killed at any moment of an in-place write (a file with a second name): the next
// write finds the old contents it kept and puts them back first, so the file reads as the
// old model or the new one, never a mix, and no hidden file stays.
TEST_F(FilesTest, InPlaceWriteKilledAnywhereLeavesOldOrNew) {
    const std::string oldText((6 << 20) + 4321, 'o'), newText(6 << 20, 'n');
    const std::string path = make("model.obj", oldText);
    ASSERT_EQ(link(path.c_str(), dir.file("second name.obj").c_str()), 0);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile file;
            const bool ok = file.open(path) && file.inPlace() &&
                            file.write(newText.data(), newText.size()) && file.commit();
            _exit(ok ? 0 : 1);
        }
        // Killed as soon as the first new byte is in the file (the moment a write in place
        // is most at risk), or after a delay that grows with the round.
        const int fd = open(path.c_str(), O_RDONLY);
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(round * 1500);
        char first = 'o';
        while ((round % 2 == 0 || std::chrono::steady_clock::now() < end) && first == 'o' &&
               waitpid(child, nullptr, WNOHANG) == 0)
            if (pread(fd, &first, 1, 0) != 1) first = 'o';
        close(fd);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        {
            AtomicFile next; // the next write to the file, given up before it writes
            ASSERT_TRUE(next.open(path));
        }
        const std::string now = TempDir::read(path);
        EXPECT_TRUE(now == oldText || now == newText) << "round " << round << ": " << now.size();
        EXPECT_EQ(names(), (std::set<std::string>{"model.obj", "second name.obj"}));
        ASSERT_TRUE(save(path, oldText));
    }
}

// A group (an OBJ and its MTL) keeps a second name of each old file until both are in place;
// a kill in between leaves it, and the next write to the same target removes it.
TEST_F(FilesTest, NamesLeftByAKilledGroupGoOnTheNextWrite) {
    const std::string mtl = make("m.mtl", "old mtl"), obj = make("m.obj", "old obj");
    const std::string text(1 << 16, 'x');
    int left = 0;
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                AtomicFile first, second;
                AtomicFile* files[] = {&first, &second};
                if (!first.open(mtl) || !second.open(obj) || !first.write(text.data(), text.size()) ||
                    !second.write(text.data(), text.size()) || !atomicCommitAll(files))
                    _exit(1);
            }
        }
        // Killed as soon as a hidden name is seen, or after a while.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (names().size() == 2 && std::chrono::steady_clock::now() < end &&
               waitpid(child, nullptr, WNOHANG) == 0) {
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        left += names().size() > 2;
        {
            AtomicFile next; // the next write to one of them, given up before it writes
            ASSERT_TRUE(next.open(mtl));
            AtomicFile other;
            ASSERT_TRUE(other.open(obj));
        }
        EXPECT_EQ(names(), (std::set<std::string>{"m.mtl", "m.obj"})) << "round " << round;
    }
    RecordProperty("roundsThatLeftAName", left);
}

TEST_F(FilesTest, DiscardedFileLeavesNothing) {
    const std::string path = make("keep.obj", "old");
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(path) && file.write("new", 3));
    }
    AtomicFile never;
    EXPECT_FALSE(never.commit());
    EXPECT_EQ(TempDir::read(path), "old");
    EXPECT_EQ(names(), std::set<std::string>{"keep.obj"});
}

// Two files committed together: when the second cannot be put in place, the first gets its
// old contents back, whatever way it was written.
enum class First { REPLACED, NEW, IN_PLACE };

class GroupTest : public FilesTest, public ::testing::WithParamInterface<First> {};

TEST_P(GroupTest, SecondFailureUndoesTheFirst) {
    const std::string mtl = dir.file("m.mtl");
    if (GetParam() != First::NEW) TempDir::write(mtl, "old mtl");
    if (GetParam() == First::IN_PLACE) fs::create_hard_link(mtl, dir.file("m2.mtl"));
    const std::string obj = make("m.obj", "old obj");
    const std::set<std::string> before = names();
    AtomicFile first, second;
    ASSERT_TRUE(first.open(mtl) && second.open(obj));
    ASSERT_TRUE(first.write("new mtl", 7) && second.write("new obj", 7));
    // The OBJ's name is taken by a folder meanwhile, so its rename fails.
    fs::remove(obj);
    fs::create_directory(obj);
    AtomicFile* files[] = {&first, &second};
    FileWriteError error;
    EXPECT_FALSE(atomicCommitAll(files, &error));
    EXPECT_EQ(error.step, FileWriteError::RENAME);
    EXPECT_EQ(error.path, obj);
    if (GetParam() == First::NEW)
        EXPECT_FALSE(fs::exists(mtl));
    else
        EXPECT_EQ(TempDir::read(mtl), "old mtl");
    EXPECT_EQ(names(), before);

    // Once the way is clear, both land.
    fs::remove(obj);
    ASSERT_TRUE(first.open(mtl) && second.open(obj));
    ASSERT_TRUE(first.write("new mtl", 7) && second.write("new obj", 7));
    EXPECT_TRUE(atomicCommitAll(files, &error));
    EXPECT_EQ(TempDir::read(mtl), "new mtl");
    EXPECT_EQ(TempDir::read(obj), "new obj");
    std::set<std::string> after = before;
    after.insert("m.mtl");
    EXPECT_EQ(names(), after);
}

INSTANTIATE_TEST_SUITE_P(Files, GroupTest,
                         ::testing::Values(First::REPLACED, First::NEW, First::IN_PLACE));

} // namespace
