#pragma once

#include <string>

// Asks a window to close as a window manager's close button does.
bool requestClose(const std::string& windowId);
