// FLTK's key numbers as virtual-key codes.
#pragma once

#include "platform/Keys.h"

// The virtual key of an FLTK key number (Fl::event_key()), or 0 for keys the program has
// no code for. Both Shift keys give VK_SHIFT, both Ctrl keys VK_CONTROL, as key messages do.
int fltkKeyToVirtualKey(int fltkKey);
// The FLTK key number of a virtual key (the first that maps onto it), or 0 for none.
int virtualKeyToFltkKey(int vk);
