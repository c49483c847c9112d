// The keyboard as the frame sees it. Key messages only record facts (a key went down or
// up); once per frame update() derives one state per key, so every consumer of the frame
// sees the same picture. Key-downs are also queued for text entry, and bound texts run as
// console lines when their key is in their state.
//
// The handler is one block of plain data with no resources: the console copies it whole,
// resets it for the rest of a frame and copies it back.
#pragma once

#include <type_traits>

enum KeyState {
    KEY_UP = 0,       // not down now, not down at the previous update
    KEY_DOWN = 1,     // down now and at the previous update
    KEY_PRESSED = 2,  // down now, not at the previous update
    KEY_RELEASED = 3, // not down now, down at the previous update
};

inline constexpr int KEY_COUNT = 256;
inline constexpr int KEY_QUEUE_SIZE = 32; // a ring: at most 31 keys wait
inline constexpr int KEY_BINDING_SIZE = 32;

// The state of a key or button from whether it is down now and was at the last update.
inline int keyStateOf(bool downNow, bool downBefore) {
    if (downNow) return downBefore ? KEY_DOWN : KEY_PRESSED;
    return downBefore ? KEY_RELEASED : KEY_UP;
}

// Modifiers held when a key went down, as the key queue records them.
inline constexpr int KEYMOD_SHIFT = 1;
inline constexpr int KEYMOD_CTRL = 2;

// Runs a binding's text (the console's line execution).
using KeyBindingHandler = void (*)(const char* text);

class KeyboardHandler {
public:
    KeyboardHandler() { reset(); }

    // Every field to zero: states, queue, bindings and the binding handler.
    void reset();

    // From key messages; auto-repeats arrive as further key-downs. Codes outside 0..255
    // name no key and are ignored. ch is the character the key typed, as the window system
    // worked it out when the key went down (Shift, Caps Lock and the layout applied), 0 when
    // it typed none; mods are the KEYMOD_ bits held then. Both are queued with the key, so
    // text entry never depends on what a modifier's state is by the next frame.
    void keyDown(int key, int ch = 0, int mods = 0);
    void keyUp(int key);
    // The window lost the keyboard: every key it holds reads as released, since their
    // key-ups will go elsewhere.
    void releaseAll();

    // Once per frame: derives the states and runs the bindings, in ascending key order. A
    // press or release that the frame's state does not show (a tap between two updates)
    // still runs its binding, once for each time it happened.
    void update();
    // Last thing in a frame: queued keys no one read are dropped.
    void endFrame();

    // Binds text (at most 31 characters kept) to the key that types ch, in state (mod 4).
    void bindKey(char ch, int state, const char* text);
    void setBindingHandler(KeyBindingHandler handler) { bindingHandler = handler; }

    int keyState(int key) const {
        return key >= 0 && key < KEY_COUNT ? keyStates[key] : int(KEY_UP);
    }
    const unsigned char* states() const { return keyStates; }
    const char* binding(int key, int state) const { return bindings[key & 0xFF][state & 3]; }

    // The queue of this frame: entries from queueRead up to (not including) queueWrite,
    // advancing modulo KEY_QUEUE_SIZE. Readers do not move the read index.
    int queueReadIndex() const { return queueRead; }
    int queueWriteIndex() const { return queueWrite; }
    int queuedKey(int index) const { return keyQueue[index % KEY_QUEUE_SIZE]; }
    int queuedChar(int index) const { return charQueue[index % KEY_QUEUE_SIZE]; }
    int queuedMods(int index) const { return modQueue[index % KEY_QUEUE_SIZE]; }

private:
    unsigned char keyStates[KEY_COUNT];
    int keyQueue[KEY_QUEUE_SIZE];
    int charQueue[KEY_QUEUE_SIZE];
    int modQueue[KEY_QUEUE_SIZE];
    int queueRead;
    int queueWrite;
    unsigned char downNow[KEY_COUNT];
    unsigned char downBefore[KEY_COUNT];
    // Presses (up to down) and releases since the last update, for the bindings of taps.
    unsigned char presses[KEY_COUNT];
    unsigned char releases[KEY_COUNT];
    KeyBindingHandler bindingHandler;
    char bindings[KEY_COUNT][4][KEY_BINDING_SIZE];
};

static_assert(std::is_trivially_copyable_v<KeyboardHandler>);
