/*
 * Adapts the foundation's keyboard, mouse and timer to the console's input interface. Each method
 * returns a neutral value when its device is missing. queuedKeys reads the key queue without
 * consuming it, and saveAndResetKeyboard and restoreKeyboard must come in that order.
 */
#include "app3d/ConsoleKeyboard.h"

#include "foundation/Foundation.h"
#include "foundation/MouseHandler.h"
#include "foundation/Timer.h"
#include "platform/Keys.h"

double ConsoleKeyboard::time() {
    return gTimer ? gTimer->getTime() : 0.0;
}

int ConsoleKeyboard::keyCodeOf(char ch) {
    return vkKeyScan(ch);
}

int ConsoleKeyboard::queuedKeys(ConsoleKey keys[CONSOLE_KEY_QUEUE]) {
    if (!gKeyboard) return 0;
    int count = 0;
    // The walk runs from the read index to the write index, wrapping at KEY_QUEUE_SIZE, and never
    // moves the read index.
    for (int i = gKeyboard->queueReadIndex(); i != gKeyboard->queueWriteIndex();
         i = (i + 1) % KEY_QUEUE_SIZE) {
        const int mods = gKeyboard->queuedMods(i);
        keys[count++] = {gKeyboard->queuedKey(i), gKeyboard->queuedChar(i),
                         (mods & KEYMOD_SHIFT ? CONSOLE_MOD_SHIFT : 0) |
                             (mods & KEYMOD_CTRL ? CONSOLE_MOD_CTRL : 0)};
    }
    return count;
}

int ConsoleKeyboard::wheel() {
    return gMouse ? gMouse->wheel : 0;
}

bool ConsoleKeyboard::isKeyUp(int key) {
    return !gKeyboard || gKeyboard->keyState(key) == KEY_UP;
}

void ConsoleKeyboard::saveAndResetKeyboard() {
    if (!gKeyboard) return;
    // The whole handler is copied before the reset, so restoreKeyboard brings back every key
    // state.
    saved = *gKeyboard;
    gKeyboard->reset();
}

void ConsoleKeyboard::restoreKeyboard() {
    if (gKeyboard) *gKeyboard = saved;
}
