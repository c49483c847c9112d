/*
 * Plays the window system for tests out of one shared state record that nullPlatformReset rebuilds
 * from its defaults. The plat* calls read and change that record, and the test's controls change
 * it from outside. Failure bits make chosen steps return false or null. A window can be created
 * only after platOpenDisplay succeeds. Its procedure then receives both events sent at once and
 * queued events that platDispatchEvents delivers in order. Size events report the view, which is
 * the window less the menu bar, and go out only when the view is shown or its size changes.
 */
#include "platform/null/NullPlatform.h"

#include <deque>

namespace {

struct NullPlatform {
    int failures = NULL_FAIL_NONE;
    // The display's outcome is settled by the first platOpenDisplay after a reset. Setting
    // NULL_FAIL_DISPLAY later changes nothing until the next reset.
    bool displayTried = false;
    bool displayOpen = false;
    std::vector<PlatDisplayMode> modes{{1024, 768, 24}};
    PlatDisplayMode current{1024, 768, 24};
    NullWindowState window;
    // Set by platWindowCreate and cleared by platWindowDestroy. While it is null, sent events
    // reach nobody and nullPlatformSendEvent returns 0.
    EventProc proc = nullptr;
    void* user = nullptr;
    std::deque<Event> queue;
    int cursorX = 0, cursorY = 0;
    uint64_t frequency = 1000000000u;
    uint64_t ticks = 0;
    std::vector<std::string> boxes;
    std::vector<std::string> questions;
    std::vector<int> answers;
};

// A function-local static, so the state exists before any test touches it, and a reset can replace
// it whole by assignment.
NullPlatform& state() {
    static NullPlatform p;
    return p;
}

bool fails(int step) {
    return (state().failures & step) != 0;
}

// Reports the view size, not the window's: a window of 800 x 600 gives an EV_SIZE of 800 x 575.
// With no window the size stays 0 x 0.
void sendSize() {
    int w = 0, h = 0;
    platClientSize(nullptr, &w, &h);
    Event e{EV_SIZE};
    e.width = w;
    e.height = h;
    nullPlatformSendEvent(e);
}

} // namespace

struct PlatWindow {};

// The only handle ever given out. platWindowCreate refuses a second window while one exists, so
// every call acts on the single window record whatever handle it gets.
static PlatWindow theWindow;

void nullPlatformReset() {
    state() = NullPlatform();
}

void nullPlatformSetFailures(int failures) {
    state().failures = failures;
}

void nullPlatformPostEvent(const Event& event) {
    state().queue.push_back(event);
}

long nullPlatformSendEvent(const Event& event) {
    NullPlatform& p = state();
    return p.proc ? p.proc(event, p.user) : 0;
}

void nullPlatformSetCursor(int x, int y) {
    state().cursorX = x;
    state().cursorY = y;
}

void nullPlatformSetCounter(uint64_t frequency, uint64_t ticks) {
    state().frequency = frequency;
    state().ticks = ticks;
}

void nullPlatformAdvanceCounter(uint64_t ticks) {
    state().ticks += ticks;
}

void nullPlatformSetModes(const std::vector<PlatDisplayMode>& modes) {
    state().modes = modes;
    if (!modes.empty()) state().current = modes.front();
}

PlatDisplayMode nullPlatformCurrentMode() {
    return state().current;
}

const NullWindowState& nullPlatformWindow() {
    return state().window;
}

const std::vector<std::string>& nullPlatformMessageBoxes() {
    return state().boxes;
}

// ---------------------------------------------------------------------------

bool platOpenDisplay(char* error, size_t errorSize) {
    NullPlatform& p = state();
    if (!p.displayTried) {
        p.displayTried = true;
        p.displayOpen = !fails(NULL_FAIL_DISPLAY);
    }
    if (!p.displayOpen && error && errorSize) snprintf(error, errorSize, "no display");
    return p.displayOpen;
}

bool platDisplayOpen() {
    return state().displayOpen;
}

void platScreenSize(int* width, int* height) {
    *width = state().current.width;
    *height = state().current.height;
}

PlatWindow* platWindowCreate(int x, int y, int width, int height, const char*, EventProc proc,
                             void* user) {
    NullPlatform& p = state();
    if (!p.displayOpen || p.window.exists || fails(NULL_FAIL_WINDOW)) return nullptr;
    // Starts from a blank record, so the menu, checks, swaps and context of any earlier window are
    // gone.
    p.window = NullWindowState();
    p.window.exists = true;
    p.window.x = x;
    p.window.y = y;
    p.window.width = width;
    p.window.height = height;
    p.proc = proc;
    p.user = user;
    return &theWindow;
}

void platWindowDestroy(PlatWindow* window) {
    if (!window) return;
    NullPlatform& p = state();
    p.window = NullWindowState();
    p.proc = nullptr;
    p.user = nullptr;
    // Events still queued are dropped rather than delivered to a later window's procedure.
    p.queue.clear();
}

void platWindowShow(PlatWindow*, bool show) {
    NullWindowState& w = state().window;
    // A size event goes out on each change from hidden to shown, not on every show call.
    const bool first = show && !w.shown;
    w.shown = show;
    if (first) sendSize();
}

void platWindowMove(PlatWindow*, int x, int y, int width, int height) {
    NullWindowState& w = state().window;
    // Moving without resizing sends nothing; only a change of width or height does.
    const bool resized = width != w.width || height != w.height;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    if (resized) sendSize();
}

void platWindowSetFullscreen(PlatWindow*, bool fullscreen) {
    NullWindowState& w = state().window;
    if (w.fullscreen == fullscreen) return;
    w.fullscreen = fullscreen;
    // Entering fullscreen covers the current mode from the origin; leaving it keeps the window
    // where it is.
    if (fullscreen) platWindowMove(&theWindow, 0, 0, state().current.width, state().current.height);
}

// A window no taller than the menu bar has a view of height 0 rather than a negative one.
bool platClientSize(PlatWindow*, int* width, int* height) {
    const NullWindowState& w = state().window;
    if (!w.exists) return false;
    *width = w.width;
    *height = w.height > kNullMenuBarHeight ? w.height - kNullMenuBarHeight : 0;
    return true;
}

bool platCursorPos(PlatWindow* window, int* x, int* y) {
    if (!window || !state().window.exists) return false;
    *x = state().cursorX;
    *y = state().cursorY;
    return true;
}

bool platMenuSet(PlatWindow*, const PlatMenuItem* items, int count) {
    state().window.menu.assign(items, items + count);
    return true;
}

void platMenuClear(PlatWindow*) {
    state().window.menu.clear();
    state().window.checked.clear();
}

void platMenuSetChecked(PlatWindow*, int id, bool checked) {
    std::vector<int>& ids = state().window.checked;
    // Removing first keeps each id at most once. Checking an item twice leaves one entry, and
    // unchecking removes it wholly.
    std::erase(ids, id);
    if (checked) ids.push_back(id);
}

int platFileDialog(PlatFileDialog, const char*, const char*, const char*, char*, size_t) {
    return 0; // as if cancelled: there is nobody to choose
}

bool platGLHasSurface(PlatWindow* window) {
    return window && !fails(NULL_FAIL_GL_SURFACE);
}

bool platGLChooseFormat(PlatWindow*, bool) {
    return !fails(NULL_FAIL_GL_FORMAT);
}

bool platGLSetFormat(PlatWindow*, bool) {
    return !fails(NULL_FAIL_GL_SET_FORMAT);
}

bool platGLCreateContext(PlatWindow*) {
    if (fails(NULL_FAIL_GL_CONTEXT)) return false;
    state().window.hasContext = true;
    return true;
}

bool platGLMakeCurrent(PlatWindow*) {
    // Fails until platGLCreateContext has succeeded, and again after platGLRelease.
    return state().window.hasContext && !fails(NULL_FAIL_GL_CURRENT);
}

void platGLRelease(PlatWindow*) {
    state().window.hasContext = false;
}

void platGLSwap(PlatWindow*) {
    ++state().window.swaps;
}

void* platGLProcAddress(const char*) {
    return nullptr;
}

bool platEventsPending() {
    return !state().queue.empty();
}

void platDispatchEvents() {
    NullPlatform& p = state();
    while (!p.queue.empty()) {
        // Copied and popped before delivery. A procedure that posts more events gets them
        // delivered in this same loop, and one that destroys the window clears the queue and so
        // ends the loop.
        const Event e = p.queue.front();
        p.queue.pop_front();
        nullPlatformSendEvent(e);
    }
}

uint64_t platCounterFrequency() {
    return state().frequency;
}

bool platCounter(uint64_t* ticks) {
    if (fails(NULL_FAIL_COUNTER)) return false;
    *ticks = state().ticks;
    return true;
}

int platMessageBox(const char* text, const char*) {
    state().boxes.emplace_back(text);
    return 1;
}

int platQuestionBox(const char* text, const char*, const char* const*, int count) {
    state().questions.emplace_back(text);
    // With no answers queued, or with an answer out of range, the last button is chosen: for three
    // buttons and an answer of 5, the result is 2.
    if (state().answers.empty()) return count - 1;
    const int answer = state().answers.front();
    state().answers.erase(state().answers.begin());
    return answer >= 0 && answer < count ? answer : count - 1;
}

void nullPlatformAnswerQuestions(const std::vector<int>& answers) {
    state().answers = answers;
}

const std::vector<std::string>& nullPlatformQuestions() {
    return state().questions;
}

bool platDisplayModeCurrent(PlatDisplayMode* mode) {
    // Unlike platScreenSize, this reports nothing until the display has been opened.
    if (!state().displayOpen) return false;
    *mode = state().current;
    return true;
}

bool platDisplayModeListed(int width, int height) {
    for (const PlatDisplayMode& m : state().modes)
        if (m.width == width && m.height == height) return true;
    return false;
}

// Only width and height must match a listed mode; the rest of the current mode stays as it was.
bool platDisplayModeSet(int width, int height) {
    for (const PlatDisplayMode& m : state().modes)
        if (m.width == width && m.height == height) {
            state().current.width = width;
            state().current.height = height;
            return true;
        }
    return false;
}
