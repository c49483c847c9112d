// The mouse as the frame sees it: the cursor polled once per frame (so it follows the cursor
// outside the window too), y counted upwards from the bottom row, normalised positions,
// button states derived like key states, and the wheel turned during the last frame.
#pragma once

class MouseHandler {
public:
    MouseHandler() { reset(); }

    void reset();
    // From every mouse message: the buttons down after it and the wheel amount (a signed
    // 16-bit value, 120 per notch). x and y are accepted and not used: positions are polled.
    void mouseEvent(bool left, bool right, bool middle, int x, int y, int wheel);
    // Once per frame, first: polls the cursor of the display's view.
    void update();
    // The same with the cursor (view pixels from the top-left) and the view's size given.
    // A view of zero width (height) leaves fx and fdx (fy and fdy) at 0.
    void updateFrom(int cursorX, int cursorY, int clientWidth, int clientHeight);

    // Indexed 0 left, 1 right, 2 middle.
    int buttonStates[3];
    int buttonsDown[3];
    int buttonsDownBefore[3];
    int x, y;               // view pixels, y = 0 at the bottom row
    int dx, dy;             // change since the previous update
    float fx, fy, fdx, fdy; // the same over the view's width and height
    int wheel;              // wheel movement seen during the last frame
    int wheelAccumulator;
};
