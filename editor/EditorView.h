// What a window implementation gives the script editor: a text view with its own window.
// Two exist, chosen when a program is linked, as the platform is: editor/fltk (the real
// window with FLTK's text editor) and editor/null (a window that is never drawn, for tests
// on the null platform). ScriptWindow.cpp builds the editor's behaviour on top of either.
#pragma once

#include "modeller/ScriptText.h"

#include <string>

// What the view reports to the editor.
class EditorViewListener {
public:
    virtual ~EditorViewListener() = default;
    // The text changed through the view (typing, undo, a paste) or by setText.
    virtual void textChanged() = 0;
    // A key in the view asked for a menu command (its identifier).
    virtual void command(int id) = 0;
};

class EditorView : public ScriptTextView {
public:
    // The window's title.
    virtual void setTitle(const std::string& title) = 0;
    virtual bool visible() const = 0;
    // The keyboard is in the editor window.
    virtual bool hasFocus() const = 0;
    // Lines and columns count from 1.
    virtual int cursorLine() const = 0;
    // Puts the cursor at a line and column (clamped to the text) and scrolls it into
    // view; select also selects the whole line.
    virtual void goTo(int line, int column, bool select) = 0;
    // Marks a line as the place of an error; 0 takes the mark away.
    virtual void markLine(int line) = 0;
    virtual int markedLine() const = 0;
};

// Creates the editor's window, hidden, with the given listener; null when it cannot be
// made.
EditorView* editorViewCreate(EditorViewListener* listener);
