// The platform layer over FLTK 1.3 and Xlib: the main window with its menu bar and OpenGL
// view, the translation of FLTK's events into event records, the GL context, the counter
// and the message box. Display modes are in DisplayModes.cpp.
#include "platform/DropText.h"
#include "platform/Platform.h"
#include "platform/fltk/FltkKeys.h"

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kMenuBarHeight = 25;

// The main window, while one exists: a stop signal closes it.
class MainWindow;
MainWindow* gMainWindow = nullptr;

// A SIGINT, SIGTERM or SIGHUP not yet acted on; the main loop acts on it.
volatile sig_atomic_t gStopSignal = 0;

void onStopSignal(int signal) {
    gStopSignal = signal;
}

bool displayTried = false;
bool displayOpen = false;
std::string displayError;

class GlView;
class MenuBar;

class MainWindow : public Fl_Window {
public:
    MainWindow(int x, int y, int w, int h, const char* title, EventProc proc, void* user);
    ~MainWindow() override;
    int handle(int event) override;

    long send(const Event& event) { return proc ? proc(event, user) : 0; }
    void sendSize();
    void sendDrop(const char* text, int length);

    MenuBar* menu;
    GlView* view;
    EventProc proc;
    void* user;
    bool hiddenByUs = false; // unmapped by platWindowShow, not minimised by the user
    bool minimised = false;
    bool sizeReported = false;
    std::vector<std::string> menuPaths; // FLTK keeps pointers to the labels
};

// The OpenGL view. Frames are drawn by the main loop, never by FLTK: flush() only reports
// the paint request and swaps nothing.
class GlView : public Fl_Gl_Window {
public:
    GlView(MainWindow* owner, int x, int y, int w, int h)
        : Fl_Gl_Window(x, y, w, h), owner(owner) {}

    void flush() override {
        Event e{EV_PAINT};
        owner->send(e);
    }
    void draw() override {}

    // The view never grows past what GL can draw into or the screen can show: any X client
    // may make the main window 32767 pixels square, and a drawable that size brings the
    // rasteriser down. The rest of such a window stays empty around the view.
    void resize(int x, int y, int w, int h) override {
        w = std::min(w, maxWidth());
        h = std::min(h, maxHeight());
        const bool changed = w != this->w() || h != this->h();
        Fl_Gl_Window::resize(x, y, w, h);
        if (changed && !owner->minimised) owner->sendSize();
    }

    int handle(int event) override;

    int maxWidth() const { return std::min(maxViewport[0], displaySide(true)); }
    int maxHeight() const { return std::min(maxViewport[1], displaySide(false)); }
    static int displaySide(bool width);

    MainWindow* owner;
    unsigned buttons = 0;
    // GL's viewport limit, read once a context exists.
    GLint maxViewport[2] = {16384, 16384};
};

// A file drop is handed by FLTK to whichever widget is under the pointer when it ends, and
// only a widget that accepted the drag is asked for the data. Every widget of the main
// window therefore accepts a drag and passes the dropped text to the window.
int dropEvent(MainWindow* owner, int event) {
    switch (event) {
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
        return 1;
    case FL_PASTE:
        owner->sendDrop(Fl::event_text(), Fl::event_length());
        return 1;
    default:
        return 0;
    }
}

class MenuBar : public Fl_Menu_Bar {
public:
    MenuBar(MainWindow* owner, int x, int y, int w, int h)
        : Fl_Menu_Bar(x, y, w, h), owner(owner) {}
    int handle(int event) override {
        return dropEvent(owner, event) || Fl_Menu_Bar::handle(event);
    }
    MainWindow* owner;
};

// The window's close button, and everything that ends the program as it does (the stop
// signals): the application hears a close request and decides, as for any close.
void closeAsTheCloseButtonDoes(MainWindow* window, bool signalled = false) {
    Event e{EV_CLOSE};
    e.code = signalled ? EV_CLOSE_SIGNAL : 0;
    window->send(e);
}

// SIGINT, SIGTERM and SIGHUP end the window program as its close button does, between two
// passes of the main loop; with no window to close they end it as they would by default.
void actOnStopSignal() {
    const int signal = gStopSignal;
    if (signal == 0) return;
    gStopSignal = 0;
    if (gMainWindow) {
        closeAsTheCloseButtonDoes(gMainWindow, true);
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void catchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int GlView::displaySide(bool width) {
    if (!displayOpen) return 16384;
    return width ? DisplayWidth(fl_display, fl_screen) : DisplayHeight(fl_display, fl_screen);
}

unsigned buttonFlag(int fltkButton) {
    switch (fltkButton) {
    case FL_LEFT_MOUSE:
        return MK_LBUTTON;
    case FL_RIGHT_MOUSE:
        return MK_RBUTTON;
    case FL_MIDDLE_MOUSE:
        return MK_MBUTTON;
    default:
        return 0;
    }
}

int GlView::handle(int event) {
    Event e{EV_MOUSEMOVE};
    e.x = Fl::event_x();
    e.y = Fl::event_y();
    switch (event) {
    case FL_UNFOCUS:
        e.type = EV_KILLFOCUS;
        owner->send(e);
        return 1;
    case FL_FOCUS:
    case FL_ENTER:
    case FL_LEAVE:
        return 1;
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
    case FL_PASTE:
        return dropEvent(owner, event);
    case FL_KEYDOWN:
    case FL_KEYUP: {
        // Keys held with Alt belong to the menu bar's shortcuts, as system keys would.
        const int vk = fltkKeyToVirtualKey(Fl::event_key());
        if (vk == 0 || vk == VK_MENU || (Fl::event_state() & FL_ALT)) return 0;
        // A menu item's key goes to the menu bar (as a shortcut) instead.
        if (event == FL_KEYDOWN && owner->menu->menu() && owner->menu->menu()->test_shortcut())
            return 0;
        e.type = event == FL_KEYDOWN ? EV_KEYDOWN : EV_KEYUP;
        e.key = vk;
        // The character as X worked it out at this very moment: Shift and Caps Lock as
        // they were when the key went down, whatever they are by the next frame.
        if (event == FL_KEYDOWN && Fl::event_length() == 1) {
            const unsigned char c = static_cast<unsigned char>(Fl::event_text()[0]);
            if (c >= 32 && c < 127) e.ch = c;
        }
        if (Fl::event_state() & FL_SHIFT) e.buttons |= MK_SHIFT;
        if (Fl::event_state() & FL_CTRL) e.buttons |= MK_CONTROL;
        owner->send(e);
        return 1;
    }
    case FL_PUSH:
        take_focus();
        buttons |= buttonFlag(Fl::event_button());
        e.type = EV_BUTTONDOWN;
        break;
    case FL_RELEASE:
        buttons &= ~buttonFlag(Fl::event_button());
        e.type = EV_BUTTONUP;
        break;
    case FL_MOVE:
    case FL_DRAG:
        break;
    case FL_MOUSEWHEEL:
        if (Fl::event_dy() == 0) return 0;
        e.type = EV_WHEEL;
        e.wheel = -120 * Fl::event_dy();
        break;
    default:
        return Fl_Gl_Window::handle(event);
    }
    e.buttons = buttons;
    if (Fl::event_state() & FL_SHIFT) e.buttons |= MK_SHIFT;
    if (Fl::event_state() & FL_CTRL) e.buttons |= MK_CONTROL;
    owner->send(e);
    return 1;
}

MainWindow::MainWindow(int x, int y, int w, int h, const char* title, EventProc proc, void* user)
    : Fl_Window(x, y, w, h), proc(proc), user(user) {
    copy_label(title);
    menu = new MenuBar(this, 0, 0, w, kMenuBarHeight);
    view = new GlView(this, 0, kMenuBarHeight, w, h - kMenuBarHeight);
    end();
    resizable(view);
    // The close button reports a close request; the window stays until it is destroyed.
    // Escape is a key like any other, not a way to close the window.
    callback([](Fl_Widget* w, void*) {
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        closeAsTheCloseButtonDoes(static_cast<MainWindow*>(w));
    });
    gMainWindow = this;
}

MainWindow::~MainWindow() {
    if (gMainWindow == this) gMainWindow = nullptr;
}

void MainWindow::sendSize() {
    Event e{EV_SIZE};
    if (!minimised) {
        e.width = view->w();
        e.height = view->h();
    }
    send(e);
}

void MainWindow::sendDrop(const char* text, int length) {
    if (!text) return;
    std::vector<std::string> paths = droppedPaths(text, length);
    std::vector<const char*> list;
    for (const std::string& p : paths)
        list.push_back(p.c_str());
    Event e{EV_DROPFILES};
    e.files = list.data();
    e.fileCount = static_cast<int>(list.size());
    if (e.fileCount > 0) send(e);
}

int MainWindow::handle(int event) {
    switch (event) {
    case FL_DND_ENTER:
    case FL_DND_DRAG:
        // The widget under the pointer takes the drag, so that it is the one FLTK asks at
        // the release; the window itself takes it where no widget is.
        if (!Fl_Window::handle(event)) Fl::belowmouse(this);
        return 1;
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
    case FL_PASTE:
        return dropEvent(this, event);
    case FL_HIDE:
        // A hide we did not ask for is a minimise: the view measures 0 x 0 until restored.
        if (!hiddenByUs && !minimised) {
            minimised = true;
            sendSize();
        }
        break;
    case FL_SHOW:
        if (minimised) {
            minimised = false;
            sendSize();
        }
        break;
    default:
        break;
    }
    return Fl_Window::handle(event);
}

int glMode(bool doubleBuffered) {
    return FL_RGB | FL_ALPHA | FL_DEPTH | FL_STENCIL | (doubleBuffered ? FL_DOUBLE : FL_SINGLE);
}

} // namespace

struct PlatWindow {
    MainWindow* window;
};

// ---------------------------------------------------------------------------
// The display connection

bool platOpenDisplay(char* error, size_t errorSize) {
    if (!displayTried) {
        displayTried = true;
        // FLTK's own connection attempt ends the process when it fails, so the connection
        // is made here and handed to FLTK only once it exists.
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            const char* name = XDisplayName(nullptr);
            displayError = std::string("cannot open display \"") + (name ? name : "") + "\"";
        } else {
            fl_open_display(display);
            // Held keys then repeat as key presses alone, without releases in between.
            XkbSetDetectableAutoRepeat(display, True, nullptr);
            displayOpen = true;
            catchStopSignals();
        }
    }
    if (!displayOpen && error && errorSize)
        std::snprintf(error, errorSize, "%s", displayError.c_str());
    return displayOpen;
}

bool platDisplayOpen() {
    return displayOpen;
}

void platScreenSize(int* width, int* height) {
    *width = displayOpen ? DisplayWidth(fl_display, fl_screen) : 0;
    *height = displayOpen ? DisplayHeight(fl_display, fl_screen) : 0;
}

// ---------------------------------------------------------------------------
// The main window

PlatWindow* platWindowCreate(int x, int y, int width, int height, const char* title, EventProc proc,
                             void* user) {
    if (!displayOpen || width <= kMenuBarHeight || height <= kMenuBarHeight) return nullptr;
    auto* w = new PlatWindow{new MainWindow(x, y, width, height, title, proc, user)};
    return w;
}

void platWindowDestroy(PlatWindow* window) {
    if (!window) return;
    window->window->hiddenByUs = true;
    window->window->hide();
    delete window->window;
    delete window;
    Fl::check(); // lets the server see the window go
}

namespace {

// Shows the window: made and mapped the first time, mapped again later. The first showing
// reports the view's size, as a new window's first size message does.
void showWindow(MainWindow* w) {
    w->hiddenByUs = false;
    if (!w->shown()) {
        w->show();
        w->view->show();
        w->view->take_focus();
    } else {
        XMapRaised(fl_display, fl_xid(w));
        XFlush(fl_display);
    }
    if (!w->sizeReported) {
        w->sizeReported = true;
        w->sendSize();
    }
}

// A window manager that follows the extended hints announces itself on the root window.
bool windowManagerPresent() {
    const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False, XA_WINDOW,
                       &type, &format, &count, &after, &data);
    const bool present = data && count == 1;
    if (data) XFree(data);
    return present;
}

} // namespace

void platWindowShow(PlatWindow* window, bool show) {
    MainWindow* w = window->window;
    if (show) {
        showWindow(w);
    } else if (w->shown()) {
        // Unmapped only: FLTK's hide() would destroy the window and the view's GL context.
        w->hiddenByUs = true;
        XUnmapWindow(fl_display, fl_xid(w));
        XFlush(fl_display);
    }
}

void platWindowMove(PlatWindow* window, int x, int y, int width, int height) {
    window->window->resize(x, y, width, height);
}

void platWindowSetFullscreen(PlatWindow* window, bool fullscreen) {
    MainWindow* w = window->window;
    // Without a window manager FLTK makes a window full-screen by making it anew, which
    // would lose the GL context; there are no borders to remove then anyway, and covering
    // the screen is the caller's move.
    if (!windowManagerPresent()) return;
    if (fullscreen && !w->fullscreen_active())
        w->fullscreen();
    else if (!fullscreen && w->fullscreen_active())
        w->fullscreen_off();
}

bool platClientSize(PlatWindow* window, int* width, int* height) {
    if (!window) return false;
    MainWindow* w = window->window;
    *width = w->minimised ? 0 : w->view->w();
    *height = w->minimised ? 0 : w->view->h();
    return true;
}

bool platCursorPos(PlatWindow* window, int* x, int* y) {
    if (!window || !window->window->view->shown()) return false;
    int mx = 0, my = 0;
    Fl::get_mouse(mx, my);
    *x = mx - window->window->view->x_root();
    *y = my - window->window->view->y_root();
    return true;
}

namespace {

int fltkShortcut(int key) {
    if (key == 0) return 0;
    int shortcut = virtualKeyToFltkKey(key & 0xFFFF);
    if (key & PLAT_KEY_SHIFT) shortcut |= FL_SHIFT;
    if (key & PLAT_KEY_CTRL) shortcut |= FL_CTRL;
    if (key & PLAT_KEY_ALT) shortcut |= FL_ALT;
    return shortcut;
}

void menuItemChosen(Fl_Widget* m, void* id) {
    Event e{EV_COMMAND};
    e.code = 0;
    e.command = static_cast<int>(reinterpret_cast<intptr_t>(id));
    static_cast<MainWindow*>(m->window())->send(e);
}

} // namespace

bool platMenuSet(PlatWindow* window, const PlatMenuItem* items, int count) {
    MainWindow* w = window->window;
    w->menu->clear();
    w->menuPaths.clear();
    w->menuPaths.reserve(count);
    int last = -1;
    for (int i = 0; i < count; ++i) {
        if (items[i].id == 0) {
            if (last >= 0) w->menu->mode(last, w->menu->mode(last) | FL_MENU_DIVIDER);
            continue;
        }
        w->menuPaths.push_back(items[i].path);
        const int flags = (items[i].flags & PLAT_MENU_TOGGLE) ? FL_MENU_TOGGLE : 0;
        last = w->menu->add(w->menuPaths.back().c_str(), fltkShortcut(items[i].key), menuItemChosen,
                            reinterpret_cast<void*>(static_cast<intptr_t>(items[i].id)), flags);
        if (last < 0) return false;
    }
    w->menu->redraw();
    return true;
}

void platMenuClear(PlatWindow* window) {
    window->window->menu->clear();
    window->window->menu->redraw();
}

void platMenuSetChecked(PlatWindow* window, int id, bool checked) {
    Fl_Menu_Bar* menu = window->window->menu;
    for (int i = 0; i < menu->size(); ++i) {
        const Fl_Menu_Item& item = menu->menu()[i];
        if (!item.label() || !(item.flags & FL_MENU_TOGGLE)) continue;
        if (item.user_data() != reinterpret_cast<void*>(static_cast<intptr_t>(id))) continue;
        menu->mode(i, checked ? (item.flags | FL_MENU_VALUE) : (item.flags & ~FL_MENU_VALUE));
    }
}

// ---------------------------------------------------------------------------
// OpenGL

bool platGLHasSurface(PlatWindow* window) {
    return window && window->window->view;
}

bool platGLChooseFormat(PlatWindow*, bool doubleBuffered) {
    return Fl_Gl_Window::can_do(glMode(doubleBuffered)) != 0;
}

bool platGLSetFormat(PlatWindow* window, bool doubleBuffered) {
    return window->window->view->mode(glMode(doubleBuffered)) != 0;
}

bool platGLCreateContext(PlatWindow* window) {
    MainWindow* w = window->window;
    showWindow(w);
    w->view->make_current();
    if (!w->view->context()) return false;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, w->view->maxViewport);
    // The window may have been made larger than the view could be before the limit was known.
    w->view->size(w->view->w(), w->view->h());
    return true;
}

bool platGLMakeCurrent(PlatWindow* window) {
    GlView* view = window->window->view;
    view->make_current();
    return view->context() && glXGetCurrentContext() == static_cast<GLXContext>(view->context());
}

void platGLRelease(PlatWindow* window) {
    if (!window || !displayOpen) return;
    glXMakeCurrent(fl_display, None, nullptr);
    window->window->view->context(nullptr, 1);
}

void platGLSwap(PlatWindow* window) {
    window->window->view->swap_buffers();
}

void* platGLProcAddress(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// ---------------------------------------------------------------------------
// Events, time, message box

bool platEventsPending() {
    return displayOpen && (gStopSignal != 0 || Fl::ready());
}

void platDispatchEvents() {
    if (!displayOpen) return;
    actOnStopSignal();
    Fl::check();
}

uint64_t platCounterFrequency() {
    return 1000000000u;
}

bool platCounter(uint64_t* ticks) {
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    *ticks = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    return true;
}

int platMessageBox(const char* text, const char* caption) {
    if (!displayOpen) {
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
    const char* close = fl_close;
    fl_close = "OK";
    fl_message_title(caption);
    fl_alert("%s", text);
    fl_close = close;
    return 1;
}

int platQuestionBox(const char* text, const char* caption, const char* const* answers,
                    int count) {
    if (count <= 0) return -1;
    count = std::min(count, 3);
    if (!displayOpen) {
        std::fprintf(stderr, "%s\n", text);
        return count - 1;
    }
    // The box's first button is the one Escape and its close button choose: the last
    // answer, which changes nothing. The buttons run right to left.
    fl_message_title(caption);
    const int chosen = fl_choice("%s", answers[count - 1], count > 1 ? answers[count - 2] : nullptr,
                                 count > 2 ? answers[count - 3] : nullptr, text);
    return chosen < 0 || chosen >= count ? count - 1 : count - 1 - chosen;
}

// ---------------------------------------------------------------------------
// File dialogs

namespace {

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A name whose last part has no dot gets the default extension.
std::string withExtension(const std::string& path, const char* extension) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (!extension || !*extension ||
        (dot != std::string::npos && (slash == std::string::npos || dot > slash)))
        return path;
    return path + "." + extension;
}

} // namespace

int platFileDialog(PlatFileDialog kind, const char* pattern, const char* defaultExtension,
                   const char* preset, char* path, size_t size) {
    if (!displayOpen) return 0;
    const bool save = kind == PLAT_FILE_SAVE;
    const std::string filter = std::string(pattern) + "\t" + pattern;
    std::string start = preset ? preset : "";
    for (;;) {
        Fl_Native_File_Chooser chooser;
        chooser.title(save ? "Save As" : "Open");
        chooser.type(save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                          : Fl_Native_File_Chooser::BROWSE_FILE);
        chooser.filter(filter.c_str());
        chooser.options(save ? Fl_Native_File_Chooser::SAVEAS_CONFIRM |
                                   Fl_Native_File_Chooser::NEW_FOLDER
                             : Fl_Native_File_Chooser::NO_OPTIONS);
        // The dialog starts in the preset's folder, or in the working folder.
        const size_t slash = start.rfind('/');
        std::string folder = ".";
        if (slash != std::string::npos) folder = slash == 0 ? "/" : start.substr(0, slash);
        if (char* absolute = realpath(folder.c_str(), nullptr)) {
            chooser.directory(absolute);
            std::free(absolute);
        }
        if (!start.empty())
            chooser.preset_file(slash == std::string::npos ? start.c_str()
                                                           : start.c_str() + slash + 1);
        if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename()) return 0;
        std::string chosen = chooser.filename();
        if (save) {
            const std::string named = withExtension(chosen, defaultExtension);
            // The dialog confirmed the name as typed; the extension may name another file.
            if (named != chosen && fileExists(named) &&
                fl_choice("%s already exists.\nDo you want to replace it?", "No", "Yes", nullptr,
                          named.c_str()) != 1) {
                start = named;
                continue;
            }
            chosen = named;
        } else if (!fileExists(chosen)) {
            fl_message_title("Open");
            fl_alert("%s\nFile not found.\nCheck the file name and try again.", chosen.c_str());
            start = chosen;
            continue;
        }
        if (chosen.size() >= size) return -1;
        std::memcpy(path, chosen.c_str(), chosen.size() + 1);
        return 1;
    }
}
