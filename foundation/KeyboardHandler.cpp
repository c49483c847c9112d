#include "foundation/KeyboardHandler.h"

#include "platform/Keys.h"

#include <cstring>

void KeyboardHandler::reset() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

void KeyboardHandler::keyDown(int key, int ch, int mods) {
    if (key < 0 || key >= KEY_COUNT) return;
    keyQueue[queueWrite] = key;
    charQueue[queueWrite] = ch;
    modQueue[queueWrite] = mods;
    const int next = (queueWrite + 1) % KEY_QUEUE_SIZE;
    // When the ring is full the key stays outside the readable range and the next one
    // overwrites it.
    if (next != queueRead) queueWrite = next;
    if (!downNow[key] && presses[key] < 255) ++presses[key];
    downNow[key] = 1;
}

void KeyboardHandler::keyUp(int key) {
    if (key < 0 || key >= KEY_COUNT) return;
    if (downNow[key] && releases[key] < 255) ++releases[key];
    downNow[key] = 0;
}

void KeyboardHandler::releaseAll() {
    for (int key = 0; key < KEY_COUNT; ++key)
        keyUp(key);
}

void KeyboardHandler::update() {
    for (int key = 0; key < KEY_COUNT; ++key) {
        const int state = keyStateOf(downNow[key], downBefore[key]);
        keyStates[key] = static_cast<unsigned char>(state);
        // Every press and release since the last update runs its binding, in the order
        // they alternated; a held or idle key runs the binding of its state. A binding may
        // run a command that touches this handler; the loop reads its own fields afresh.
        int changes = presses[key] + releases[key];
        bool pressNext = !downBefore[key];
        presses[key] = releases[key] = 0;
        for (; changes > 0 && bindingHandler; --changes, pressNext = !pressNext) {
            const int s = pressNext ? KEY_PRESSED : KEY_RELEASED;
            if (bindings[key][s][0]) bindingHandler(bindings[key][s]);
        }
        if ((state == KEY_UP || state == KEY_DOWN) && bindingHandler && bindings[key][state][0])
            bindingHandler(bindings[key][state]);
    }
    std::memcpy(downBefore, downNow, sizeof downBefore);
}

void KeyboardHandler::endFrame() {
    queueRead = queueWrite;
}

void KeyboardHandler::bindKey(char ch, int state, const char* text) {
    const int key = vkKeyScan(ch) & 0xFF;
    char* binding = bindings[key][((state % 4) + 4) % 4];
    std::strncpy(binding, text, KEY_BINDING_SIZE - 1);
    binding[KEY_BINDING_SIZE - 1] = '\0';
}
