// The script menu on the main window and script files dropped onto the window. Both arrive
// through the Display's hooks.
//
//   File:   New (Ctrl+N), Open (Ctrl+O), Save (Ctrl+S), Save As (Ctrl+Shift+S), Run (F5),
//           Stop, Reload automatically, Exit
//   Window: Script, Parameters (Ctrl+P)
//
// New empties the script and runs it; Open loads a file without running it; Save writes
// the text to the editor's file (asking for a name only when there is none), Save As
// always asks; Run runs the text as the `run` command does, Stop ends a run in progress.
// Whatever would replace unsaved edits (New, Open, a drop, `load`, `run FILE`, closing the
// program) first asks "Save changes to NAME?". While "Reload automatically" is
// checked, a change on disk to the editor's file reloads and runs it, unless the editor
// holds edits that were never saved.
#pragma once

#include "editor/core/ScriptCommands.h"
#include "platform/Event.h"
#include "platform/Platform.h"

#include <string>

// Attaches the menu and installs the command and file-drop hooks; false, with its message,
// when the menu cannot be attached.
bool scriptMenuCreate();
// Menus of the layers above (the View menu), set before scriptMenuCreate: their items
// follow the script menu's on the menu bar, and ids the script menu does not know go to
// command (which returns true for its own).
void scriptMenuSetExtra(const PlatMenuItem* items, int count, bool (*command)(int id));
// Detaches the menu from the main window.
void scriptMenuDestroy();
// Once a frame: the automatic reload looks at the editor's file (a few times a second).
void scriptMenuFrame();

// The hooks themselves: a menu command (true when it is one of the menu's), and dropped
// files (true for a drop; every other event is left alone).
bool scriptMenuCommand(int code, int id, void* control);
bool scriptMenuDrop(const Event& event);

// While the editor holds unsaved edits, asks "Save changes to NAME?" (Save, Discard,
// Cancel) through questionBox; true when the text may now be replaced: it was saved,
// discarded, or held nothing unsaved.
bool scriptMenuMayDiscard();

// The open and save dialogs. A replacement (for tests) gets the dialog's kind and the path
// it starts from, and returns true with the chosen path, or false when cancelled.
using ScriptFileDialog = bool (*)(PlatFileDialog kind, const std::string& preset,
                                  std::string* chosen);
// Installs a replacement; null puts the system's dialogs back.
void scriptMenuSetFileDialog(ScriptFileDialog dialog);
// The path the dialogs start from: the last one chosen in either; empty at first.
const char* scriptMenuDialogPath();
// File > Reload automatically is checked.
bool scriptMenuAutoReload();
