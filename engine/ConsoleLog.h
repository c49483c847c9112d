// The console log: while it is on, every text appended to the console is also written to
// a file. One object for the whole run, independent of the console itself.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class ConsoleLog {
public:
    ConsoleLog() = default;
    ~ConsoleLog(); // switches logging off
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    // On: truncates the file, then appends to it from now on. Off: closes it. The two
    // notices are printed outside the file's lifetime, so the file never holds them.
    void setLogging(bool on);
    bool isLogging() const { return file != nullptr; }

    // The file the next switch-on opens; an open log is not moved.
    std::string logFileName = "console.txt";

    // Writes the bytes while logging is on; does nothing otherwise.
    void write(const char* text, size_t length);

private:
    FILE* file = nullptr;
};

ConsoleLog& conLog();
