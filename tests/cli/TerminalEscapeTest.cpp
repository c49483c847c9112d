// What fernwick-cli's output shows on a terminal: control bytes as visible escapes, on a
// pseudo-terminal, while a pipe gets the bytes unchanged.
#include "../modeller/TempDir.h"

#include "cli/TerminalEscape.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct EscapeCase {
    const char* label;
    std::vector<std::string> pieces; // fed one after another
    std::string shown;
};

class Escaper : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaper, ShowsControlBytesAsEscapes) {
    TerminalEscaper escaper;
    std::string out;
    for (const std::string& piece : GetParam().pieces)
        escaper.feed(piece.data(), piece.size(), &out);
    escaper.finish(&out);
    EXPECT_EQ(out, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Escaper,
    ::testing::Values(
        EscapeCase{"PlainTextLineFeedAndTab", {"a b\tc\n"}, "a b\tc\n"},
        EscapeCase{"TitleSequence", {"\x1b]0;owned\x07"}, "\\x1b]0;owned\\x07"},
        EscapeCase{"ClearAndColour", {"\x1b[2J\x1b[31m"}, "\\x1b[2J\\x1b[31m"},
        EscapeCase{"CarriageReturnNulDelete", {std::string("\r\0\x7f", 3)}, "\\x0d\\x00\\x7f"},
        EscapeCase{"Utf8PassesUnchanged",
                   {"\xe2\x80\xa6 gr\xc3\xbcn \xf0\x9f\x8c\xb2"},
                   "\xe2\x80\xa6 gr\xc3\xbcn \xf0\x9f\x8c\xb2"},
        EscapeCase{"SequenceCutBetweenPieces", {"a\xe2", "\x80", "\xa6z"}, "a\xe2\x80\xa6z"},
        EscapeCase{"EightBitControlIntroducer", {"\x9bK"}, "\\x9bK"},
        EscapeCase{"EightBitControlAsUtf8", {"\xc2\x9bK"}, "\\xc2\\x9bK"},
        EscapeCase{"Latin1Byte", {"b\xe4rk"}, "b\\xe4rk"},
        EscapeCase{"OverlongSlash", {"\xc0\xaf"}, "\\xc0\\xaf"},
        EscapeCase{"Surrogate", {"\xed\xa0\x80"}, "\\xed\\xa0\\x80"},
        EscapeCase{"NeverCompleted", {"x\xe2\x80"}, "x\\xe2\\x80"}),
    [](const auto& info) { return std::string(info.param.label); });

// Runs fernwick-cli with standard output or standard error on a pseudo-terminal and the
// other on a pipe, and returns what each received.
struct Streams {
    std::string out, err;
};

std::string drain(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    return text; // a terminal whose other side is closed ends with EIO
}

Streams runWithTerminal(bool stdoutIsTerminal, const std::vector<std::string>& args,
                        const std::string& cwd) {
    int master = -1, slave = -1, pipeFds[2];
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(pipeFds) != 0) return {};
    struct termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw); // bytes as written, with no CR added to line feeds
    tcsetattr(slave, TCSANOW, &raw);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(stdoutIsTerminal ? slave : pipeFds[1], 1);
        dup2(stdoutIsTerminal ? pipeFds[1] : slave, 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(FW_BINARY_DIR "/fernwick-cli")};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    close(pipeFds[1]);
    // The output is small enough for both buffers, so the child never waits on a reader.
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string terminal = drain(master), piped = drain(pipeFds[0]);
    close(master);
    close(pipeFds[0]);
    return stdoutIsTerminal ? Streams{terminal, piped} : Streams{piped, terminal};
}

TEST(TerminalOutput, EscapedOnATerminalAndUnchangedInAPipe) {
    TempDir dir;
    TempDir::write(dir.file("t.script"), "void main() {\n  setTexture(\"\x1b[2J.tga\");\n}\n");
    const std::vector<std::string> args = {"-e", "\x1b]0;owned\x07", "t.script"};
    // setTexture shows (and refuses) such a name escaped wherever it goes; a console line is
    // shown as it came.
    const std::string texture = "setTexture(\\x1b[2J.tga): a texture name cannot hold control "
                                "characters\n";
    const std::string rawOut = "unknown cvar \"\x1b]0;owned\x07\"\n" + texture;
    const std::string shownOut = "unknown cvar \"\\x1b]0;owned\\x07\"\n" + texture;
    const std::string warning = "t.script:2: warning: cannot load texture \\x1b[2J.tga\n";
    const std::string rawErr =
        "fernwick-cli: -e \"\x1b]0;owned\x07\": unknown command \x1b]0;owned\x07\n" + warning;
    const std::string shownErr =
        "fernwick-cli: -e \"\\x1b]0;owned\\x07\": unknown command \\x1b]0;owned\\x07\n" + warning;

    Streams s = runWithTerminal(true, args, dir.path());
    EXPECT_EQ(s.out.rfind(shownOut, 0), 0u) << s.out;
    EXPECT_EQ(s.err, rawErr);
    s = runWithTerminal(false, args, dir.path());
    EXPECT_EQ(s.out.rfind(rawOut, 0), 0u) << s.out;
    EXPECT_EQ(s.err, shownErr);
}

} // namespace
