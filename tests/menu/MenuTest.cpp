// The script menu, dropped files and the editor's file on the null platform: the whole
// program runs in a folder of the test's own, commands arrive through the Display's hooks,
// and the file dialogs are replaced by answers the test gives.
#include "../app3d/AppFixture.h"
#include "../modeller/Cli.h"
#include "../modeller/TempDir.h"

#include "app/ViewNavigation.h"
#include "app3d/Application3D.h"
#include "editor/ScriptMenu.h"
#include "editor/ScriptWindow.h"
#include "editor/null/NullEditor.h"
#include "editor/null/NullParams.h"
#include "modeller/ParamStore.h"
#include "modeller/ScriptRunner.h"
#include "modeller/mesh.h"
#include "modeller/ScriptText.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// These run to 3 and 5 vertices. SetUp writes the first to tree.script, so "created 5" in the
// output shows the second ran.
constexpr char kThreeVertices[] = "void main() { int a; a = vertexRangeAlloc(3); }";
constexpr char kFiveVertices[] = "void main() { int a; a = vertexRangeAlloc(5); }";

// What the replaced dialogs were asked, and what they answer: the next path, or a cancel
// when there is none left.
struct Dialogs {
    // Consumed from the front, one per dialog call; an empty list answers with a cancel.
    std::vector<std::string> answers;
    // Every call is recorded with its kind and preset path, including calls that end in a cancel.
    std::vector<std::pair<PlatFileDialog, std::string>> asked;
    std::string wander; // a folder the dialog moves into, as a real one may
};
// Global because fakeDialog is handed over as a plain function; SetUp resets it for each test.
Dialogs gDialogs;

// The call is recorded first. A failing chdir into wander, or no answer left, returns false
// without touching chosen.
bool fakeDialog(PlatFileDialog kind, const std::string& preset, std::string* chosen) {
    gDialogs.asked.emplace_back(kind, preset);
    if (!gDialogs.wander.empty() && chdir(gDialogs.wander.c_str()) != 0) return false;
    if (gDialogs.answers.empty()) return false;
    *chosen = gDialogs.answers.front();
    gDialogs.answers.erase(gDialogs.answers.begin());
    return true;
}

class MenuTest : public AppTest {
protected:
    // The working directory moves into the test folder, and tree.script and the dialog hook are in
    // place before AppTest::SetUp. That way the program starts with tree.script as its file.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        TempDir::write(dir.file("tree.script"), kThreeVertices);
        gDialogs = Dialogs();
        scriptMenuSetFileDialog(fakeDialog);
        AppTest::SetUp();
    }
    // The steps run in reverse of SetUp. The working directory goes back before dir is removed
    // with the fixture.
    void TearDown() override {
        AppTest::TearDown();
        scriptMenuSetFileDialog(nullptr);
        std::filesystem::current_path(previous_);
    }

    // Code 0 is what a menu sends; other codes are refused, as the Exit test shows with 1.
    bool command(int id, int code = 0) { return gDisplay->commandHook(code, id, nullptr); }
    // list points into the strings of paths, so it is valid only while paths lives; windowProc is
    // called before it returns.
    void drop(const std::vector<std::string>& paths) {
        std::vector<const char*> list;
        for (const std::string& p : paths)
            list.push_back(p.c_str());
        Event e{EV_DROPFILES};
        e.files = list.data();
        e.fileCount = static_cast<int>(list.size());
        gDisplay->windowProc(e);
    }
    // The editor gives back a copy of its text, or null, which becomes "".
    static std::string text() {
        int32_t size = 0;
        std::unique_ptr<char[]> copy = scriptWndGetText(&size);
        return copy ? copy.get() : "";
    }
    // Frames with real time passing, until done or a few seconds have gone.
    bool framesUntil(const std::function<bool()>& done) {
        // The three-second cap keeps a watch that never fires from hanging the test. The sleep
        // lets real time pass between frames.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Unlike framesUntil, this always runs for the full time, to show that nothing happens
    // meanwhile.
    void framesFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Constructed before SetUp; its folder is removed after TearDown has left it.
    TempDir dir;
    std::filesystem::path previous_;
};

TEST_F(MenuTest, TheMenuHasItsItemsKeysAndIds) {
    const std::vector<PlatMenuItem>& menu = nullPlatformWindow().menu;
    // Seventeen items: the eleven in want, then six for View.
    ASSERT_EQ(menu.size(), 17u); // the script menu's eleven, then the View menu
    // {0, 0} at index 7 is a separator between Reload and Exit.
    const std::pair<int, int> want[] = {{ID_FILE_NEW, PLAT_KEY_CTRL | 'N'},
                                        {ID_FILE_OPEN, PLAT_KEY_CTRL | 'O'},
                                        {ID_FILE_SAVE, PLAT_KEY_CTRL | 'S'},
                                        {ID_FILE_SAVE_AS, PLAT_KEY_CTRL | PLAT_KEY_SHIFT | 'S'},
                                        {ID_FILE_RUN, VK_F5},
                                        {ID_FILE_STOP, 0},
                                        {ID_FILE_RELOAD, 0},
                                        {0, 0},
                                        {ID_FILE_EXIT, 0},
                                        {ID_WINDOW_SCRIPT, 0},
                                        {ID_WINDOW_PARAMS, PLAT_KEY_CTRL | 'P'}};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(menu[i].id, want[i].first) << i;
        EXPECT_EQ(menu[i].key, want[i].second) << i;
    }
    // Index 6 is ID_FILE_RELOAD, the one toggle.
    EXPECT_EQ(menu[6].flags, PLAT_MENU_TOGGLE);
    EXPECT_STREQ(menu[8].path, "&File/E&xit");
    // The 0 is the View menu's separator.
    const int viewIds[] = {ID_VIEW_FRAME, ID_VIEW_RESET, 0, ID_VIEW_HEADLIGHT, ID_VIEW_WIREFRAME,
                           ID_VIEW_FPS};
    for (size_t i = 0; i < std::size(viewIds); ++i) {
        EXPECT_EQ(menu[11 + i].id, viewIds[i]) << i;
        // rfind at position 0 returns 0 only when the path starts with "&View/".
        EXPECT_EQ(std::string(menu[11 + i].path).rfind("&View/", 0), 0u) << i;
    }
}

// Window > Parameters: the panel follows compiles and runs; a change runs "main" again in
// the next frame, once, with the latest value, and compiles nothing.
TEST_F(MenuTest, TheParametersPanelSetsValuesAndRerunsWithoutCompiling) {
    // The store is cleared so values from other tests do not carry in.
    paramStoreReset();
    // gCount takes its group from the block comment, its description from the line comment above
    // and the range [1:9] from its own. gOn is the second control.
    scriptWndSetText("/* [Size] */\n// Vertices a third of.\nint gCount = 1; // [1:9]\n"
                     "bool gOn = true;\nvoid main() { int a; a = vertexRangeAlloc(gCount * 3); }\n");
    runScript();
    EXPECT_TRUE(command(ID_WINDOW_PARAMS));
    scriptMenuFrame();
    const NullParamsState& panel = nullParams();
    ASSERT_TRUE(panel.shown);
    ASSERT_EQ(panel.controls.size(), 2u);
    EXPECT_EQ(panel.controls[0].param.group, "Size");
    EXPECT_EQ(panel.controls[0].param.description, "Vertices a third of.");
    EXPECT_EQ(panel.controls[0].value, "1");
    // These counts are the baseline for checking that a change reruns without compiling or
    // rebuilding the panel.
    const int builds = panel.builds, compiles = scriptCompileCount(), runs = scriptRunCount();

    // A drag: three values within one frame make one run with the last.
    for (const char* v : {"2", "3", "4"})
        nullParamsChange("gCount", v);
    scriptMenuFrame();
    // Only the last value ran: 4 * 3 = 12 vertices.
    EXPECT_EQ(gMesh.vertexCount, 12);
    EXPECT_EQ(scriptRunCount(), runs + 1);
    EXPECT_EQ(scriptCompileCount(), compiles);
    EXPECT_EQ(panel.controls[0].value, "4");
    EXPECT_EQ(panel.builds, builds);

    // An edit compiles again: the panel is built anew and the value stays.
    scriptWndSetText((scriptKeptText() + "int gMore = 2;\n").c_str());
    runScript();
    scriptMenuFrame();
    EXPECT_EQ(panel.builds, builds + 1);
    ASSERT_EQ(panel.controls.size(), 3u);
    EXPECT_EQ(panel.controls[0].value, "4");
    EXPECT_EQ(gMesh.vertexCount, 12);

    // A value the global cannot take (from a preset file, say) is refused, not kept.
    nullParamsChange("gCount", "2.5");
    scriptMenuFrame();
    EXPECT_FALSE(paramStoreValues().empty());
    EXPECT_EQ(paramStoreValues()[0].value, "4");

    // The reset returns gCount to 1, so the next run makes 3 vertices.
    nullParamsReset();
    scriptMenuFrame();
    EXPECT_EQ(gMesh.vertexCount, 3);
    EXPECT_EQ(panel.controls[0].value, "1");
    // The second toggle hides the panel.
    EXPECT_TRUE(command(ID_WINDOW_PARAMS));
    EXPECT_FALSE(panel.shown);
}

// A set saved from the panel lands in tree.json beside the script, where fernwick-cli's
// -p/-P finds it and builds byte for byte the mesh the panel shows; Load gives it back.
TEST_F(MenuTest, APresetSavedInThePanelGivesTheCliTheSameMesh) {
    paramStoreReset();
    // Two rings of gSides vertices each: 7 sides give 14 vertices, and the default 3 gives 6.
    TempDir::write(dir.file("tree.script"),
                   "int gSides = 3; // [3:12]\nfloat gSize = 1.0;\nstring gName = \"bark\";\n"
                   "void ring(int r, float z) {\n  int i;\n"
                   "  for (i = 0; i < gSides; i = i + 1;) {\n    float a;\n"
                   "    a = itof(i) * 6.2831853 / itof(gSides);\n"
                   "    setRangeVtx(r, i, cos(a) * gSize, sin(a) * gSize, z, 0.0, 0.0);\n  }\n}\n"
                   "void main() {\n  int a; int b;\n  a = vertexRangeAlloc(gSides);\n"
                   "  b = vertexRangeAlloc(gSides);\n  ring(a, 0.0);\n  ring(b, 1.0);\n"
                   "  BindRange(a, b);\n}\n");
    conExecute("run tree.script");
    // The run may already have shown the panel; the command would hide it again, so it is sent
    // only when the panel is hidden.
    if (!nullParams().shown) {
        EXPECT_TRUE(command(ID_WINDOW_PARAMS));
    }
    scriptMenuFrame();
    nullParamsChange("gSides", "7");
    nullParamsChange("gSize", "2.35");
    nullParamsChange("gName", "oak bark");
    scriptMenuFrame();
    ASSERT_EQ(gMesh.vertexCount, 14);
    nullParamsSave("wide");
    EXPECT_EQ(nullParams().presets, std::vector<std::string>{"wide"});
    std::filesystem::create_directory(dir.file("panel"));
    std::filesystem::create_directory(dir.file("cli"));
    // This writes panel/x.obj, which the CLI's cli/x.obj must match byte for byte.
    conExecute("savemesh panel/x");
    const CliResult cli =
        runCli({"-q", "-p", "tree.json", "-P", "wide", "tree.script", "-o", "cli/x.obj"}, dir.path());
    ASSERT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(TempDir::read(dir.file("cli/x.obj")), TempDir::read(dir.file("panel/x.obj")));
    EXPECT_NE(TempDir::read(dir.file("tree.json")).find("\"gName\": \"oak bark\""),
              std::string::npos);

    nullParamsReset();
    scriptMenuFrame();
    EXPECT_EQ(gMesh.vertexCount, 6);
    nullParamsLoad("wide");
    scriptMenuFrame();
    EXPECT_EQ(gMesh.vertexCount, 14);
    EXPECT_TRUE(command(ID_WINDOW_PARAMS));
    // The store is cleared again so the preset values do not reach later tests.
    paramStoreReset();
}

TEST_F(MenuTest, ViewMenuTogglesFollowTheirVariables) {
    EXPECT_TRUE(command(ID_VIEW_HEADLIGHT));
    EXPECT_EQ(headlight, 1);
    EXPECT_TRUE(command(ID_VIEW_WIREFRAME));
    EXPECT_EQ(polygonMode, 1);
    EXPECT_TRUE(command(ID_VIEW_FPS));
    EXPECT_EQ(displayFPS, 1);
    frame();
    // frame() updates the marks. Their order is not checked, so they are sorted.
    std::vector<int> checked = nullPlatformWindow().checked;
    std::sort(checked.begin(), checked.end());
    EXPECT_EQ(checked, (std::vector<int>{ID_VIEW_HEADLIGHT, ID_VIEW_WIREFRAME, ID_VIEW_FPS}));
    // polygonMode 2 is not 1, so the wireframe mark goes as well as the headlight mark.
    conExecute("polygonMode 2"); // from the console: the mark follows
    conExecute("headlight 0");
    EXPECT_TRUE(command(ID_VIEW_FPS));
    frame();
    EXPECT_TRUE(nullPlatformWindow().checked.empty());
    EXPECT_EQ(displayFPS, 0);
}

TEST_F(MenuTest, NewEmptiesTheScriptAndRunsIt) {
    EXPECT_TRUE(command(ID_FILE_NEW));
    EXPECT_EQ(text(), "");
    // New runs the empty text, which places nothing.
    EXPECT_NE(capture.take().find("created 0 vtxs, 0 tris\n"), std::string::npos);
}

TEST_F(MenuTest, RunAndTheEditorsRunKeyRunTheText) {
    scriptWndSetText(kFiveVertices);
    // Earlier output is dropped so the check sees only this run.
    capture.take();
    EXPECT_TRUE(command(ID_FILE_RUN));
    EXPECT_NE(capture.take().find("created 5 vtxs, 0 tris\n"), std::string::npos);
    nullEditorCommand(ID_FILE_RUN); // the key goes through the main window's procedure
    EXPECT_NE(capture.take().find("created 5 vtxs, 0 tris\n"), std::string::npos);
}

TEST_F(MenuTest, ExitScriptAndOtherCommands) {
    EXPECT_TRUE(command(ID_WINDOW_SCRIPT));
    EXPECT_TRUE(nullEditor().shown);
    EXPECT_TRUE(command(ID_WINDOW_SCRIPT));
    EXPECT_FALSE(nullEditor().shown);
    EXPECT_FALSE(command(ID_FILE_EXIT, 1)); // not a menu's notification
    // An id no menu item has is refused.
    EXPECT_FALSE(command(40065));
    EXPECT_EQ(quitRequested, 0);
    EXPECT_TRUE(command(ID_FILE_EXIT));
    EXPECT_EQ(quitRequested, 1);
}

TEST_F(MenuTest, OpenLoadsWithoutRunningAndTheDialogStartsFromTheLastChoice) {
    const std::string path = dir.file("a.script");
    TempDir::write(path, kFiveVertices);
    gDialogs.answers = {path};
    // The dialog moves to "/" while open. The later cwd check shows the menu returns to the test
    // folder afterwards.
    gDialogs.wander = "/";
    capture.take();
    EXPECT_TRUE(command(ID_FILE_OPEN));
    EXPECT_EQ(text(), kFiveVertices);
    EXPECT_EQ(capture.take(), ""); // loaded, not run
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    EXPECT_EQ(nullEditor().title, "Script - a.script");
    // Cancelled: nothing changes, and the next dialog starts from the same path.
    command(ID_FILE_OPEN);
    command(ID_FILE_SAVE_AS);
    EXPECT_EQ(text(), kFiveVertices);
    ASSERT_EQ(gDialogs.asked.size(), 3u);
    EXPECT_EQ(gDialogs.asked[0], std::make_pair(PLAT_FILE_OPEN, std::string()));
    EXPECT_EQ(gDialogs.asked[1], std::make_pair(PLAT_FILE_OPEN, path));
    EXPECT_EQ(gDialogs.asked[2], std::make_pair(PLAT_FILE_SAVE, path));
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
}

TEST_F(MenuTest, SaveWritesTheTextAndMakesItTheEditorsFile) {
    // The CRLF endings are kept as written. The text differs from the file, so the title gains a
    // star.
    scriptWndSetText("// a\r\nvoid main() { }\r\n");
    EXPECT_EQ(nullEditor().title, "Script - tree.script *");
    const std::string path = dir.file("b.script");
    gDialogs.answers = {path};
    EXPECT_TRUE(command(ID_FILE_SAVE_AS));
    ASSERT_EQ(gDialogs.asked.size(), 1u);
    // No dialog path exists yet, so the preset is the editor's file.
    EXPECT_EQ(gDialogs.asked[0], std::make_pair(PLAT_FILE_SAVE, std::string("tree.script")));
    EXPECT_EQ(TempDir::read(path), "// a\r\nvoid main() { }\r\n");
    EXPECT_EQ(nullEditor().title, "Script - b.script");
    EXPECT_EQ(scriptWndFile(), path);
    EXPECT_TRUE(appErrorBoxes().empty());
}

TEST_F(MenuTest, SaveWritesTheEditorsFileInPlaceWithoutADialog) {
    scriptWndSetText("void main() { }\n");
    EXPECT_TRUE(command(ID_FILE_SAVE));
    // The relative name resolves in the test folder, where SetUp moved the working directory.
    EXPECT_EQ(TempDir::read("tree.script"), "void main() { }\n");
    EXPECT_EQ(nullEditor().title, "Script - tree.script");
    scriptWndSetText("void main() { int a; }\n");
    EXPECT_TRUE(command(ID_FILE_SAVE));
    EXPECT_EQ(TempDir::read("tree.script"), "void main() { int a; }\n");
    EXPECT_TRUE(gDialogs.asked.empty());
}

TEST_F(MenuTest, AFailedSaveShowsItsBoxAndKeepsTheFile) {
    const std::string missing = dir.file("no/such/folder.script");
    // More than 300 characters, which cannot fit the dialogs' buffer.
    const std::string tooLong = "/" + std::string(300, 'x') + ".script";
    gDialogs.answers = {missing, tooLong};
    command(ID_FILE_SAVE_AS);
    EXPECT_EQ(capture.take(), "scriptWndSave - fopen failed\n");
    command(ID_FILE_SAVE_AS); // a path that does not fit the dialogs' buffer
    ASSERT_EQ(appErrorBoxes().size(), 2u);
    EXPECT_EQ(appErrorBoxes()[0], "unable to save to file " + missing);
    EXPECT_EQ(appErrorBoxes()[1], "unable to save to file " + tooLong);
    // The missing-folder path was kept as the dialogs' path; the long one was not.
    EXPECT_EQ(scriptMenuDialogPath(), missing); // the long one did not fit
    EXPECT_EQ(nullEditor().title, "Script - tree.script");
}

struct DropCase {
    const char* name;
    bool loads;
};

class DropTest : public MenuTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, OnlyScriptFilesAreLoaded) {
    // Each name is written with kFiveVertices. Only names ending in ".script", in any case,
    // replace the three-vertex text.
    const std::string path = dir.file(GetParam().name);
    TempDir::write(path, kFiveVertices);
    capture.take();
    drop({path});
    EXPECT_EQ(text(), GetParam().loads ? kFiveVertices : kThreeVertices);
    // A dropped file loads without running, so nothing is printed.
    EXPECT_EQ(capture.take(), "");
}

INSTANTIATE_TEST_SUITE_P(Names, DropTest,
                         ::testing::Values(DropCase{"TREE.SCRIPT", true},
                                           DropCase{"my trees.Script", true},
                                           DropCase{"tree.script.bak", false},
                                           DropCase{"notes", false}, DropCase{"script", false}));

TEST_F(MenuTest, DroppedFilesLoadInOrderAndFailuresAreReported) {
    const std::string a = dir.file("a.script"), b = dir.file("b.script");
    TempDir::write(a, "first");
    TempDir::write(b, "second");
    const std::string missing = dir.file("gone.script");
    const std::string tooLong = dir.file(std::string(260, 'y') + ".script");
    capture.take();
    // Files load in list order. The last good one, b, stays in the editor, and each failure is
    // reported.
    drop({a, missing, b, tooLong});
    EXPECT_EQ(text(), "second");
    EXPECT_EQ(capture.take(), "loadScript - fopen failed\nunable to load to file " + missing +
                                  "unable to load to file " + tooLong);
    EXPECT_EQ(nullEditor().title, "Script - b.script");
}

TEST_F(MenuTest, TheEditorsFileFollowsEveryRoute) {
    EXPECT_EQ(scriptWndFile(), "tree.script"); // the start
    TempDir::write(dir.file("c.script"), kFiveVertices);
    run("load c.script");
    EXPECT_EQ(nullEditor().title, "Script - c.script");
    run("run tree.script");
    EXPECT_EQ(nullEditor().title, "Script - tree.script");
    nullEditorType("changed");
    EXPECT_EQ(nullEditor().title, "Script - tree.script *");
    EXPECT_TRUE(scriptWndModified());
    // Typing text equal to the file on disk clears the star.
    nullEditorType(kThreeVertices); // back to what is on disk
    EXPECT_EQ(nullEditor().title, "Script - tree.script");
    run("load missing.script"); // a failed load changes nothing
    EXPECT_EQ(scriptWndFile(), "tree.script");
}

TEST_F(MenuTest, AutomaticReloadRunsTheFileWhenItChanges) {
    EXPECT_TRUE(command(ID_FILE_RELOAD));
    EXPECT_TRUE(scriptMenuAutoReload());
    EXPECT_EQ(nullPlatformWindow().checked, std::vector<int>{ID_FILE_RELOAD});
    capture.take();
    TempDir::write(dir.file("tree.script"), kFiveVertices);
    // Rewriting the file while reload is on must replace the text within three seconds.
    ASSERT_TRUE(framesUntil([] { return text() == kFiveVertices; }));
    EXPECT_NE(capture.take().find("created 5 vtxs, 0 tris\n"), std::string::npos);
    // Reloaded text matches the file, so it counts as unmodified.
    EXPECT_FALSE(scriptWndModified());
    command(ID_FILE_RELOAD);
    EXPECT_TRUE(nullPlatformWindow().checked.empty());
    TempDir::write(dir.file("tree.script"), kThreeVertices);
    // With reload off, 400 ms of frames must leave the five-vertex text.
    framesFor(std::chrono::milliseconds(400));
    EXPECT_EQ(text(), kFiveVertices);
}

TEST_F(MenuTest, UnsavedEditsAreNeverReplacedAndTheConsoleSaysSoOnce) {
    command(ID_FILE_RELOAD);
    nullEditorType("my edits");
    capture.take();
    TempDir::write(dir.file("tree.script"), kFiveVertices);
    const std::string message = "tree.script changed on disk; not reloaded, since the editor "
                                "holds unsaved edits\n";
    std::string printed;
    // The loop waits for the first message, then further frames check that it is not printed
    // again.
    framesUntil([&] {
        printed += capture.take();
        return !printed.empty();
    });
    framesFor(std::chrono::milliseconds(400));
    printed += capture.take();
    EXPECT_EQ(printed, message);
    EXPECT_EQ(text(), "my edits");
}

TEST_F(MenuTest, AFailedRunMarksItsPlaceUntilTheNextEditOrRun) {
    // The compile error is at the offending token, "x" of line 3.
    scriptWndSetText("void main() {\r\n"
                     "    int a;\r\n"
                     "    a = x;\r\n"
                     "}\r\n");
    command(ID_FILE_RUN);
    frame();
    EXPECT_EQ(nullEditor().markedLine, 3);
    EXPECT_EQ(nullEditor().cursorLine, 3);
    // Column 9 of "    a = x;" is the x.
    EXPECT_EQ(nullEditor().cursorColumn, 9);
    nullEditorType("void main() { }");
    EXPECT_EQ(nullEditor().markedLine, 0);
    // A runtime stop marks the line it stopped at.
    scriptWndSetText("void main() {\n    int a; a = 0;\n    a = 1 / a;\n}\n");
    command(ID_FILE_RUN);
    frame();
    EXPECT_EQ(nullEditor().markedLine, 3);
    // A runtime stop marks column 1 of the line.
    EXPECT_EQ(nullEditor().cursorColumn, 1);
    // Any run counts, whatever started it: a good one takes the mark away.
    scriptWndSetText(kThreeVertices);
    EXPECT_EQ(nullEditor().markedLine, 0);
    command(ID_FILE_RUN);
    frame();
    // A mark set by hand is cleared by a run from the console, not only by one from the menu.
    scriptWndMarkError(2, 1);
    run("run");
    frame();
    EXPECT_EQ(nullEditor().markedLine, 0);
}

} // namespace
