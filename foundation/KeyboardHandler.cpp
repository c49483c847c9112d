#include "foundation/KeyboardHandler.h"

#include "platform/Keys.h"

#include <cstring>

void KeyboardHandler::reset() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

void KeyboardHandler::keyDown(int key) {
    if (key < 0 || key >= KEY_COUNT) return;
    keyQueue[queueWrite] = key;
    const int next = (queueWrite + 1) % KEY_QUEUE_SIZE;
    // When the ring is full the key stays outside the readable range and the next one
    // overwrites it.
    if (next != queueRead) queueWrite = next;
    downNow[key] = 1;
}

void KeyboardHandler::keyUp(int key) {
    if (key < 0 || key >= KEY_COUNT) return;
    downNow[key] = 0;
}

void KeyboardHandler::update() {
    for (int key = 0; key < KEY_COUNT; ++key) {
        const int state = keyStateOf(downNow[key], downBefore[key]);
        keyStates[key] = static_cast<unsigned char>(state);
        // A binding may run a command that touches this handler; the loop reads its own
        // fields afresh each time.
        if (bindingHandler && bindings[key][state][0]) bindingHandler(bindings[key][state]);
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
