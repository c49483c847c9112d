/*
 * Holds the single script editor as a file-scope ScriptEditor that joins the window's EditorView,
 * the script text store and a FileWatch on the editor's file. Unsaved state comes from comparing
 * the view's text with a baseline taken at creation, on load and on save; load and save also point
 * the watch at the path and refresh the title. Before scriptWndCreate succeeds, the scriptWnd
 * functions do nothing or return 0, false or empty values. scriptWndFrame watches the run count
 * each frame to mark or clear the error line after a run.
 */
#include "editor/ScriptWindow.h"

#include "editor/EditorView.h"
#include "editor/Recovery.h"
#include "editor/core/FileWatch.h"
#include "engine/Console.h"
#include "foundation/Display.h"
#include "foundation/Foundation.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"

namespace {

// The editor as the text store sees it: the window's view, and what the editor knows
// beyond the text.
class ScriptEditor : public ScriptTextView, public EditorViewListener {
public:
    // The baseline is the view's text at creation, so a fresh window counts as unmodified.
    bool create() {
        view_ = editorViewCreate(this);
        if (!view_) return false;
        scriptTextAttachView(this);
        baseline_ = view_->text();
        refreshTitle();
        return true;
    }
    void destroy() {
        if (!view_) return;
        scriptTextAttachView(nullptr);
        delete view_;
        view_ = nullptr;
    }

    EditorView* view() const { return view_; }
    // Runs counted so far; the frame after a run sees the count move.
    int runsSeen = 0;
    int edits = 0;
    const std::string& file() const { return watch_.path(); }
    FileWatch& watch() { return watch_; }

    // Modified means the text differs from the baseline, so typing a change and undoing it leaves
    // the editor unmodified.
    bool modified() const { return view_ && view_->text() != baseline_; }
    void rebase(const char* path) {
        baseline_ = view_->text();
        watch_.watch(path);
        refreshTitle();
    }
    // For example, the file "dir/tree.script" with edits gives the title "Script - tree.script *".
    std::string title() const {
        std::string title = "Script";
        if (!file().empty()) {
            const size_t slash = file().rfind('/');
            title += " - " + (slash == std::string::npos ? file() : file().substr(slash + 1));
        }
        if (modified()) title += " *";
        return title;
    }

    // ScriptTextView
    std::string text() const override { return view_->text(); }
    void setText(const char* text) override { view_->setText(text); }
    void show(int mode) override { view_->show(mode); }
    // The baseline is set before recovery is offered, so a restored text counts as unsaved.
    void loaded(const char* path) override {
        rebase(path);
        recoveryOffer(path);
    }

    // EditorViewListener
    void textChanged() override {
        // Every change clears the error mark and raises the edit count, setText included;
        // recoveryFrame uses that count to tell new edits from ones already written.
        ++edits;
        if (view_->markedLine()) view_->markLine(0);
        refreshTitle();
    }
    void command(int id) override {
        // Through the main window, exactly as the menu item would.
        if (!gDisplay) return;
        Event e{EV_COMMAND};
        e.command = id;
        gDisplay->windowProc(e);
    }

private:
    void refreshTitle() {
        if (view_) view_->setTitle(title());
    }

    // Deleted by destroy() only: a window of the window system is no thing to take down
    // while the process exits.
    EditorView* view_ = nullptr;
    std::string baseline_;
    FileWatch watch_;
};

ScriptEditor gEditor;

} // namespace

bool scriptWndCreate() {
    // A second call keeps the existing window.
    if (gEditor.view()) return true;
    // Starting from the current run count keeps the first frame from marking a run made before the
    // window existed.
    gEditor.runsSeen = scriptRunCount();
    if (!gEditor.create()) {
        conPrintf("failed to create the window\n");
        return false;
    }
    return true;
}

void scriptWndDestroy() {
    gEditor.destroy();
}

const std::string& scriptWndFile() {
    return gEditor.file();
}

bool scriptWndModified() {
    return gEditor.modified();
}

void scriptWndSaved(const char* path) {
    if (gEditor.view()) gEditor.rebase(path);
}

std::string scriptWndTitle() {
    return gEditor.title();
}

bool scriptWndHasFocus() {
    return gEditor.view() && gEditor.view()->hasFocus();
}

int scriptWndCursorLine() {
    return gEditor.view() ? gEditor.view()->cursorLine() : 0;
}

void scriptWndSelectLine(int line) {
    if (gEditor.view()) gEditor.view()->goTo(line, 1, true);
}

void scriptWndMarkError(int line, int column) {
    if (!gEditor.view() || line < 1) return;
    // Columns below 1 become 1; lines below 1 mark nothing.
    gEditor.view()->goTo(line, column < 1 ? 1 : column, false);
    gEditor.view()->markLine(line);
}

void scriptWndFrame() {
    if (!gEditor.view() || scriptRunCount() == gEditor.runsSeen) return;
    gEditor.runsSeen = scriptRunCount();
    const ScriptRunReport& run = scriptLastRun();
    // Only compile errors and stopped runs with a known line are marked; any other result clears
    // the mark.
    if ((run.result == RUN_COMPILE_ERROR || run.result == RUN_STOPPED) && run.line > 0)
        scriptWndMarkError(run.line, run.column);
    else
        gEditor.view()->markLine(0);
}

int scriptWndEditCount() {
    return gEditor.edits;
}

int scriptWndMarkedLine() {
    return gEditor.view() ? gEditor.view()->markedLine() : 0;
}

bool scriptWndFileChanged() {
    return gEditor.view() && gEditor.watch().changed();
}

// ScriptMenu calls this when an automatic reload fails.
void scriptWndAcceptFile() {
    gEditor.watch().accept();
}
