/*
 * Tests the console's text buffer, where printed text goes, and its log file. Each test installs a
 * Console of its own as gConsole and an output hook that appends everything printed to `printed`.
 * TearDown undoes the global state in reverse: logging off, default log name, no hook, the
 * previous console, then the temporary files. Logging is driven either directly through conLog()
 * or through the "log" console command.
 */
#include "engine/Console.h"
#include "engine/ConsoleLog.h"
#include "engine/CritSec.h"
#include "engine/Cvar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A console of its own for each test, with everything printed also captured.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        previous = gConsole;
        gConsole = &console;
        conSetOutputHook(
            [](const char* text, void* out) { *static_cast<std::string*>(out) += text; }, &printed);
    }
    // conLog() state outlives a test, so logging is switched off and the name reset before the
    // files it may hold open are removed.
    void TearDown() override {
        conLog().setLogging(false);
        conLog().logFileName = "console.txt";
        conSetOutputHook(nullptr, nullptr);
        gConsole = previous;
        for (const std::string& file : files)
            std::remove(file.c_str());
    }

    // Unique per process: several builds may run these tests at once.
    std::string path(const char* name) {
        // The name is recorded so TearDown deletes the file even when the test fails early.
        files.push_back(testing::TempDir() + std::to_string(getpid()) + "-" + name);
        return files.back();
    }

    Console console;
    Console* previous = nullptr;
    std::string printed;
    std::vector<std::string> files;
};

TEST_F(ConsoleTest, FullBufferDropsAsManyCharactersAsItAppends) {
    std::string messages[9];
    for (int i = 0; i < 9; ++i) {
        // Each message is 1000 characters, so the ninth brings the total to 9000, past the 8191
        // limit, and exactly the first message must be dropped.
        messages[i] = std::string(999, static_cast<char>('a' + i)) + "\n";
        conPrintf("%s", messages[i].c_str());
    }
    std::string lastEight;
    for (int i = 1; i < 9; ++i)
        lastEight += messages[i];
    EXPECT_EQ(console.text(), lastEight);

    // 8000 + 300 > 8191: exactly 300 go, though 109 would have made room.
    conPrintf("%s", std::string(300, 'z').c_str());
    // 7700 characters of the old text are kept, plus 300 z's, which gives 8000.
    EXPECT_EQ(console.text(), lastEight.substr(300) + std::string(300, 'z'));
}

TEST_F(ConsoleTest, LongMessageIsCutAndEmptyOneChangesNothing) {
    conPrintf("start\n");
    conPrintf("%s", "");
    EXPECT_STREQ(console.text(), "start\n");

    conPrintf("%s", std::string(2000, 'x').c_str());
    // The 2000-character message is cut to 1023 characters before it reaches either the buffer or
    // the hook, as the two checks expect.
    EXPECT_EQ(console.text(), "start\n" + std::string(1023, 'x'));
    EXPECT_EQ(printed, "start\n" + std::string(1023, 'x'));
}

TEST_F(ConsoleTest, WithoutConsoleTextGoesToHookOrStderr) {
    gConsole = nullptr;
    conPrintf("to hook %d\n", 1);
    EXPECT_EQ(printed, "to hook 1\n");

    conSetOutputHook(nullptr, nullptr);
    testing::internal::CaptureStderr();
    conPrintf("to stderr %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr 2\n");
    // The console's buffer stays empty because gConsole was null for both prints.
    EXPECT_STREQ(console.text(), "");
}

TEST_F(ConsoleTest, DeletedConsoleClearsThePointer) {
    // The Console destructor is expected to null gConsole when gConsole points at it; TearDown
    // then restores the saved console.
    gConsole = new Console;
    delete gConsole;
    EXPECT_EQ(gConsole, nullptr);
}

TEST_F(ConsoleTest, LogHoldsExactlyWhatWasPrintedWhileOn) {
    const std::string file = path("fw-log-exact.txt");
    conLog().logFileName = file;
    // Printed before logging starts, so it must not appear in the file.
    conPrintf("before\n");
    conLog().setLogging(true);
    EXPECT_TRUE(conLog().isLogging());
    conPrintf("one %d\n", 1);
    conPrintf("%s", std::string(2000, 'q').c_str());
    conPrintf("no newline");
    conLog().setLogging(false);
    conPrintf("after\n");
    // The file gets the same 1023-character cut as the console, plus unterminated text as is. The
    // on and off notices are printed, but neither is in the file.
    EXPECT_EQ(readFile(file), "one 1\n" + std::string(1023, 'q') + "no newline");
    EXPECT_NE(printed.find("Logging Enabling...\n"), std::string::npos);
    EXPECT_NE(printed.find("Logging Disabled\n"), std::string::npos);

    // A new switch-on truncates.
    conLog().setLogging(true);
    conPrintf("second\n");
    conLog().setLogging(true); // already on: the notice goes into the file, which stays open
    conLog().setLogging(false);
    EXPECT_EQ(readFile(file), "second\nLogging Enabling...\n");
}

TEST_F(ConsoleTest, LogCommandTogglesAndRenamesForTheNextSwitchOn) {
    const std::string first = path("fw-log-first.txt");
    const std::string second = path("fw-log-second.txt");
    conLog().logFileName = first;
    conExecute("log");
    EXPECT_TRUE(conLog().isLogging());
    conPrintf("a\n");
    // With logging on, the rename notice still lands in the old file; the command then turns
    // logging off, and the new name is used only at the next switch-on.
    conExecute(("log " + second).c_str());
    EXPECT_FALSE(conLog().isLogging());
    EXPECT_EQ(readFile(first), "a\nchanging console filename to " + second + "\n");

    conExecute("log");
    conPrintf("b\n");
    conExecute("log");
    EXPECT_EQ(readFile(second), "b\n");
    // The first mention of Logging must be an enabling notice.
    EXPECT_EQ(printed.find("Logging"), printed.find("Logging Enabling...\n"));
}

TEST_F(ConsoleTest, UnopenableLogSaysSoAndStaysOff) {
    conExecute("log /nonexistent-fw-dir/log.txt");
    EXPECT_FALSE(conLog().isLogging());
    // The rename notice and the enabling attempt come first, then the failure with the system's
    // error text.
    EXPECT_EQ(printed, "changing console filename to /nonexistent-fw-dir/log.txt\n"
                       "Logging Enabling...\n"
                       "couldn't open the log file /nonexistent-fw-dir/log.txt: No such file or "
                       "directory; logging stays off\n");
}

struct RefusedLog {
    const char* name;
    const char* reason;
};

class RefusedLogTest : public ConsoleTest, public testing::WithParamInterface<RefusedLog> {};

// Nothing that is not a log of ours is opened for writing, waited for or emptied.
TEST_P(RefusedLogTest, IsReportedAndLeftAlone) {
    const std::string name = GetParam().name;
    std::string target;
    // One target per case: a FIFO (opening it for writing could wait for a reader), the temporary
    // folder, /dev/null, or a file with script content.
    if (name == "fifo") {
        target = path("fw-log-fifo");
        ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    } else if (name == "folder") {
        target = testing::TempDir();
    } else if (name == "device") {
        target = "/dev/null";
    } else {
        target = path("fw-log-mine.script");
        std::ofstream(target) << "void main() {}\n";
    }
    conLog().logFileName = target;
    conLog().setLogging(true);
    EXPECT_FALSE(conLog().isLogging());
    EXPECT_NE(printed.find("couldn't open the log file " + target + ": " + GetParam().reason +
                           "; logging stays off\n"),
              std::string::npos)
        << printed;
    // Only the script case has content to check; it must not have been truncated.
    if (name == "script") {
        EXPECT_EQ(readFile(target), "void main() {}\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedLogTest,
    testing::Values(RefusedLog{"fifo", "not a regular file"},
                    RefusedLog{"folder", "Is a directory"},
                    RefusedLog{"device", "not a regular file"},
                    RefusedLog{"script", "not a log file made by this program"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, AnEmptyFileBecomesTheLogAndIsEmptiedAgainNextTime) {
    const std::string file = path("fw-log-empty.txt");
    std::ofstream(file).flush();
    conLog().logFileName = file;
    conLog().setLogging(true);
    conPrintf("first\n");
    conLog().setLogging(false);
    EXPECT_EQ(readFile(file), "first\n");
    // A fresh ConsoleLog must accept the file the last log wrote and empty it when logging is
    // switched on.
    ConsoleLog another; // as the next run of the program finds it
    another.logFileName = file;
    another.setLogging(true);
    EXPECT_TRUE(another.isLogging());
    another.setLogging(false);
    EXPECT_EQ(readFile(file), "");
}

TEST(CritSecDeathTest, NullSectionIsAProgrammingError) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    // A null section must trip an assertion whose message matches CritSec.*cs; under NDEBUG there
    // is no assertion, so the test is skipped.
    EXPECT_DEATH(CritSecLock guard(nullptr), "CritSec.*cs");
#endif
}

} // namespace
