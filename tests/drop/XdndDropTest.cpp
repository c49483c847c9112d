// Files dropped on the main window the way a file manager drops them: through the X server's
// drag-and-drop protocol (XDND), from a drag source of the test's own on a connection of its
// own, while the whole program runs in this process under the test's X server.
#include "../modeller/Capture.h"
#include "../support/MainLoop.h"
#include "../support/RunningProgram.h"

#include "XdndSource.h"

#include "editor/ScriptWindow.h"
#include "modeller/ScriptText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace {

RunningProgram* const gProgram = runProgramForTests("void main() {}\n", "1024x768x24");

std::string folder() {
    return std::filesystem::current_path().string();
}

void write(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

std::string editorText() {
    int32_t size = 0;
    std::unique_ptr<char[]> copy = scriptWndGetText(&size);
    return copy ? copy.get() : "";
}

struct DropCase {
    const char* name;
    int x, y;         // where in the main window the drop ends
    bool uris; // file:// URIs with CR LF, or plain paths with LF
};

class XdndDrop : public ::testing::TestWithParam<DropCase> {};

// Two scripts and a missing one, in that order: both scripts load, the second last, and
// the missing one is reported.
TEST_P(XdndDrop, LoadsTheDroppedScriptsWhereverThePointerIs) {
    const DropCase& c = GetParam();
    const std::string dir = folder();
    const std::string first = dir + "/first tree%.script", second = dir + "/second.script";
    const std::string missing = dir + "/gone.script";
    write(first, "// first\n");
    write(second, std::string("// ") + c.name + "\n");
    std::string text;
    for (const std::string& path : {first, missing, second}) {
        if (!c.uris) {
            text += path + "\n";
            continue;
        }
        text += "file://";
        for (char ch : path) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(ch));
            text += (ch == ' ' || ch == '%') ? escaped : std::string(1, ch);
        }
        text += "\r\n";
    }
    ConsoleCapture capture;
    loopFrames(2);
    XdndSource source;
    std::future<DragResult> drag = std::async(std::launch::async, [&] {
        return source.drop(std::stoul(gProgram->mainWindow()), c.x, c.y, text);
    });
    ASSERT_TRUE(loopUntil(
        [&] { return drag.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15));
    const DragResult result = drag.get();
    EXPECT_TRUE(result.acceptedWhileHovering);
    EXPECT_TRUE(result.dataAsked);
    EXPECT_TRUE(result.finished);
    loopFrames(2);
    EXPECT_EQ(editorText(), std::string("// ") + c.name + "\n");
    EXPECT_EQ(scriptWndFile(), second);
    EXPECT_EQ(capture.take(), "loadScript - fopen failed\nunable to load to file " + missing);
}

INSTANTIATE_TEST_SUITE_P(Places, XdndDrop,
                         ::testing::Values(DropCase{"ViewUris", 320, 240, true},
                                           DropCase{"ViewPaths", 100, 400, false},
                                           DropCase{"MenuBarUris", 300, 10, true},
                                           DropCase{"MenuBarPaths", 10, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
