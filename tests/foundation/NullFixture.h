// A fresh null platform for each test, with error boxes collected instead of shown.
#pragma once

#include "foundation/ErrorBox.h"
#include "platform/null/NullPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string>& errorBoxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

class NullPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        nullPlatformReset();
        quitRequested = 0;
        errorBoxes().clear();
        errorBoxSetSink([](const char* text) {
            errorBoxes().emplace_back(text);
            return 1;
        });
    }
    void TearDown() override { errorBoxSetSink(nullptr); }
};
