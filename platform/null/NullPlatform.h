// The null platform: the platform layer with no window system at all. The foundation and
// the layers above run on it in unit tests; the test plays the window system through these
// controls: it posts events, moves the cursor, sets the counter, offers display modes and
// makes chosen steps fail.
#pragma once

#include "platform/Platform.h"

#include <string>
#include <vector>

// What a window looks like to the test.
struct NullWindowState {
    bool exists = false;
    bool shown = false;
    bool fullscreen = false;
    int x = 0, y = 0, width = 0, height = 0; // outer
    bool hasContext = false;
    int swaps = 0;
    std::vector<PlatMenuItem> menu;
    std::vector<int> checked; // ids of the toggle items with a check mark
};

// The steps a test can make fail.
enum NullFailure {
    NULL_FAIL_NONE = 0,
    NULL_FAIL_DISPLAY = 1 << 0,       // no display can be opened
    NULL_FAIL_WINDOW = 1 << 1,        // window creation
    NULL_FAIL_GL_SURFACE = 1 << 2,    // the view has no drawable
    NULL_FAIL_GL_FORMAT = 1 << 3,     // no pixel format
    NULL_FAIL_GL_SET_FORMAT = 1 << 4, // the view refuses it
    NULL_FAIL_GL_CONTEXT = 1 << 5,    // no context
    NULL_FAIL_GL_CURRENT = 1 << 6,    // cannot make it current
    NULL_FAIL_COUNTER = 1 << 7,       // the counter cannot be read
};

// Everything back to the start: a display of 1024 x 768 x 24 listing only that mode, no
// window, no failures, a counter of 1 GHz at 0, the cursor at 0, 0.
void nullPlatformReset();
void nullPlatformSetFailures(int failures);

// The height of the menu bar above the view: the view is the window minus this.
inline constexpr int kNullMenuBarHeight = 25;

// Queues an event; platDispatchEvents delivers the queue to the window's procedure.
void nullPlatformPostEvent(const Event& event);
// Delivers an event at once, as the window system does inside window calls.
long nullPlatformSendEvent(const Event& event);

void nullPlatformSetCursor(int x, int y); // relative to the view
void nullPlatformSetCounter(uint64_t frequency, uint64_t ticks);
void nullPlatformAdvanceCounter(uint64_t ticks);

// Modes the output lists; the first is the current one.
void nullPlatformSetModes(const std::vector<PlatDisplayMode>& modes);
PlatDisplayMode nullPlatformCurrentMode();

const NullWindowState& nullPlatformWindow();
// The texts of message boxes shown since the last reset.
const std::vector<std::string>& nullPlatformMessageBoxes();
// The texts of questions asked since the last reset, and the answers (indices) the next
// ones get, in order; once they run out, every question gets its last answer (the one
// that changes nothing).
const std::vector<std::string>& nullPlatformQuestions();
void nullPlatformAnswerQuestions(const std::vector<int>& answers);
