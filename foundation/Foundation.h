// The foundation: the program's bottom layer. It creates the six foundation objects in a
// fixed order, attaches the input and CD objects to the window procedure, starts the layer
// above it, runs the main loop (events between frames, frames back to back whenever no
// event waits) and tears everything down in reverse order. The program's main only wires
// the layers:
//
//     int main() {
//         foundationSetClient({app3dInit, app3dFrame, app3dShutdown});
//         return foundationMain();
//     }
#pragma once

class Timer;
class KeyboardHandler;
class MouseHandler;
class CDAudio;
class Audio;
class Display;

// The foundation objects; each is null while absent.
extern Timer* gTimer;
extern KeyboardHandler* gKeyboard;
extern MouseHandler* gMouse;
extern CDAudio* gCDAudio;
extern Audio* gAudio;
extern Display* gDisplay;

// The layer the foundation starts, runs each frame and shuts down (the Application3D
// layer in the program).
struct FoundationClient {
    bool (*init)();
    void (*frame)();
    void (*shutdown)();
};
void foundationSetClient(const FoundationClient& client);

// Creates the objects and starts the client; false on the first failure, after its
// message has been shown. Objects made so far stay for foundationShutdown.
bool foundationInit();
// One frame: mouse, keyboard, clear, the client's frame, swap, end of the keyboard's frame.
void foundationFrame();
// Tears down whatever exists, in reverse order; safe after a partial foundationInit.
void foundationShutdown();
// The loop: waiting events are handled first, otherwise a frame runs; until a quit is
// requested.
void foundationRun();
// From start to exit status: 1 when the start failed, 0 after a quit.
int foundationMain();
