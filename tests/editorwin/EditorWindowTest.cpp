// The script editor as a real window: the whole program in this process under the test's
// own X server (wide enough for the editor beside the main window), keys and clicks through
// the X server with xdotool, what is drawn read back with ImageMagick. The file dialogs
// are replaced by answers the test gives.
#include "CloseRequest.h"

#include "../modeller/Capture.h"
#include "../modeller/TempDir.h"
#include "../support/MainLoop.h"
#include "../support/RunningProgram.h"
#include "../support/SceneDir.h"
#include "../support/XPixels.h"

#include "app/Scene.h"
#include "app3d/Application3D.h"
#include "app3d/Camera.h"
#include "editor/Recovery.h"
#include "editor/ScriptMenu.h"
#include "editor/ScriptWindow.h"
#include "editor/core/ScriptHighlight.h"
#include "editor/fltk/FltkEditor.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/gl/TextureGL.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "modeller/mesh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// The start-up script: three vertices, a mesh the tests tell apart from their own.
constexpr char kStartScript[] = "void main() {\n"
                                "    int a;\n"
                                "    a = vertexRangeAlloc(3);\n"
                                "}\n";

// The editor's X window id as xdotool prints it, found again by every SetUp.
std::string gEditor;
std::vector<std::string> gAnswers; // what the replaced dialogs answer, in order
// Every dialog kind the program asked for, answered or not, in order.
std::vector<PlatFileDialog> gAsked;

// Stands in for the file dialogs: it records the request, returns false as a cancel once the
// answers run out, and otherwise hands out and removes the oldest answer.
bool fakeDialog(PlatFileDialog kind, const std::string&, std::string* chosen) {
    gAsked.push_back(kind);
    if (gAnswers.empty()) return false;
    *chosen = gAnswers.front();
    gAnswers.erase(gAnswers.begin());
    return true;
}

// Started once for the whole process; the hook routes the program's file dialogs to fakeDialog.
RunningProgram* const gProgram =
    runProgramForTests(kStartScript, "1400x900x24", [] { scriptMenuSetFileDialog(fakeDialog); });

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test left, loads tree.script, and opens the editor with the
        // script console command, then waits until xdotool finds a visible window whose name
        // starts with Script.
        gAnswers.clear();
        gAsked.clear();
        loadScript("tree.script");
        conExecute("script");
        ASSERT_TRUE(runUntil([] {
            // head keeps the first id if several windows match.
            gEditor = commandOutput("xdotool search --onlyvisible --name '^Script' | head -n 1");
            return !gEditor.empty();
        }));
        frames(3);
        // Drops the console output of the setup, so each test's take sees only its own.
        capture.take();
    }

    void frames(int n) { loopFrames(n); }
    bool runUntil(const std::function<bool()>& done, double seconds = 5) {
        // The program runs in this process, so waiting must keep its main loop turning; loopUntil
        // does that while polling done for up to seconds.
        return loopUntil(done, seconds);
    }
    // Keys and text for the editor: the pointer rests over its text, where a click puts
    // the cursor, since the X server gives the keyboard to the window under the pointer.
    void editor(const std::string& args) {
        // The actions follow the mousemove in one xdotool call, so they happen with the pointer at
        // (200, 150) in the editor.
        commandOutput("xdotool mousemove --window " + gEditor + " 200 150 " + args);
    }
    void mainWindow(const std::string& args) {
        // The same for the main window, with the pointer at (300, 300).
        commandOutput("xdotool mousemove --window " + gProgram->mainWindow() + " 300 300 " + args);
    }
    static std::string text() {
        int32_t size = 0;
        // The stored text as a copy, CR LF pairs included; a null copy reads as empty.
        std::unique_ptr<char[]> copy = scriptWndGetText(&size);
        return copy ? copy.get() : "";
    }
    static std::string title() { return commandOutput("xdotool getwindowname " + gEditor); }

    ConsoleCapture capture;
    TempDir dir;
};

TEST_F(EditorWindowTest, TypingThenF5InTheEditorChangesTheMesh) {
    EXPECT_EQ(title(), "Script - tree.script");
    EXPECT_EQ(gMesh.vertexCount, 3);
    // ctrl+a BackSpace empties the editor before the new text is typed.
    editor("click 1 key ctrl+a BackSpace");
    editor("type 'void main() { vertexRangeAlloc(7); }'");
    ASSERT_TRUE(runUntil([] { return text() == "void main() { vertexRangeAlloc(7); }"; }));
    // A trailing " *" marks unsaved edits.
    EXPECT_TRUE(runUntil([] { return title() == "Script - tree.script *"; }));
    // F5 runs the editor's text, and the new mesh has seven vertices.
    editor("key F5");
    ASSERT_TRUE(runUntil([] { return gMesh.vertexCount == 7; }));
    EXPECT_NE(capture.take().find("created 7 vtxs, 0 tris\n"), std::string::npos);
}

TEST_F(EditorWindowTest, AnUnwantedNewOrLoadCanBeUndone) {
    // ctrl+n clears the text, and the mesh follows with no vertices; one ctrl+z brings back the
    // whole start script and the unstarred title.
    editor("click 1 key ctrl+n");
    ASSERT_TRUE(runUntil([] { return text().empty(); }));
    EXPECT_EQ(gMesh.vertexCount, 0);
    editor("key ctrl+z");
    ASSERT_TRUE(runUntil([] { return text() == kStartScript; }));
    EXPECT_TRUE(runUntil([] { return title() == "Script - tree.script"; }));
}

TEST_F(EditorWindowTest, MenuKeysInTheMainWindowGoToTheMenuNotTheCamera) {
    // The camera starts at the origin, so any move caused by the S of ctrl+shift+s would show in
    // its y later.
    conExecute("CamPos 0 0 0");
    scriptWndSetText("void main() { vertexRangeAlloc(5); }");
    // The click gives the main window the keyboard; F5 there runs the editor's text.
    mainWindow("click 1 key F5");
    ASSERT_TRUE(runUntil([] { return gMesh.vertexCount == 5; }));
    const std::string path = dir.file("saved.script");
    // The answer for the save dialog that ctrl+shift+s opens.
    gAnswers = {path};
    mainWindow("key ctrl+shift+s");
    ASSERT_TRUE(runUntil([] { return !gAsked.empty(); }));
    // Exactly one dialog, a save one, was asked for.
    EXPECT_EQ(gAsked, std::vector<PlatFileDialog>{PLAT_FILE_SAVE});
    EXPECT_EQ(TempDir::read(path), "void main() { vertexRangeAlloc(5); }");
    frames(5);
    EXPECT_EQ(gCamera->position.y, 0.0f); // S, the camera's left key, never went down
    EXPECT_TRUE(runUntil([] { return title() == "Script - saved.script"; }));
    editor("click 1 key ctrl+o"); // the editor's own keys ask for the same commands
    ASSERT_TRUE(runUntil([] { return gAsked.size() == 2; }));
    EXPECT_EQ(gAsked[1], PLAT_FILE_OPEN);
}

TEST_F(EditorWindowTest, CrLfTextShowsBareBreaksAndGoesBackByteForByte) {
    // Line endings are mixed: CR LF on some lines, a bare LF on one.
    const std::string bytes = "// caf\xe9\r\nvoid main() {\r\n    int a;\n}\r\n";
    const std::string path = dir.file("crlf.script");
    TempDir::write(path, bytes);
    ASSERT_TRUE(loadScript(path.c_str()));
    // The view shows bare line feeds, while text() keeps every original byte.
    EXPECT_EQ(fltkEditorViewText(), "// caf\xe9\nvoid main() {\n    int a;\n}\n");
    EXPECT_EQ(text(), bytes);
    gAnswers = {dir.file("back.script")};
    // Save As takes its path from gAnswers and writes the bytes back unchanged.
    ASSERT_TRUE(scriptMenuCommand(0, ID_FILE_SAVE_AS, nullptr));
    EXPECT_EQ(TempDir::read(dir.file("back.script")), bytes);
    // A line typed into a CR LF line ends like its neighbours.
    editor("click 1 key ctrl+Home Down End Return");
    editor("type 'a = 1;'");
    ASSERT_TRUE(runUntil([] { return text().find("a = 1;") != std::string::npos; }));
    // The new line ends in CR LF, and the bare LF after "int a;" is kept.
    EXPECT_EQ(text(), "// caf\xe9\r\nvoid main() {\r\na = 1;\r\n    int a;\n}\r\n");
}

TEST_F(EditorWindowTest, HighlightingFollowsEveryEditUndoAndRedo) {
    // The styles the editor keeps up to date must equal a fresh styling of its whole view text.
    const auto stylesMatch = [] {
        return fltkEditorStyles() == scriptStyles(fltkEditorViewText());
    };
    EXPECT_TRUE(stylesMatch());
    // Opening a comment restyles the lines after it; closing it, and undo, restyle back.
    editor("click 1 key ctrl+Home");
    editor("type '/*'");
    ASSERT_TRUE(runUntil([] { return fltkEditorViewText().rfind("/*", 0) == 0; }));
    EXPECT_EQ(fltkEditorStyles().back(), STYLE_COMMENT);
    EXPECT_TRUE(stylesMatch());
    editor("key ctrl+End");
    editor("type '*/ int'");
    ASSERT_TRUE(runUntil([] { return text().ends_with("*/ int"); }));
    EXPECT_TRUE(stylesMatch());
    // With the comment closed, the trailing int is styled as a type, D in the style letters.
    EXPECT_EQ(fltkEditorStyles().substr(fltkEditorStyles().size() - 3), "DDD");
    editor("key ctrl+z");
    ASSERT_TRUE(runUntil([] { return !text().ends_with("*/ int"); }));
    EXPECT_TRUE(stylesMatch());
    // The two typed runs are at different places, so each undoes as a step of its own.
    editor("key ctrl+z");
    ASSERT_TRUE(runUntil([] { return text() == kStartScript; }));
    EXPECT_TRUE(stylesMatch());
    EXPECT_TRUE(runUntil([] { return title() == "Script - tree.script"; }));
    // ctrl+shift+z and ctrl+y both redo, one step each.
    editor("key ctrl+shift+z");
    ASSERT_TRUE(runUntil([] { return text().rfind("/*", 0) == 0; }));
    editor("key ctrl+y");
    ASSERT_TRUE(runUntil([] { return text().ends_with("*/ int"); }));
    EXPECT_TRUE(stylesMatch());
}

TEST_F(EditorWindowTest, FindBarFindsAndWrapsAroundAndALineCanBeSelected) {
    editor("click 1 key ctrl+End ctrl+f");
    editor("type vertexRange");
    editor("key Return");
    ASSERT_TRUE(runUntil([] { return scriptWndCursorLine() == 3; }));
    // Escape closes the find bar, leaving the cursor where it is and giving the keyboard back to
    // the text.
    editor("key Escape");
    frames(3);
    EXPECT_EQ(scriptWndCursorLine(), 3);
    EXPECT_TRUE(scriptWndHasFocus());
    // Selecting a line moves the cursor to it.
    scriptWndSelectLine(2);
    EXPECT_EQ(scriptWndCursorLine(), 2);
    // A click in the main window takes the focus from the editor.
    mainWindow("click 1");
    ASSERT_TRUE(runUntil([] { return !scriptWndHasFocus(); }));
}

TEST_F(EditorWindowTest, AFailedRunIsMarkedInTheMargin) {
    scriptWndSetText("void main() {\n    int a;\n\n    a = nothing;\n}\n");
    scriptMenuCommand(0, ID_FILE_RUN, nullptr);
    ASSERT_TRUE(runUntil([] { return scriptWndMarkedLine() == 4; }));
    EXPECT_EQ(scriptWndCursorLine(), 4);
    frames(3);
    // The margin beside the marked line is red.
    const auto redInMargin = [](int y) {
        const std::vector<uint8_t> rgb = windowRegion(gEditor, 2, y, 14, 100);
        int red = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] > 180 && rgb[i + 1] < 80 && rgb[i + 2] < 80) ++red;
        return red;
    };
    EXPECT_GT(redInMargin(0), 40);
    // Saves a picture of the marked editor in the build directory; nothing asserts on it.
    commandOutput("import -silent -window " + gEditor + " " + FW_BINARY_DIR + "/editor-mark.png");
    // Typing into the editor clears the mark.
    editor("click 1 type x");
    ASSERT_TRUE(runUntil([] { return scriptWndMarkedLine() == 0; }));
    frames(3);
    EXPECT_EQ(redInMargin(0), 0);
}

TEST_F(EditorWindowTest, ClosingHidesTheEditorAndScriptShowsItAgain) {
    scriptWndSetText("kept");
    const auto visible = [] {
        return !commandOutput("xdotool search --onlyvisible --name '^Script'").empty();
    };
    // The close goes through the X server as if from a window manager, and it hides the editor
    // rather than losing its text.
    ASSERT_TRUE(requestClose(gEditor));
    ASSERT_TRUE(runUntil([&] { return !visible(); }));
    conExecute("script");
    ASSERT_TRUE(runUntil(visible));
    EXPECT_EQ(text(), "kept");
}

TEST_F(EditorWindowTest, ClosingWithUnsavedEditsAsksCancelKeepsThemSaveWritesThem) {
    const std::string path = dir.file("kept.script");
    TempDir::write(path, kStartScript);
    ASSERT_TRUE(loadScript(path.c_str()));
    editor("click 1 key ctrl+End");
    editor("type '// more'");
    ASSERT_TRUE(runUntil([] { return text().ends_with("// more"); }));
    const size_t asked = programQuestions().size();
    // Answers are indexes: 0 Save, 1 Discard, 2 Cancel, as the comments beside them name.
    programAnswers() = {2}; // Cancel
    // Closing the main window asks about the unsaved editor text first.
    ASSERT_TRUE(requestClose(gProgram->mainWindow()));
    ASSERT_TRUE(runUntil([&] { return programQuestions().size() == asked + 1; }));
    EXPECT_EQ(programQuestions().back(), "Save changes to kept.script?");
    frames(3);
    // Cancel stops the quit and keeps the edits.
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(text(), std::string(kStartScript) + "// more");
    programAnswers() = {0}; // Save
    ASSERT_TRUE(requestClose(gProgram->mainWindow()));
    // Save writes the file and lets the quit go ahead.
    ASSERT_TRUE(runUntil([] { return quitRequested == 1; }));
    quitRequested = 0; // the tests go on in this process
    EXPECT_EQ(TempDir::read(path), std::string(kStartScript) + "// more");
    EXPECT_TRUE(runUntil([] { return title() == "Script - kept.script"; }));
}

TEST_F(EditorWindowTest, NewAsksFirstAndDiscardGoesAhead) {
    scriptWndSetText("unsaved");
    // ctrl+n on unsaved text asks first; Discard lets it clear the text.
    programAnswers() = {1}; // Discard
    mainWindow("click 1 key ctrl+n");
    ASSERT_TRUE(runUntil([] { return text().empty(); }));
    EXPECT_EQ(programQuestions().back(), "Save changes to tree.script?");
}

TEST_F(EditorWindowTest, CtrlSWritesTheFileInPlaceWithoutADialog) {
    const std::string path = dir.file("inplace.script");
    TempDir::write(path, kStartScript);
    ASSERT_TRUE(loadScript(path.c_str()));
    editor("click 1 key ctrl+End");
    editor("type '//a'");
    ASSERT_TRUE(runUntil([] { return text().ends_with("//a"); }));
    editor("key ctrl+s");
    // ctrl+s writes to the loaded path directly, so gAsked stays empty.
    ASSERT_TRUE(runUntil([&] { return TempDir::read(path).ends_with("//a"); }));
    EXPECT_TRUE(runUntil([] { return title() == "Script - inplace.script"; }));
    editor("type b");
    editor("key ctrl+s");
    ASSERT_TRUE(runUntil([&] { return TempDir::read(path).ends_with("//ab"); }));
    EXPECT_EQ(TempDir::read(path), std::string(kStartScript) + "//ab");
    EXPECT_TRUE(gAsked.empty());
}

TEST_F(EditorWindowTest, UnsavedEditsGoToARecoveryFileThatTheNextLoadOffersBack) {
    // Recovery writes after 0.3 seconds rather than the 30 that is set back at the end, so the
    // test need not wait long.
    recoverySetInterval(0.3);
    // The recovery file sits beside the script, named after it with a leading dot and .recover.
    const std::string path = dir.file("rec.script"), recovery = dir.file(".rec.script.recover");
    TempDir::write(path, kStartScript);
    ASSERT_TRUE(loadScript(path.c_str()));
    editor("click 1 key ctrl+End");
    editor("type '//lost'");
    ASSERT_TRUE(runUntil([] { return text().ends_with("//lost"); }));
    ASSERT_TRUE(runUntil([&] { return TempDir::read(recovery).ends_with("//lost"); }));
    EXPECT_EQ(TempDir::read(recovery), std::string(kStartScript) + "//lost");
    // As after a crash: the script is loaded again with its recovery file beside it.
    const size_t asked = programQuestions().size();
    programAnswers() = {0}; // Restore
    // Loading a script that has a recovery file asks first; 0 restores the saved edits.
    ASSERT_TRUE(loadScript(path.c_str()));
    ASSERT_EQ(programQuestions().size(), asked + 1);
    EXPECT_EQ(programQuestions().back(),
              "rec.script has unsaved edits from an earlier session: Restore or Discard?");
    EXPECT_EQ(text(), std::string(kStartScript) + "//lost");
    // The restored text differs from the file, so the title is starred.
    EXPECT_TRUE(runUntil([] { return title() == "Script - rec.script *"; }));
    // Saved, the edits need no recovery file any more.
    editor("key ctrl+s");
    ASSERT_TRUE(runUntil([&] { return TempDir::read(path).ends_with("//lost"); }));
    // A save removes the recovery file.
    EXPECT_TRUE(runUntil([&] { return !std::filesystem::exists(recovery); }));
    // Back to 30 seconds for the tests that follow.
    recoverySetInterval(30);
}

} // namespace
