// The script menu on the main window (File: New, Open, Save, Exit; Window: Script) and
// script files dropped onto the window. Both arrive through the Display's hooks.
#pragma once

#include "platform/Event.h"

// Menu command identifiers.
enum ScriptMenuId {
    ID_FILE_EXIT = 40064,
    ID_WINDOW_SCRIPT = 40076,
    ID_FILE_NEW = 40077,
    ID_FILE_OPEN = 40078,
    ID_FILE_SAVE = 40079,
};

// Attaches the menu and installs the command and file-drop hooks; false, with its message,
// when the menu cannot be attached.
bool scriptMenuCreate();
// Detaches the menu from the main window.
void scriptMenuDestroy();

// The hooks themselves: a menu command (true when it is one of the menu's), and dropped
// files (true for a drop; every other event is left alone).
bool scriptMenuCommand(int code, int id, void* control);
bool scriptMenuDrop(const Event& event);
