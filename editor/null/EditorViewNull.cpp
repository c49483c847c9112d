/*
 * An EditorView with no window: the text lives in the object, and every other flag lives in the
 * file-wide gState, which tests read through nullEditor(). Constructing a view resets gState and
 * makes it the one that nullEditorType and nullEditorCommand reach through gView. Destroying it
 * clears both, so those calls do nothing without a live view.
 */
#include "editor/EditorView.h"
#include "editor/null/NullEditor.h"

namespace {

NullEditorState gState;
bool gFocus = false;

class NullEditorView;
NullEditorView* gView = nullptr;

class NullEditorView : public EditorView {
public:
    explicit NullEditorView(EditorViewListener* listener) : listener_(listener) {
        gState = NullEditorState();
        gState.exists = true;
        gView = this;
    }
    ~NullEditorView() override {
        gState.exists = false;
        gView = nullptr;
    }

    std::string text() const override { return text_; }
    // Routed through type(), so setting the text also tells the listener it changed.
    void setText(const char* text) override { type(text); }
    void show(int mode) override {
        // Mode 0 hides, 1 shows, and any other value toggles.
        gState.shown = mode == 0 ? false : mode == 1 ? true : !gState.shown;
    }
    void setTitle(const std::string& title) override { gState.title = title; }
    bool visible() const override { return gState.shown; }
    // Focus counts only while the view is shown.
    bool hasFocus() const override { return gFocus && gState.shown; }
    int cursorLine() const override { return gState.cursorLine; }
    void goTo(int line, int column, bool select) override {
        gState.cursorLine = line;
        gState.cursorColumn = column;
        // A selectedLine of 0 means nothing is selected.
        gState.selectedLine = select ? line : 0;
    }
    void markLine(int line) override { gState.markedLine = line; }
    int markedLine() const override { return gState.markedLine; }

    void type(const std::string& text) {
        text_ = text;
        listener_->textChanged();
    }
    void command(int id) { listener_->command(id); }

private:
    EditorViewListener* listener_;
    std::string text_;
};

} // namespace

EditorView* editorViewCreate(EditorViewListener* listener) {
    return new NullEditorView(listener);
}

const NullEditorState& nullEditor() {
    return gState;
}

void nullEditorType(const std::string& text) {
    if (gView) gView->type(text);
}

void nullEditorCommand(int id) {
    if (gView) gView->command(id);
}

void nullEditorSetFocus(bool focus) {
    gFocus = focus;
}
