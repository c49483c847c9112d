// The event record: everything the main window reports arrives as one of these, through
// the window's event procedure (the foundation's window procedure). The meanings are those
// of the classic window messages, so the layers above keep their own logic and state and
// tests can feed the same records without any window at all.
#pragma once

enum EventType {
    EV_SIZE,         // the view (client area) now measures width x height; 0 x 0 when minimised
    EV_PAINT,        // the system wants the view redrawn; frames draw anyway
    EV_CLOSE,        // the user asked to close the main window
    EV_KEYDOWN,      // key went down; auto-repeat delivers further key-downs
    EV_KEYUP,        // key went up
    EV_MOUSEMOVE,    // the cursor moved over the view
    EV_BUTTONDOWN,   // a mouse button went down over the view
    EV_BUTTONUP,     // a mouse button went up
    EV_WHEEL,        // the wheel turned: wheel is +120 per notch away from the user
    EV_COMMAND,      // a menu item was chosen: command is its id, code its notification
    EV_DROPFILES,    // files were dropped on the window: fileCount paths in files
    EV_DEVICECHANGE, // media arrived or went: device and data as the CD object expects
    EV_MCINOTIFY,    // a CD device reports the end of a request: code and device
    EV_KILLFOCUS,    // the view lost the keyboard: its key-ups will go elsewhere
};

// The code of an EV_CLOSE that a stop signal sent (0 is the close button).
inline constexpr int EV_CLOSE_SIGNAL = 1;

// Mouse button flags, as the button-state word of a mouse message carries them.
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;   // Shift was held
inline constexpr unsigned MK_CONTROL = 0x0008; // Ctrl was held
inline constexpr unsigned MK_MBUTTON = 0x0010;

struct Event {
    EventType type;
    int width = 0, height = 0;          // EV_SIZE
    int key = 0;                        // EV_KEYDOWN, EV_KEYUP: virtual-key code (platform/Keys.h)
    int ch = 0;                         // EV_KEYDOWN: the character typed (layout, Shift and
                                        // Caps Lock applied), 0 when none; Shift and Ctrl in buttons
    int x = 0, y = 0;                   // mouse events: view pixels, 0,0 at the top-left
    unsigned buttons = 0;               // mouse events: MK_* of the buttons down after the event
                                        // and of Shift and Ctrl
    int wheel = 0;                      // EV_WHEEL
    int code = 0;                       // EV_COMMAND: notification code (0 for menus); EV_MCINOTIFY;
                                        // EV_CLOSE: EV_CLOSE_SIGNAL for a stop signal
    int command = 0;                    // EV_COMMAND: the item's id
    long device = 0;                    // EV_DEVICECHANGE: event; EV_MCINOTIFY: device
    const void* data = nullptr;         // EV_DEVICECHANGE: the event's data
    const char* const* files = nullptr; // EV_DROPFILES: valid only while the event is handled
    int fileCount = 0;
};

// The main window's event procedure; it returns what the window procedure returns.
using EventProc = long (*)(const Event& event, void* user);
