/*
 * Creates the main window and its OpenGL context, switches between windowed and full-screen modes,
 * and dispatches the window's events. The window procedure passes events to the attached keyboard,
 * mouse and CD objects and to the hooks. Anything it does not handle falls to defaultHandling,
 * which returns 1 unless the message hook takes the event.
 */
#include "foundation/Display.h"

#include "engine/Console.h"
#include "foundation/CDAudio.h"
#include "foundation/ErrorBox.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/MouseHandler.h"

bool My_RegisterClass() {
    // Starts empty, so the printed line is still a valid string if the platform writes no reason.
    char reason[256] = "";
    if (!platOpenDisplay(reason, sizeof reason)) {
        // The box has no room for the reason; the console (or standard error) gets it.
        conPrintf("%s\n", reason);
        errorBox("My_RegisterClass(): RegisterClass() failed:  ");
        return false;
    }
    return true;
}

PlatWindow* My_CreateWindow(int x, int y, int width, int height, const char* title, EventProc proc,
                            void* user) {
    if (!My_RegisterClass()) {
        errorBox("My_CreateWindow(): My_RegisterClass() failed");
        return nullptr;
    }
    PlatWindow* window = platWindowCreate(x, y, width, height, title, proc, user);
    if (!window) errorBox("My_CreateWindow():  hWnd failed to be created");
    return window;
}

Display::~Display() {
    setDisplayMode(false, 0, 0, 0);
    gl.release();
    if (window) platWindowDestroy(window);
    window = nullptr;
}

bool Display::InitDisplay() {
    int screenW = 0, screenH = 0;
    // Without a display the screen size stays 0. With a 1920x1080 screen the window's corner lands
    // at 960 - 320 = 640 and 540 - 240 = 300.
    if (platOpenDisplay(nullptr, 0)) platScreenSize(&screenW, &screenH);
    window = My_CreateWindow((screenW >> 1) - DISPLAY_WINDOW_WIDTH / 2,
                             (screenH >> 1) - DISPLAY_WINDOW_HEIGHT / 2, DISPLAY_WINDOW_WIDTH,
                             DISPLAY_WINDOW_HEIGHT, "D_Adarar3E", windowProcOf, this);
    if (!window) {
        errorBox("InitDisplay() displayWnd failed to be created");
        return false;
    }
    // On failure the context is released at once; the window stays for the destructor to destroy.
    if (!gl.Init(window, true)) {
        gl.release();
        return false;
    }
    platWindowShow(window, true);
    // Set only after the context exists, so size events before this point record the client size
    // without touching GL.
    wpGL = &gl;
    // The desktop mode recorded here is the one that leaving full-screen restores.
    platDisplayModeCurrent(&savedDesktopMode);
    fullScreen = false;
    return true;
}

void Display::centreWindow() {
    PlatDisplayMode mode{0, 0, 0};
    platDisplayModeCurrent(&mode);
    platWindowMove(window, mode.width / 2 - DISPLAY_WINDOW_WIDTH / 2,
                   mode.height / 2 - DISPLAY_WINDOW_HEIGHT / 2, DISPLAY_WINDOW_WIDTH,
                   DISPLAY_WINDOW_HEIGHT);
}

bool Display::setDisplayMode(bool toFullScreen, int width, int height, int bits) {
    if (!window) return false;
    if (!toFullScreen) {
        // Already windowed means nothing to do, so the destructor's call does nothing after a
        // windowed run.
        if (!fullScreen) return true;
        platWindowShow(window, false);
        PlatDisplayMode now{0, 0, 0};
        platDisplayModeCurrent(&now);
        // The desktop mode is set back only when its size differs, so an unchanged desktop sees no
        // mode switch.
        if (now.width != savedDesktopMode.width || now.height != savedDesktopMode.height)
            platDisplayModeSet(savedDesktopMode.width, savedDesktopMode.height);
        fullScreen = false;
        platWindowSetFullscreen(window, false);
        centreWindow();
        platWindowShow(window, true);
        return true;
    }

    PlatDisplayMode now{0, 0, 0};
    platDisplayModeCurrent(&now);
    // Zero keeps the current size. With 1920x1080 current, a request of 0, 0 becomes 1920x1080, no
    // mode is set, and only the window goes full-screen.
    const int w = width ? width : now.width;
    const int h = height ? height : now.height;
    platWindowShow(window, false);
    // The output's own list decides: a size it does not list, or another colour depth, is
    // refused before anything changes.
    bool ok = (bits == 0 || bits == now.depth) && platDisplayModeListed(w, h);
    if (ok && (w != now.width || h != now.height)) ok = platDisplayModeSet(w, h);
    if (!ok) {
        // The message shows the values as passed, so a kept size appears as 0.
        errorBox("Could not change video mode to %dx%dx%d", width, height, bits);
        platWindowShow(window, true);
        return false;
    }
    fullScreen = true;
    platWindowSetFullscreen(window, true);
    platWindowMove(window, 0, 0, w, h);
    platWindowShow(window, true);
    return true;
}

long Display::windowProcOf(const Event& event, void* display) {
    return static_cast<Display*>(display)->windowProc(event);
}

long Display::windowProc(const Event& e) {
    switch (e.type) {
    case EV_SIZE:
        if (wpGL) {
            wpGL->updateViewport();
            // The viewport follows the new size first, then the buffers are cleared with the
            // display's own clear flags.
            wpGL->clear(clearColour, clearDepth, clearStencil);
        }
        clientWidth = e.width;
        clientHeight = e.height;
        return 0;
    case EV_PAINT:
        return 0;
    case EV_CLOSE:
        if (e.code == EV_CLOSE_SIGNAL)
            requestCloseForSignal();
        else
            requestClose();
        return 0;
    case EV_KEYDOWN:
        if (keyHook && keyHook(e.key)) return 0;
        if (wpKeyboard)
            wpKeyboard->keyDown(e.key, e.ch,
                                (e.buttons & MK_SHIFT ? KEYMOD_SHIFT : 0) |
                                    (e.buttons & MK_CONTROL ? KEYMOD_CTRL : 0));
        return 0;
    case EV_KEYUP:
        if (wpKeyboard) wpKeyboard->keyUp(e.key);
        return 0;
    case EV_KILLFOCUS:
        // Losing focus releases every key, so no key stays down when its key-up goes to another
        // window.
        if (wpKeyboard) wpKeyboard->releaseAll();
        return 0;
    case EV_COMMAND:
        if (commandHook && commandHook(e.code, e.command, nullptr)) return 0;
        return defaultHandling(e);
    case EV_MOUSEMOVE:
    case EV_BUTTONDOWN:
    case EV_BUTTONUP:
    case EV_WHEEL:
        if (wpMouse)
            wpMouse->mouseEvent(e.buttons & MK_LBUTTON, e.buttons & MK_RBUTTON,
                                e.buttons & MK_MBUTTON, e.x, e.y, e.type == EV_WHEEL ? e.wheel : 0);
        // A click is one event; frames may pass it by between two looks at the buttons.
        if (e.type == EV_BUTTONDOWN && clickHook) clickHook(e.x, e.y, e.buttons);
        return 0;
    case EV_DEVICECHANGE:
        if (!wpCDAudio) return defaultHandling(e);
        wpCDAudio->onDeviceChange(static_cast<unsigned>(e.device),
                                  static_cast<const CdVolumeNotice*>(e.data));
        return 0;
    case EV_MCINOTIFY:
        if (!wpCDAudio) return defaultHandling(e);
        // The CD object's answer is returned as it is: a notice from another device gives 1
        // without the message hook seeing it.
        return wpCDAudio->onMciNotify(static_cast<unsigned>(e.code),
                                      static_cast<unsigned>(e.device));
    default:
        return defaultHandling(e);
    }
}

long Display::defaultHandling(const Event& e) {
    if (messageHook && messageHook(e)) return 0;
    return 1; // not handled: nothing else wants it
}
