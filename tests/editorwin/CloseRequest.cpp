// Xlib stays in a file of its own: its Display would clash with the foundation's.
#include "CloseRequest.h"

#include "../support/XWindows.h"

bool requestClose(const std::string& windowId) {
    return sendCloseRequest(windowId);
}
