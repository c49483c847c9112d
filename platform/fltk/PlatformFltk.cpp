// The platform layer over FLTK 1.3 and Xlib: the main window with its menu bar and OpenGL
// view, the translation of FLTK's events into event records, the GL context, the counter
// and the message box. Display modes are in DisplayModes.cpp.
#include "platform/Platform.h"
#include "platform/fltk/FltkKeys.h"

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kMenuBarHeight = 25;

bool displayTried = false;
bool displayOpen = false;
std::string displayError;

// Turns a dropped text (file:// URIs or plain paths, one a line) into paths.
std::vector<std::string> droppedPaths(const char* text, int length) {
    std::vector<std::string> paths;
    std::string line;
    auto finish = [&]() {
        if (line.empty()) return;
        std::string path = line;
        if (path.compare(0, 7, "file://") == 0) {
            const size_t slash = path.find('/', 7); // skip the host name, if any
            path = slash == std::string::npos ? std::string() : path.substr(slash);
            std::string decoded;
            for (size_t i = 0; i < path.size(); ++i) {
                if (path[i] == '%' && i + 2 < path.size() && isxdigit((unsigned char)path[i + 1]) &&
                    isxdigit((unsigned char)path[i + 2])) {
                    decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    decoded += path[i];
                }
            }
            path = decoded;
        }
        if (!path.empty()) paths.push_back(path);
        line.clear();
    };
    for (int i = 0; i < length && text[i]; ++i) {
        if (text[i] == '\n' || text[i] == '\r')
            finish();
        else
            line += text[i];
    }
    finish();
    return paths;
}

class GlView;

class MainWindow : public Fl_Window {
public:
    MainWindow(int x, int y, int w, int h, const char* title, EventProc proc, void* user);
    int handle(int event) override;

    long send(const Event& event) { return proc ? proc(event, user) : 0; }
    void sendSize();

    Fl_Menu_Bar* menu;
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

    void resize(int x, int y, int w, int h) override {
        const bool changed = w != this->w() || h != this->h();
        Fl_Gl_Window::resize(x, y, w, h);
        if (changed && !owner->minimised) owner->sendSize();
    }

    int handle(int event) override;

    MainWindow* owner;
    unsigned buttons = 0;
};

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
    case FL_FOCUS:
    case FL_UNFOCUS:
    case FL_ENTER:
    case FL_LEAVE:
        return 1;
    case FL_KEYDOWN:
    case FL_KEYUP: {
        // Keys held with Alt belong to the menu bar's shortcuts, as system keys would.
        const int vk = fltkKeyToVirtualKey(Fl::event_key());
        if (vk == 0 || vk == VK_MENU || (Fl::event_state() & FL_ALT)) return 0;
        e.type = event == FL_KEYDOWN ? EV_KEYDOWN : EV_KEYUP;
        e.key = vk;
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
    owner->send(e);
    return 1;
}

MainWindow::MainWindow(int x, int y, int w, int h, const char* title, EventProc proc, void* user)
    : Fl_Window(x, y, w, h), proc(proc), user(user) {
    copy_label(title);
    menu = new Fl_Menu_Bar(0, 0, w, kMenuBarHeight);
    view = new GlView(this, 0, kMenuBarHeight, w, h - kMenuBarHeight);
    end();
    resizable(view);
    // The close button reports a close request; the window stays until it is destroyed.
    // Escape is a key like any other, not a way to close the window.
    callback([](Fl_Widget* w, void*) {
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        Event e{EV_CLOSE};
        static_cast<MainWindow*>(w)->send(e);
    });
}

void MainWindow::sendSize() {
    Event e{EV_SIZE};
    if (!minimised) {
        e.width = view->w();
        e.height = view->h();
    }
    send(e);
}

int MainWindow::handle(int event) {
    switch (event) {
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
        return 1;
    case FL_PASTE: {
        std::vector<std::string> paths = droppedPaths(Fl::event_text(), Fl::event_length());
        std::vector<const char*> list;
        for (const std::string& p : paths)
            list.push_back(p.c_str());
        Event e{EV_DROPFILES};
        e.files = list.data();
        e.fileCount = static_cast<int>(list.size());
        if (e.fileCount > 0) send(e);
        return 1;
    }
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
        last = w->menu->add(
            w->menuPaths.back().c_str(), 0,
            [](Fl_Widget* m, void* id) {
                Event e{EV_COMMAND};
                e.code = 0;
                e.command = static_cast<int>(reinterpret_cast<intptr_t>(id));
                static_cast<MainWindow*>(m->window())->send(e);
            },
            reinterpret_cast<void*>(static_cast<intptr_t>(items[i].id)));
        if (last < 0) return false;
    }
    w->menu->redraw();
    return true;
}

void platMenuClear(PlatWindow* window) {
    window->window->menu->clear();
    window->window->menu->redraw();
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
    return w->view->context() != nullptr;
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
    return displayOpen && Fl::ready();
}

void platDispatchEvents() {
    if (displayOpen) Fl::check();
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
