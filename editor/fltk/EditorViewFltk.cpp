// The script editor's window over FLTK: an Fl_Text_Editor with a style buffer for the
// highlighting, line numbers, an error mark, its own undo history and a find bar.
//
// FLTK draws a carriage return as a box, so the editor's buffer holds bare line feeds only;
// LineEndings remembers which breaks were CR LF pairs and puts them back in the text handed
// to the store.
#include "editor/EditorView.h"
#include "editor/core/EditHistory.h"
#include "editor/core/LineEndings.h"
#include "editor/core/ScriptCommands.h"
#include "editor/core/ScriptHighlight.h"
#include "editor/fltk/FltkEditor.h"
#include "platform/Platform.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kWindowWidth = 372;
constexpr int kWindowHeight = 332;
constexpr int kFindBarHeight = 28;

// The editor font: a fixed-pitch face at 10 points for the screen's resolution.
int editorFontSize() {
    float h = 0, v = 0;
    Fl::screen_dpi(h, v);
    if (!(v >= 50 && v <= 400)) v = 96;
    return static_cast<int>(std::lround(10.0 * v / 72.0));
}

std::string takeString(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

int countBreaks(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class EditorWindow;

// The text editor: keeps the style buffer, the line endings and the undo history in step
// with every change of its buffer.
class ScriptTextEditor : public Fl_Text_Editor {
public:
    ScriptTextEditor(EditorWindow* owner, int x, int y, int w, int h);
    ~ScriptTextEditor() override;

    int handle(int event) override;
    void draw() override;

    std::string storeText() const;
    void load(const char* text);
    std::string styles() const { return takeString(styles_->text()); }
    std::string viewText() const { return takeString(text_->text()); }
    std::string selection() const { return takeString(text_->selection_text()); }

    int cursorLine() const { return text_->count_lines(0, insert_position()) + 1; }
    void goTo(int line, int column, bool select);
    void mark(int line) {
        markedLine_ = line;
        redraw();
    }
    int markedLine() const { return markedLine_; }

    void undoOrRedo(bool undo);
    bool find(const std::string& what, bool forward);

private:
    static void modified(int pos, int inserted, int deleted, int, const char* deletedText,
                         void* self);
    void changed(int pos, int nInserted, int nDeleted, const char* deletedText);
    void restyle(int pos, int nInserted, int nDeleted);
    void restyleAll();
    void fitLineNumbers();
    void drawMark();
    void replaceRange(int position, const std::string& removed, const std::string& inserted);

    EditorWindow* owner_;
    Fl_Text_Buffer* text_;
    Fl_Text_Buffer* styles_;
    Style_Table_Entry styleTable_[kScriptStyleCount];
    LineEndings endings_;
    EditHistory history_;
    bool loading_ = false;
    bool replaying_ = false;
    int markedLine_ = 0;
    int digits_ = 0;
};

// The find bar's input: Enter finds the next match, Shift+Enter the one before.
class FindInput : public Fl_Input {
public:
    FindInput(EditorWindow* owner, int x, int y, int w, int h)
        : Fl_Input(x, y, w, h), owner_(owner) {}
    int handle(int event) override;

private:
    EditorWindow* owner_;
};

class EditorWindow : public Fl_Double_Window, public EditorView {
public:
    explicit EditorWindow(EditorViewListener* listener);
    ~EditorWindow() override;

    // EditorView
    std::string text() const override { return editor_->storeText(); }
    void setText(const char* text) override { editor_->load(text); }
    void show(int mode) override;
    void loaded(const char*) override {}
    void setTitle(const std::string& title) override {
        if (!label() || title != label()) copy_label(title.c_str());
    }
    bool visible() const override {
        return const_cast<EditorWindow*>(this)->shown() && Fl_Double_Window::visible();
    }
    bool hasFocus() const override;
    int cursorLine() const override { return editor_->cursorLine(); }
    void goTo(int line, int column, bool select) override { editor_->goTo(line, column, select); }
    void markLine(int line) override { editor_->mark(line); }
    int markedLine() const override { return editor_->markedLine(); }

    void resize(int x, int y, int w, int h) override;

    // The keys the whole window shares (the editor and the find bar): the menu's commands,
    // undo and redo, find. True when the key was one of them.
    bool shortcut();
    void textChanged() { listener_->textChanged(); }
    void openFindBar();
    void closeFindBar();
    void findNext(bool forward);

    ScriptTextEditor* editor() const { return editor_; }

private:
    void placeBesideMainWindow();
    void layout();

    EditorViewListener* listener_;
    ScriptTextEditor* editor_;
    Fl_Group* findBar_;
    FindInput* findInput_;
    bool placed_ = false;
};

EditorWindow* gWindow = nullptr;

// ---------------------------------------------------------------------------
// The text editor

ScriptTextEditor::ScriptTextEditor(EditorWindow* owner, int x, int y, int w, int h)
    : Fl_Text_Editor(x, y, w, h), owner_(owner), text_(new Fl_Text_Buffer),
      styles_(new Fl_Text_Buffer) {
    const int size = editorFontSize();
    const Style_Table_Entry table[kScriptStyleCount] = {
        {FL_BLACK, FL_COURIER, size, 0},                              // plain
        {fl_rgb_color(0x3a, 0x80, 0x3a), FL_COURIER_ITALIC, size, 0}, // comment
        {fl_rgb_color(0x10, 0x20, 0xb0), FL_COURIER_BOLD, size, 0},   // keyword
        {fl_rgb_color(0x00, 0x75, 0x85), FL_COURIER_BOLD, size, 0},   // type
        {fl_rgb_color(0xa0, 0x50, 0x00), FL_COURIER, size, 0},        // number
        {fl_rgb_color(0xb0, 0x18, 0x18), FL_COURIER, size, 0},        // string
        {fl_rgb_color(0x80, 0x20, 0xa0), FL_COURIER_BOLD, size, 0},   // native
    };
    std::copy(table, table + kScriptStyleCount, styleTable_);
    // The buffer's own undo keeps one step; the editor's history keeps them all.
    text_->canUndo(0);
    buffer(text_);
    highlight_data(styles_, styleTable_, kScriptStyleCount, STYLE_PLAIN, nullptr, nullptr);
    text_->add_modify_callback(modified, this);
    textfont(FL_COURIER);
    textsize(size);
    linenumber_font(FL_COURIER);
    linenumber_size(size);
    linenumber_fgcolor(fl_rgb_color(0x80, 0x80, 0x80));
    linenumber_bgcolor(fl_rgb_color(0xf0, 0xf0, 0xf0));
    scrollbar_align(FL_ALIGN_BOTTOM | FL_ALIGN_RIGHT);
    fitLineNumbers();
}

// The display keeps no hold on the style buffer between drawings, but on the text buffer
// it does: that one is taken away first.
ScriptTextEditor::~ScriptTextEditor() {
    text_->remove_modify_callback(modified, this);
    buffer(nullptr);
    delete text_;
    delete styles_;
}

std::string ScriptTextEditor::storeText() const {
    char* text = text_->text();
    std::string store = endings_.store(text);
    std::free(text);
    return store;
}

void ScriptTextEditor::load(const char* text) {
    if (!replaying_) history_.recordWhole(storeText(), text);
    const std::string view = endings_.load(text);
    loading_ = true;
    text_->text(view.c_str());
    loading_ = false;
    insert_position(0);
    show_insert_position();
}

void ScriptTextEditor::modified(int pos, int inserted, int deleted, int, const char* deletedText,
                                void* self) {
    // A change of the selection alone changes no text.
    if (inserted == 0 && deleted == 0) return;
    static_cast<ScriptTextEditor*>(self)->changed(pos, inserted, deleted, deletedText);
}

void ScriptTextEditor::changed(int pos, int nInserted, int nDeleted, const char* deletedText) {
    if (loading_) {
        restyleAll();
    } else {
        const std::string removed =
            nDeleted && deletedText ? std::string(deletedText, nDeleted) : "";
        const std::string inserted = takeString(text_->text_range(pos, pos + nInserted));
        const int line = text_->count_lines(0, pos);
        endings_.removed(line, countBreaks(removed));
        endings_.inserted(line, countBreaks(inserted));
        if (!replaying_) history_.record(pos, removed, inserted);
        restyle(pos, nInserted, nDeleted);
    }
    fitLineNumbers();
    owner_->textChanged();
}

void ScriptTextEditor::restyleAll() {
    const std::string styles = scriptStyles(viewText());
    styles_->text(styles.c_str());
    redisplay_range(0, text_->length());
}

// Restyles from the line of the change, line by line, as far as the change reaches and then
// until a line ends in the same state as before: everything after it keeps its styles.
void ScriptTextEditor::restyle(int pos, int nInserted, int nDeleted) {
    if (nDeleted) styles_->remove(pos, pos + nDeleted);
    if (nInserted) styles_->insert(pos, std::string(nInserted, STYLE_PLAIN).c_str());
    const int changedEnd = pos + nInserted;
    const int length = text_->length();
    int lineStart = text_->line_start(pos);
    ScriptLexState state =
        lineStart > 0 ? scriptStateAfterBreak(styles_->byte_at(lineStart - 1)) : LEX_NORMAL;
    for (;;) {
        const int lineEnd = text_->line_end(lineStart);
        const bool hasBreak = lineEnd < length;
        const int end = hasBreak ? lineEnd + 1 : lineEnd;
        const std::string line = takeString(text_->text_range(lineStart, end));
        std::string styles(line.size(), STYLE_PLAIN);
        state = scriptStyleText(line.data(), static_cast<int>(line.size()), styles.data(), state);
        const std::string old = takeString(styles_->text_range(lineStart, end));
        if (old != styles) {
            styles_->replace(lineStart, end, styles.c_str());
            redisplay_range(lineStart, end);
        }
        // The break was there before the change, and the state after it is unchanged.
        if (!hasBreak || (lineEnd >= changedEnd && old.back() == styles.back())) break;
        lineStart = end;
    }
}

void ScriptTextEditor::fitLineNumbers() {
    const int lines = endings_.breaks() + 1;
    int digits = 2;
    for (int n = lines; n >= 100; n /= 10)
        ++digits;
    if (digits == digits_) return;
    digits_ = digits;
    fl_font(FL_COURIER, textsize());
    linenumber_width(static_cast<int>(fl_width("0") * digits) + 8);
}

void ScriptTextEditor::goTo(int line, int column, bool select) {
    const int lineStart = text_->skip_lines(0, std::max(line, 1) - 1);
    const int lineEnd = text_->line_end(lineStart);
    const int pos = text_->utf8_align(std::min(lineStart + std::max(column, 1) - 1, lineEnd));
    history_.seal();
    insert_position(pos);
    if (select)
        text_->select(lineStart, lineEnd < text_->length() ? lineEnd + 1 : lineEnd);
    else
        text_->unselect();
    show_insert_position();
}

int ScriptTextEditor::handle(int event) {
    if (event == FL_PUSH) history_.seal();
    if (event == FL_KEYBOARD) {
        if (owner_->shortcut()) return 1;
        const int key = Fl::event_key();
        if ((key >= FL_Home && key <= FL_End) || key == FL_Enter) history_.seal();
    }
    return Fl_Text_Editor::handle(event);
}

void ScriptTextEditor::replaceRange(int position, const std::string& removed,
                                    const std::string& inserted) {
    replaying_ = true;
    const int end = position + static_cast<int>(removed.size());
    if (removed.empty())
        text_->insert(position, inserted.c_str());
    else if (inserted.empty())
        text_->remove(position, end);
    else
        text_->replace(position, end, inserted.c_str());
    replaying_ = false;
    text_->unselect();
    insert_position(position + static_cast<int>(inserted.size()));
    show_insert_position();
}

// Undo puts back what a step removed; redo makes the step again.
void ScriptTextEditor::undoOrRedo(bool undo) {
    TextEdit step;
    if (!(undo ? history_.undo(&step) : history_.redo(&step))) {
        fl_beep();
        return;
    }
    if (undo) std::swap(step.removed, step.inserted);
    if (step.whole) {
        replaying_ = true;
        load(step.inserted.c_str());
        replaying_ = false;
        return;
    }
    replaceRange(step.position, step.removed, step.inserted);
}

bool ScriptTextEditor::find(const std::string& what, bool forward) {
    if (what.empty()) return false;
    int start = 0, end = 0, found = 0;
    const bool selected = text_->selection_position(&start, &end) != 0;
    if (!selected) start = end = insert_position();
    const int length = text_->length();
    bool hit;
    if (forward) {
        hit = text_->search_forward(end, what.c_str(), &found) ||
              text_->search_forward(0, what.c_str(), &found);
    } else {
        hit = (start > 0 && text_->search_backward(start - 1, what.c_str(), &found)) ||
              text_->search_backward(length, what.c_str(), &found);
    }
    if (!hit) return false;
    const int foundEnd = found + static_cast<int>(what.size());
    text_->select(found, foundEnd);
    history_.seal();
    insert_position(foundEnd);
    show_insert_position();
    return true;
}

// The error mark: the line's number in white on red and a red line under its text. While a
// mark is shown every drawing is a whole one, so the mark never leaves traces when the
// text scrolls.
void ScriptTextEditor::draw() {
    if (markedLine_) clear_damage(FL_DAMAGE_ALL);
    Fl_Text_Editor::draw();
    if (markedLine_) drawMark();
}

void ScriptTextEditor::drawMark() {
    const int lineStart = text_->skip_lines(0, markedLine_ - 1);
    if (text_->count_lines(0, lineStart) + 1 != markedLine_) return; // beyond the text
    int x0 = 0, y0 = 0;
    if (!position_to_xy(lineStart, &x0, &y0)) return; // scrolled out of view
    int x1 = x0, y1 = y0;
    position_to_xy(text_->line_end(lineStart), &x1, &y1);
    fl_font(textfont(), textsize());
    const int lineHeight = fl_height();
    const int left = x() + Fl::box_dx(box());
    const int top = y() + Fl::box_dy(box());
    const int bottom =
        top + h() - Fl::box_dh(box()) - (mHScrollBar->visible() ? mHScrollBar->h() : 0);
    fl_push_clip(left, top, w() - Fl::box_dw(box()), bottom - top);
    fl_color(fl_rgb_color(0xd0, 0x20, 0x20));
    fl_rectf(left, y0, linenumber_width(), lineHeight);
    fl_color(FL_WHITE);
    fl_font(linenumber_font(), linenumber_size());
    fl_draw(std::to_string(markedLine_).c_str(), left, y0, linenumber_width() - 4, lineHeight,
            FL_ALIGN_RIGHT);
    fl_color(fl_rgb_color(0xd0, 0x20, 0x20));
    fl_line_style(FL_SOLID, 2);
    fl_line(x0, y0 + lineHeight - 1, std::max(x1, x0 + 2 * static_cast<int>(fl_width("0"))),
            y0 + lineHeight - 1);
    fl_line_style(0);
    fl_pop_clip();
}

// ---------------------------------------------------------------------------
// The find bar

int FindInput::handle(int event) {
    if (event == FL_KEYBOARD) {
        if (owner_->shortcut()) return 1;
        if (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) {
            owner_->findNext(!Fl::event_state(FL_SHIFT));
            return 1;
        }
        if (Fl::event_key() == FL_Escape) {
            owner_->closeFindBar();
            return 1;
        }
    }
    return Fl_Input::handle(event);
}

// ---------------------------------------------------------------------------
// The window

EditorWindow::EditorWindow(EditorViewListener* listener)
    : Fl_Double_Window(kWindowWidth, kWindowHeight, "Script"), listener_(listener) {
    editor_ = new ScriptTextEditor(this, 0, 0, kWindowWidth, kWindowHeight);
    findBar_ = new Fl_Group(0, kWindowHeight - kFindBarHeight, kWindowWidth, kFindBarHeight);
    auto* label = new Fl_Box(0, kWindowHeight - kFindBarHeight, 44, kFindBarHeight, "Find:");
    label->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
    findInput_ = new FindInput(this, 46, kWindowHeight - kFindBarHeight + 3, kWindowWidth - 50,
                               kFindBarHeight - 6);
    findBar_->resizable(findInput_);
    findBar_->end();
    findBar_->hide();
    end();
    resizable(editor_);
    size_range(120, 80);
    // Kept above the main window, as a tool window of it.
    set_non_modal();
    // The close button hides the window; Escape closes nothing.
    callback([](Fl_Widget* w, void*) {
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        static_cast<EditorWindow*>(w)->show(0);
    });
}

EditorWindow::~EditorWindow() {
    if (gWindow == this) gWindow = nullptr;
}

void EditorWindow::show(int mode) {
    const bool showIt = mode == 1 || (mode != 0 && !visible());
    if (!showIt) {
        Fl_Double_Window::hide();
        return;
    }
    if (!placed_) placeBesideMainWindow();
    Fl_Double_Window::show();
}

void EditorWindow::placeBesideMainWindow() {
    placed_ = true;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (w == this || w->parent()) continue;
        const int right = Fl::x() + Fl::w();
        const int x = std::min(w->x() + w->w() + 8, right - this->w());
        position(std::max(x, Fl::x()), w->y());
        return;
    }
}

bool EditorWindow::hasFocus() const {
    const Fl_Widget* focus = Fl::focus();
    return visible() && focus && (focus == this || focus->window() == this);
}

void EditorWindow::resize(int x, int y, int w, int h) {
    Fl_Double_Window::resize(x, y, w, h);
    layout();
}

void EditorWindow::layout() {
    const int bar = findBar_->visible() ? kFindBarHeight : 0;
    editor_->resize(0, 0, w(), h() - bar);
    findBar_->resize(0, h() - kFindBarHeight, w(), kFindBarHeight);
    redraw();
}

bool EditorWindow::shortcut() {
    const int key = Fl::event_key();
    const bool ctrl = Fl::event_state(FL_CTRL) != 0;
    const bool shift = Fl::event_state(FL_SHIFT) != 0;
    if (Fl::event_state(FL_ALT | FL_META)) return false;
    // Escape stops a run in progress, and still does its own work (the find bar).
    if (key == FL_Escape && !ctrl) listener_->command(ID_FILE_STOP);
    if (key == FL_F + 5 && !ctrl) {
        listener_->command(ID_FILE_RUN);
        return true;
    }
    if (key == FL_F + 3 && !ctrl) {
        findNext(!shift);
        return true;
    }
    if (!ctrl) return false;
    switch (key) {
    case 'n':
        listener_->command(ID_FILE_NEW);
        return true;
    case 'o':
        listener_->command(ID_FILE_OPEN);
        return true;
    case 's':
        listener_->command(shift ? ID_FILE_SAVE_AS : ID_FILE_SAVE);
        return true;
    case 'f':
        openFindBar();
        return true;
    case 'z':
        editor_->undoOrRedo(!shift);
        return true;
    case 'y':
        editor_->undoOrRedo(false);
        return true;
    default:
        return false;
    }
}

void EditorWindow::openFindBar() {
    // A selection within one line is what the user wants to find.
    int start = 0, end = 0;
    if (editor_->buffer()->selection_position(&start, &end)) {
        const std::string selected = takeString(editor_->buffer()->text_range(start, end));
        if (selected.find('\n') == std::string::npos) findInput_->value(selected.c_str());
    }
    findBar_->show();
    layout();
    findInput_->take_focus();
    findInput_->position(0, findInput_->size());
}

void EditorWindow::closeFindBar() {
    findBar_->hide();
    layout();
    editor_->take_focus();
}

void EditorWindow::findNext(bool forward) {
    const bool found = editor_->find(findInput_->value(), forward);
    findInput_->textcolor(found || !*findInput_->value() ? FL_BLACK : FL_RED);
    findInput_->redraw();
    if (!found) fl_beep();
}

} // namespace

EditorView* editorViewCreate(EditorViewListener* listener) {
    // FLTK would end the process if it had to open a display of its own.
    if (!platDisplayOpen()) return nullptr;
    gWindow = new EditorWindow(listener);
    return gWindow;
}

std::string fltkEditorStyles() {
    return gWindow ? gWindow->editor()->styles() : "";
}

std::string fltkEditorViewText() {
    return gWindow ? gWindow->editor()->viewText() : "";
}

std::string fltkEditorSelection() {
    return gWindow ? gWindow->editor()->selection() : "";
}
