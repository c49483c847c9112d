// A drag source as file managers implement it, on an X connection of its own: XDND version 5
// (or the target's own, if lower), offering text/uri-list, text/plain and UTF8_STRING with
// the same list, its messages sent to the top-level window under the pointer. Kept apart
// from the program's headers, whose Display is not Xlib's.
#pragma once

#include <memory>
#include <string>

// What the target told the source during one drag.
struct DragResult {
    bool acceptedWhileHovering = false; // an XdndStatus accepted the drag
    bool dataAsked = false;             // the target converted the selection
    bool finished = false;              // an XdndFinished arrived
};

class XdndSource {
public:
    XdndSource();
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // Drags text over (x, y) of the top-level window and drops it there, answering the
    // target's requests for the data, within a few seconds.
    DragResult drop(unsigned long window, int x, int y, const std::string& text);

private:
    struct Connection;
    std::unique_ptr<Connection> c_;
};
