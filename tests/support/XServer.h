// The test program's own X server, started once before its first test and ended after its
// last. Include this in exactly one file of a test program; it registers itself as a
// GoogleTest environment.
#pragma once

#include "Xvfb.h"

#include <gtest/gtest.h>

class XServer : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(server_.start()) << "Xvfb did not start"; }
    void TearDown() override { server_.stop(); }
    const std::string& display() const { return server_.display(); }

private:
    Xvfb server_;
};

inline XServer* const gXServer =
    static_cast<XServer*>(::testing::AddGlobalTestEnvironment(new XServer));
