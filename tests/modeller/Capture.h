// Collects what the program prints through conPrintf while a test runs.
#pragma once

#include "engine/Console.h"

#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() { conSetOutputHook(&ConsoleCapture::append, this); }
    ~ConsoleCapture() { conSetOutputHook(nullptr, nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything printed since the last take().
    std::string take() {
        std::string out;
        out.swap(text_);
        return out;
    }

private:
    static void append(const char* text, void* user) {
        static_cast<ConsoleCapture*>(user)->text_ += text;
    }
    std::string text_;
};
