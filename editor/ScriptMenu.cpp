#include "editor/ScriptMenu.h"

#include "engine/Console.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr PlatMenuItem kScriptMenu[] = {
    {"&File/&New", ID_FILE_NEW},   {"&File/&Open", ID_FILE_OPEN},
    {"&File/&Save", ID_FILE_SAVE}, {"&File/", 0},
    {"&File/E&xit", ID_FILE_EXIT}, {"&Window/&Script", ID_WINDOW_SCRIPT},
};

// A path whose last '.', '\\' or '/' is a dot starting ".script" (in any case).
bool isScriptPath(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '.' || *p == '\\' || *p == '/') last = p;
    return last && *last == '.' && !strcasecmp(last, ".script");
}

} // namespace

bool scriptMenuCreate() {
    if (!gDisplay || !gDisplay->window) {
        conPrintf("failed to set the scriptMenu to the window\n");
        return false;
    }
    gDisplay->commandHook = scriptMenuCommand;
    gDisplay->messageHook = scriptMenuDrop;
    if (!platMenuSet(gDisplay->window, kScriptMenu,
                     static_cast<int>(sizeof kScriptMenu / sizeof kScriptMenu[0]))) {
        conPrintf("failed to set the scriptMenu to the window\n");
        return false;
    }
    return true;
}

void scriptMenuDestroy() {
    if (!gDisplay || !gDisplay->window) return;
    platMenuClear(gDisplay->window);
    gDisplay->commandHook = nullptr;
    gDisplay->messageHook = nullptr;
}

bool scriptMenuCommand(int code, int id, void*) {
    if (code != 0) return false;
    switch (id) {
    case ID_FILE_EXIT:
        requestQuit();
        return true;
    case ID_WINDOW_SCRIPT:
        scriptWndShow(2);
        return true;
    case ID_FILE_NEW:
        scriptWndSetText("");
        runScript();
        return true;
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
        // The file dialogs come with the editor window.
        return true;
    default:
        return false;
    }
}

bool scriptMenuDrop(const Event& event) {
    if (event.type != EV_DROPFILES) return false;
    for (int i = 0; i < event.fileCount; ++i) {
        char path[256];
        std::strncpy(path, event.files[i], sizeof path - 1);
        path[sizeof path - 1] = '\0';
        if (isScriptPath(path) && !loadScript(path)) conPrintf("unable to load to file %s", path);
    }
    return true;
}
