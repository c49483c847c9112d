// Finding, closing and photographing top-level windows of the test's X server.
#pragma once

#include "Process.h"
#include "XPixels.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

// The id of the first window with this exact title, waiting up to seconds for it; "" when
// none appeared.
inline std::string waitForWindow(const std::string& title, int seconds = 10) {
    return commandOutput("timeout " + std::to_string(seconds) + " xdotool search --sync --name '^" +
                         title + "$' 2>/dev/null | head -n 1");
}

// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
inline bool sendCloseRequest(const std::string& windowId) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(windowId);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status ok = XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XCloseDisplay(d);
    return ok != 0;
}
