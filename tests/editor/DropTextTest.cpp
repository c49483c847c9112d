// A dropped text as X11 programs send it: file:// URIs or plain paths, one a line.
#include "platform/DropText.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> paths(const std::string& text) {
    // Passes the string's own length, so the whole text is read unless a NUL ends it first.
    return droppedPaths(text.data(), static_cast<int>(text.size()));
}

TEST(DropTextTest, UrisAreDecodedAndPathsTakenAsTheyAre) {
    EXPECT_EQ(paths("file:///tmp/my%20trees/TREE.SCRIPT\r\n"
                    "file://host/srv/a%c3%a9.script\r\n"
                    "/plain/with space/b.script\n"
                    "# a comment line\n"
                    "\n"
                    "file:///100%.script"),
              (std::vector<std::string>{"/tmp/my trees/TREE.SCRIPT", "/srv/a\xc3\xa9.script",
                                        "/plain/with space/b.script", "/100%.script"}));
}

TEST(DropTextTest, AnEscapedNulOrAMissingPathDropsTheEntry) {
    // Only the third entry survives.
    EXPECT_EQ(paths("file:///a%00b.script\nfile://host\nfile:///ok.script"),
              std::vector<std::string>{"/ok.script"});
}

TEST(DropTextTest, TheTextEndsAtItsLengthOrAtANul) {
    const char text[] = "/a.script\n/b.script\0/c.script";
    // "/a.script\n" is 10 bytes, so a length of 12 ends the text after "/b".
    EXPECT_EQ(droppedPaths(text, 12), (std::vector<std::string>{"/a.script", "/b"}));
    // sizeof counts the whole array, but the NUL after /b.script ends the text first.
    EXPECT_EQ(droppedPaths(text, sizeof text),
              (std::vector<std::string>{"/a.script", "/b.script"}));
}

} // namespace
