// The drop-down console's view of the foundation: the keyboard of the frame, the platform's
// key lookup and the timer.
#pragma once

#include "engine/Console.h"
#include "foundation/KeyboardHandler.h"

class ConsoleKeyboard final : public ConsoleInput {
public:
    double time() override;
    int keyCodeOf(char ch) override;
    int queuedKeys(ConsoleKey keys[CONSOLE_KEY_QUEUE]) override;
    bool isKeyUp(int key) override;
    int wheel() override;
    void saveAndResetKeyboard() override;
    void restoreKeyboard() override;

private:
    KeyboardHandler saved; // the whole keyboard while the open console holds it
};
