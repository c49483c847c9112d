#include "editor/ScriptMenu.h"

#include "editor/ParamPanel.h"
#include "editor/Recovery.h"
#include "editor/ScriptWindow.h"
#include "engine/Console.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "platform/Keys.h"

#include <climits>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr PlatMenuItem kScriptMenu[] = {
    {"&File/&New", ID_FILE_NEW, PLAT_KEY_CTRL | 'N'},
    {"&File/&Open", ID_FILE_OPEN, PLAT_KEY_CTRL | 'O'},
    {"&File/&Save", ID_FILE_SAVE, PLAT_KEY_CTRL | 'S'},
    {"&File/Save &As\u2026", ID_FILE_SAVE_AS, PLAT_KEY_CTRL | PLAT_KEY_SHIFT | 'S'},
    {"&File/&Run", ID_FILE_RUN, VK_F5},
    {"&File/S&top", ID_FILE_STOP},
    {"&File/Reload &automatically", ID_FILE_RELOAD, 0, PLAT_MENU_TOGGLE},
    {"&File/", 0},
    {"&File/E&xit", ID_FILE_EXIT},
    {"&Window/&Script", ID_WINDOW_SCRIPT},
    {"&Window/&Parameters", ID_WINDOW_PARAMS, PLAT_KEY_CTRL | 'P'},
};

// The dialogs' path; like the paths of dropped files, it must fit 256 bytes.
constexpr size_t kPathSize = 256;
char gDialogPath[kPathSize] = "";

ScriptFileDialog gFileDialog = nullptr;
const PlatMenuItem* gExtraItems = nullptr;
int gExtraCount = 0;
bool (*gExtraCommand)(int id) = nullptr;
bool gAutoReload = false;
bool gToldUnsaved = false;

bool systemFileDialog(PlatFileDialog kind, const std::string& preset, std::string* chosen) {
    char path[PATH_MAX];
    const int result =
        platFileDialog(kind, "*.script", "script", preset.c_str(), path, sizeof path);
    if (result > 0) *chosen = path;
    return result > 0;
}

// A path whose last '.', '\\' or '/' is a dot starting ".script" (in any case).
bool isScriptPath(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '.' || *p == '\\' || *p == '/') last = p;
    return last && *last == '.' && !strcasecmp(last, ".script");
}

std::string currentDirectory() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : "";
}

// Runs a dialog from preset (by default the dialogs' path) and leaves the working
// directory as it was. The chosen path becomes the dialogs' path when it fits; false when
// none was chosen.
bool chooseFile(PlatFileDialog kind, std::string* chosen, const std::string* preset = nullptr) {
    const std::string directory = currentDirectory();
    const bool ok = (gFileDialog ? gFileDialog : systemFileDialog)(
        kind, preset ? *preset : std::string(gDialogPath), chosen);
    if (!directory.empty() && chdir(directory.c_str()) != 0)
        conPrintf("could not return to the folder %s\n", directory.c_str());
    if (ok && chosen->size() < kPathSize)
        std::memcpy(gDialogPath, chosen->c_str(), chosen->size() + 1);
    return ok;
}

void openScript() {
    if (!scriptMenuMayDiscard()) return;
    std::string path;
    if (!chooseFile(PLAT_FILE_OPEN, &path)) return;
    if (path.size() >= kPathSize)
        conPrintf("unable to load to file %s", path.c_str());
    else
        loadScript(path.c_str());
}

// The name a save dialog starts with: the editor's file, or a new name in the folder the
// dialogs were last in.
std::string savePreset() {
    if (!scriptWndFile().empty()) return scriptWndFile();
    std::string folder = gDialogPath;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);
    return folder + "untitled.script";
}

// Save writes the editor's file in place; Save As, or a text without a file, asks for a
// name first. True once the text is on disk.
bool saveScript(bool askName) {
    std::string path = scriptWndFile();
    if (askName || path.empty()) {
        const std::string preset = savePreset();
        if (!chooseFile(PLAT_FILE_SAVE, &path, &preset)) return false;
    }
    if (path.size() < kPathSize && scriptWndSave(path.c_str())) {
        scriptWndSaved(path.c_str());
        recoveryRemove();
        return true;
    }
    errorBox("unable to save to file %s", path.c_str());
    return false;
}

void toggleAutoReload() {
    gAutoReload = !gAutoReload;
    gToldUnsaved = false;
    if (gDisplay && gDisplay->window)
        platMenuSetChecked(gDisplay->window, ID_FILE_RELOAD, gAutoReload);
}

} // namespace

bool scriptMenuCreate() {
    if (!gDisplay || !gDisplay->window) {
        conPrintf("failed to set the scriptMenu to the window\n");
        return false;
    }
    gDisplay->commandHook = scriptMenuCommand;
    gDisplay->messageHook = scriptMenuDrop;
    setCloseHook(scriptMenuMayDiscard);
    // A stop signal asks nothing: the run in progress ends and unsaved edits go to the
    // recovery file, which the next start offers back.
    setSignalCloseHook([] {
        scriptRequestStop();
        recoveryWriteNow();
    });
    scriptTextSetReplaceCheck(scriptMenuMayDiscard);
    std::vector<PlatMenuItem> items(std::begin(kScriptMenu), std::end(kScriptMenu));
    if (gExtraItems) items.insert(items.end(), gExtraItems, gExtraItems + gExtraCount);
    if (!platMenuSet(gDisplay->window, items.data(), static_cast<int>(items.size()))) {
        conPrintf("failed to set the scriptMenu to the window\n");
        return false;
    }
    gAutoReload = false;
    return true;
}

void scriptMenuDestroy() {
    if (!gDisplay || !gDisplay->window) return;
    platMenuClear(gDisplay->window);
    setCloseHook(nullptr);
    setSignalCloseHook(nullptr);
    scriptTextSetReplaceCheck(nullptr);
    gDisplay->commandHook = nullptr;
    gDisplay->messageHook = nullptr;
    gAutoReload = false;
}

void scriptMenuSetExtra(const PlatMenuItem* items, int count, bool (*command)(int id)) {
    gExtraItems = items;
    gExtraCount = items ? count : 0;
    gExtraCommand = command;
}

bool scriptMenuCommand(int code, int id, void*) {
    if (code != 0) return false;
    switch (id) {
    case ID_FILE_EXIT:
        requestClose();
        return true;
    case ID_WINDOW_SCRIPT:
        scriptWndShow(2);
        return true;
    case ID_WINDOW_PARAMS:
        paramPanelToggle();
        return true;
    case ID_FILE_NEW:
        if (!scriptMenuMayDiscard()) return true;
        scriptWndSetText("");
        runScript();
        return true;
    case ID_FILE_OPEN:
        openScript();
        return true;
    case ID_FILE_SAVE:
        saveScript(false);
        return true;
    case ID_FILE_SAVE_AS:
        saveScript(true);
        return true;
    case ID_FILE_STOP:
        if (scriptRunning()) scriptRequestStop();
        return true;
    case ID_FILE_RUN:
        runScript();
        return true;
    case ID_FILE_RELOAD:
        toggleAutoReload();
        return true;
    default:
        return gExtraCommand && gExtraCommand(id);
    }
}

bool scriptMenuDrop(const Event& event) {
    if (event.type != EV_DROPFILES) return false;
    bool scripts = false;
    for (int i = 0; i < event.fileCount; ++i)
        scripts = scripts || isScriptPath(event.files[i]);
    if (scripts && !scriptMenuMayDiscard()) return true;
    for (int i = 0; i < event.fileCount; ++i) {
        const char* path = event.files[i];
        if (!isScriptPath(path)) continue;
        // A path that does not fit is refused whole: cut short, it would name another file.
        if (std::strlen(path) >= kPathSize || !loadScript(path))
            conPrintf("unable to load to file %s", path);
    }
    return true;
}

void scriptMenuFrame() {
    recoveryFrame();
    paramPanelFrame();
    // Asked every frame: the watch is told of a completed save, so the reload starts in the
    // frame after it.
    if (!gAutoReload || scriptWndFile().empty()) return;
    if (!scriptWndFileChanged()) {
        gToldUnsaved = false;
        return;
    }
    const std::string path = scriptWndFile();
    if (scriptWndModified()) {
        if (!gToldUnsaved)
            conPrintf("%s changed on disk; not reloaded, since the editor holds unsaved edits\n",
                      path.c_str());
        gToldUnsaved = true;
        return;
    }
    gToldUnsaved = false;
    if (loadScript(path.c_str()))
        runScript();
    else
        scriptWndAcceptFile();
}

bool scriptMenuMayDiscard() {
    if (!scriptWndModified()) return true;
    const std::string& file = scriptWndFile();
    const size_t slash = file.rfind('/');
    const std::string name = file.empty()                     ? "the script"
                             : slash == std::string::npos ? file
                                                          : file.substr(slash + 1);
    const std::string question = "Save changes to " + name + "?";
    static const char* const kAnswers[] = {"Save", "Discard", "Cancel"};
    switch (questionBox(question.c_str(), kAnswers, 3)) {
    case 0:
        return saveScript(false);
    case 1:
        recoveryRemove();
        return true;
    default:
        return false;
    }
}

void scriptMenuSetFileDialog(ScriptFileDialog dialog) {
    gFileDialog = dialog;
}

const char* scriptMenuDialogPath() {
    return gDialogPath;
}

bool scriptMenuAutoReload() {
    return gAutoReload;
}
