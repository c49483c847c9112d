// Runs the built fernwick-cli and collects its standard output, standard error and exit
// status.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct CliResult {
    std::string out;
    std::string err;
    // Stays -1 when popen fails or the tool does not exit normally.
    int status = -1;
};

// Wraps the text in single quotes and turns each quote into '\'' (close, escaped quote, reopen):
// it's becomes 'it'\''s'.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs the tool in directory `cwd` (or the current one) with the given arguments.
inline CliResult runCli(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::string command;
    if (!cwd.empty()) command = "cd " + shellQuote(cwd) + " && ";
    command += shellQuote(FW_BINARY_DIR "/fernwick-cli");
    for (const std::string& a : args)
        command += " " + shellQuote(a);
    char errName[] = "/tmp/fw-cli-err-XXXXXX";
    // mkstemp fills in the X's and creates the file. It is closed at once so the shell's 2> can
    // reopen it.
    const int errFile = mkstemp(errName);
    if (errFile >= 0) close(errFile);
    command += " 2>" + shellQuote(errName);
    CliResult result;
    // The pipe carries standard output only; standard error goes to the file.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        unlink(errName);
        return result;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        result.out.append(buf, n);
    // pclose waits for the shell and returns its wait status.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errIn(errName, std::ios::binary);
    std::ostringstream errText;
    errText << errIn.rdbuf();
    result.err = errText.str();
    unlink(errName);
    return result;
}
