// The null editor window: a text and a few flags that no window system ever shows. Tests on
// the null platform read its state here and type into it as a user would.
#pragma once

#include <string>

struct NullEditorState {
    bool exists = false;
    bool shown = false;
    std::string title;
    int cursorLine = 1;
    int cursorColumn = 1;
    int markedLine = 0;
    int selectedLine = 0;
};

const NullEditorState& nullEditor();
// Replaces the view's text as typing would (the editor hears of the change), or sends a
// key's menu command as the real window's shortcuts do.
void nullEditorType(const std::string& text);
void nullEditorCommand(int id);
// Whether the editor counts as having the keyboard.
void nullEditorSetFocus(bool focus);
