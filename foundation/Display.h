// The Display: the main window "D_Adarar3E", its OpenGL context and the choice between
// windowed and full-screen display modes. Its window procedure is the one place where the
// main window's events arrive: it feeds the input and CD objects, keeps the viewport and
// the recorded client size in step with the view, turns a close request into a quit
// request, and hands menu commands and everything it does not handle itself to the
// application's hooks.
#pragma once

#include "foundation/OpenGLHandler.h"
#include "platform/Event.h"
#include "platform/Platform.h"

class KeyboardHandler;
class MouseHandler;
class CDAudio;

// Menu selection (item, flags, menu); nothing in this program fills it.
using MenuSelectHook = void (*)(int item, int flags, void* menu);
// A menu command (notification code, identifier, control); true when handled.
using CommandHook = bool (*)(int code, int id, void* control);
// Every event the window procedure does not handle itself; true when handled.
using MessageHook = bool (*)(const Event& event);
// A mouse button went down over the view at x, y (view pixels from the top-left);
// buttons as the event has them. Called after the mouse has seen the event.
using ClickHook = void (*)(int x, int y, unsigned buttons);
// Sees every key going down in the main window before the keyboard does; true keeps it
// from the keyboard.
using KeyHook = bool (*)(int key);

inline constexpr int DISPLAY_WINDOW_WIDTH = 640;
inline constexpr int DISPLAY_WINDOW_HEIGHT = 480;

// Opens the display connection (once per process); on failure shows
// "My_RegisterClass(): RegisterClass() failed:  " and returns false.
bool My_RegisterClass();
// The main window, hidden, at this outer position and size; null after the failure's
// message.
PlatWindow* My_CreateWindow(int x, int y, int width, int height, const char* title, EventProc proc,
                            void* user);

class Display {
public:
    Display() = default;
    // Back to windowed mode (restoring the desktop mode), context released, window
    // destroyed.
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Creates and shows the main window with its context. False after the failing step's
    // message.
    bool InitDisplay();
    // A width, height or depth of 0 keeps the current value. A refused full-screen mode
    // shows "Could not change video mode to %dx%dx%d" and leaves everything as it was.
    bool setDisplayMode(bool fullScreen, int width, int height, int bitsPerPixel);

    void clearBuffers() { gl.clear(clearColour, clearDepth, clearStencil); }
    void swapBuffers() { gl.swap(); }

    void attachKeyboard(KeyboardHandler* keyboard) { wpKeyboard = keyboard; }
    void attachMouse(MouseHandler* mouse) { wpMouse = mouse; }
    void attachCDAudio(CDAudio* cdAudio) { wpCDAudio = cdAudio; }

    bool hasExtension(const char* name) const { return gl.hasExtension(name); }
    void setViewport(int width, int height) { gl.setViewport(width, height); }
    void setViewportFromClient() { gl.updateViewport(); }
    OpenGLHandler& openGL() { return gl; }

    // The window procedure: one event of the main window. Returns its result (0 when
    // handled).
    long windowProc(const Event& event);
    static long windowProcOf(const Event& event, void* display);

    PlatWindow* window = nullptr;
    int clientWidth = 0;
    int clientHeight = 0;
    bool clearColour = true;
    bool clearDepth = true;
    bool clearStencil = false;
    MenuSelectHook menuSelectHook = nullptr;
    CommandHook commandHook = nullptr;
    MessageHook messageHook = nullptr;
    ClickHook clickHook = nullptr;
    KeyHook keyHook = nullptr;
    bool fullScreen = false;
    PlatDisplayMode savedDesktopMode = {0, 0, 0};

private:
    long defaultHandling(const Event& event);
    void centreWindow();

    OpenGLHandler gl;
    // The window procedure's references, null until attached.
    OpenGLHandler* wpGL = nullptr;
    KeyboardHandler* wpKeyboard = nullptr;
    MouseHandler* wpMouse = nullptr;
    CDAudio* wpCDAudio = nullptr;
};
