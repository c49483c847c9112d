/*
 * Mouse messages only record the buttons held and add up the wheel; once per frame update() reads
 * the view's size and cursor from the display and passes them to updateFrom(), which turns the
 * cursor into bottom-up view pixels, deltas and normalised values, hands over and clears the wheel
 * total, and derives each button's state. With no display, the size is 0 x 0 and the cursor is not
 * read.
 */
#include "foundation/MouseHandler.h"

#include "foundation/Display.h"
#include "foundation/Foundation.h"
#include "foundation/KeyboardHandler.h"
#include "platform/Platform.h"

#include <cstdint>
#include <cstring>

void MouseHandler::reset() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

void MouseHandler::mouseEvent(bool left, bool right, bool middle, int, int, int wheelAmount) {
    // Only the low 16 bits count, sign-extended: a raw 0xFF88 adds -120, one notch toward the
    // user. Notches from several messages add up until the next update.
    wheelAccumulator += static_cast<int16_t>(wheelAmount);
    buttonsDown[0] = left;
    buttonsDown[1] = right;
    buttonsDown[2] = middle;
}

void MouseHandler::update() {
    int width = 0, height = 0;
    if (gDisplay) {
        width = gDisplay->clientWidth;
        height = gDisplay->clientHeight;
    }
    // Without a readable cursor the position stays where it was.
    int cursorX = x, cursorY = height - y - 1;
    if (gDisplay) platCursorPos(gDisplay->window, &cursorX, &cursorY);
    updateFrom(cursorX, cursorY, width, height);
}

void MouseHandler::updateFrom(int cursorX, int cursorY, int clientWidth, int clientHeight) {
    // The y axis is flipped: in a view 480 rows high, cursor row 0 becomes y = 479 and row 479
    // becomes y = 0.
    const int newY = clientHeight - cursorY - 1;
    dx = cursorX - x;
    dy = newY - y;
    x = cursorX;
    y = newY;
    // A minimised view measures 0 x 0: the normalised values then read 0.
    const float invW = clientWidth != 0 ? 1.0f / static_cast<float>(clientWidth) : 0.0f;
    const float invH = clientHeight != 0 ? 1.0f / static_cast<float>(clientHeight) : 0.0f;
    fx = static_cast<float>(x) * invW;
    fy = static_cast<float>(y) * invH;
    fdx = static_cast<float>(dx) * invW;
    fdy = static_cast<float>(dy) * invH;
    wheel = wheelAccumulator;
    wheelAccumulator = 0;
    for (int b = 0; b < 3; ++b) {
        buttonStates[b] = keyStateOf(buttonsDown[b], buttonsDownBefore[b]);
        buttonsDownBefore[b] = buttonsDown[b];
    }
}
