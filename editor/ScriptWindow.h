// The script editor window "Script": the one script text of the program, shown in a
// monospace text editor with highlighting and line numbers. It is created hidden and
// closing it only hides it; `scriptWndShow` and the `script` command show it. Loading,
// saving, getting and setting the text go through the text store (modeller/ScriptText.h),
// which the window attaches to while it exists.
//
// The editor also keeps the file it holds (the last one loaded or saved by any route) and
// whether the text differs from it; the window's title shows both, "Script - tree.script *".
#pragma once

#include <string>

// True when the editor exists; prints "failed to create the window\n" otherwise.
bool scriptWndCreate();
void scriptWndDestroy();

// The editor's file, as it was named; empty before the first load or save.
const std::string& scriptWndFile();
// The text differs from what was last loaded or saved (before any, from the text the
// editor started with).
bool scriptWndModified();
// Records that the text was written to path, which becomes the editor's file.
void scriptWndSaved(const char* path);
// "Script", " - " and the file's name when there is one, " *" while modified.
std::string scriptWndTitle();

// Where the user is: the editor window has the keyboard, and the cursor's line (from 1;
// 0 without an editor).
bool scriptWndHasFocus();
int scriptWndCursorLine();
// Scrolls to a line and selects it.
void scriptWndSelectLine(int line);

// Puts the cursor at an error's line and column and marks the line, until the next edit
// or run. Column 0 stands for the line's start.
void scriptWndMarkError(int line, int column);
// Once a frame: after a run that failed to compile or was stopped, marks the place of the
// failure (the offending token's start, or the line the run stopped at); after any other
// run, takes the mark away.
void scriptWndFrame();
// The marked line, 0 when none.
int scriptWndMarkedLine();
// Edits made in the editor (typing, undo, a paste, a new text) since it was created; a
// change of the count tells of an edit.
int scriptWndEditCount();

// One look at the editor's file on disk: true once it has changed since it was last
// loaded or saved (and held still since the look before). It stays true until the file is
// loaded or saved again, or scriptWndAcceptFile takes it as it is.
bool scriptWndFileChanged();
void scriptWndAcceptFile();
