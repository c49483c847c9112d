// The platform layer: the one place that knows the window system. It translates, and keeps
// no logic of its own: the foundation above decides what every event, failure and mode
// change means. Two implementations exist: platform/fltk (FLTK 1.3, Xlib and XRandR, for the
// program) and platform/null (no windows at all, driven by tests through
// platform/null/NullPlatform.h).
//
// One main window at a time: a top-level window with a menu bar on top and an OpenGL view
// below it. The view is the "client area": sizes, mouse positions and the viewport refer to
// it. Events reach the window's EventProc synchronously, from inside platDispatchEvents and
// from inside the calls below that change the window (creation, showing, moving).
#pragma once

#include "platform/Event.h"

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// The display connection

// Opens the connection to the display once per process; later calls return the first
// result. False when there is no display (no server, or it cannot be reached): error then
// holds a one-line reason. Nothing in this layer ends the process on its own.
bool platOpenDisplay(char* error, size_t errorSize);
// The display is open and windows can be made.
bool platDisplayOpen();
// The screen's size in pixels.
void platScreenSize(int* width, int* height);

// ---------------------------------------------------------------------------
// The main window

struct PlatWindow;

// Creates the main window, hidden, with its outer (top-level) size and position and an
// empty menu bar. Null on failure.
PlatWindow* platWindowCreate(int x, int y, int width, int height, const char* title, EventProc proc,
                             void* user);
void platWindowDestroy(PlatWindow* window);
void platWindowShow(PlatWindow* window, bool show);
// Moves and sizes the top-level window (outer size); the view follows.
void platWindowMove(PlatWindow* window, int x, int y, int width, int height);
// Full-screen style: no border, covering the screen; off restores the normal style.
void platWindowSetFullscreen(PlatWindow* window, bool fullscreen);
// The view's size in pixels; false when there is no view.
bool platClientSize(PlatWindow* window, int* width, int* height);
// The cursor relative to the view's top-left pixel, polled from the display: it follows
// the cursor outside the window too (negative, or beyond the view's size).
bool platCursorPos(PlatWindow* window, int* x, int* y);

// A menu item's key: a virtual-key code (platform/Keys.h) with modifier bits above it.
inline constexpr int PLAT_KEY_SHIFT = 0x10000;
inline constexpr int PLAT_KEY_CTRL = 0x20000;
inline constexpr int PLAT_KEY_ALT = 0x40000;
// A menu item with a check mark that choosing the item turns on and off.
inline constexpr int PLAT_MENU_TOGGLE = 1;

// One item of the menu bar. path names the menu and the item, "&File/&New" (an '&' marks
// the shortcut letter); an item with id 0 is a divider after the item before it. The item's
// key chooses it while the main window has the keyboard; the view then never sees that key
// going down.
struct PlatMenuItem {
    const char* path;
    int id;
    int key = 0;
    int flags = 0;
};
// Replaces the menu bar's items; choosing one delivers EV_COMMAND with its id, code 0.
bool platMenuSet(PlatWindow* window, const PlatMenuItem* items, int count);
void platMenuClear(PlatWindow* window);
// Sets the check mark of the toggle item with this id.
void platMenuSetChecked(PlatWindow* window, int id, bool checked);

// ---------------------------------------------------------------------------
// File dialogs: modal, over the main window

enum PlatFileDialog {
    PLAT_FILE_OPEN, // an existing file
    PLAT_FILE_SAVE, // a file in an existing folder; replacing one is confirmed first
};
// Lets the user choose a file matching pattern ("*.script"), starting from preset (a path,
// may be empty). A saved name without an extension gets defaultExtension. The chosen path
// goes to path (size bytes with its terminator). Returns 1 when a file was chosen, 0 when
// the dialog was cancelled or could not be shown, -1 when the chosen path does not fit.
int platFileDialog(PlatFileDialog kind, const char* pattern, const char* defaultExtension,
                   const char* preset, char* path, size_t size);

// ---------------------------------------------------------------------------
// The OpenGL context of the view, in the steps a context is made in

// The view can take a context (it has a drawable).
bool platGLHasSurface(PlatWindow* window);
// A pixel format with RGBA, alpha, depth and stencil (and a back buffer) is available.
bool platGLChooseFormat(PlatWindow* window, bool doubleBuffered);
// The view takes that format.
bool platGLSetFormat(PlatWindow* window, bool doubleBuffered);
// Creates the context (this shows the window, which the context needs).
bool platGLCreateContext(PlatWindow* window);
bool platGLMakeCurrent(PlatWindow* window);
void platGLRelease(PlatWindow* window);
// Presents the back buffer.
void platGLSwap(PlatWindow* window);
// An OpenGL entry point by name, or null.
void* platGLProcAddress(const char* name);

// ---------------------------------------------------------------------------
// Events

// Events are waiting to be handled (the loop then handles them before its next frame).
bool platEventsPending();
// Handles every waiting event without waiting for more.
void platDispatchEvents();

// ---------------------------------------------------------------------------
// Time: a monotonic counter and its frequency (ticks per second)

uint64_t platCounterFrequency();
// False when the counter cannot be read.
bool platCounter(uint64_t* ticks);

// ---------------------------------------------------------------------------
// Message box: modal, one OK button; returns when the user dismisses it. Without a display
// the text goes to standard error. Returns 1 (OK), or 0 when no box could be shown.
int platMessageBox(const char* text, const char* caption);
// A modal question with one button per answer (at most three); returns the chosen
// answer's index, the last one when the box is closed without a choice. Without a display
// the question and its answers go to standard error and the last answer is taken; the
// null platform gives the answers its test scripted.
int platQuestionBox(const char* text, const char* caption, const char* const* answers, int count);

// ---------------------------------------------------------------------------
// Display modes of the screen's output

struct PlatDisplayMode {
    int width, height, depth;
};
bool platDisplayModeCurrent(PlatDisplayMode* mode);
// True when the output lists a mode of this size.
bool platDisplayModeListed(int width, int height);
// Switches the output to a listed mode of this size; false when it is not listed or the
// switch fails.
bool platDisplayModeSet(int width, int height);
