// The Application3D layer: between the foundation and the application. It owns the
// drop-down console and the camera, measures the frame rate, runs the camera keys, connects
// key bindings to the console's line execution, and offers the commands and variables that
// reach the foundation: quitting, display modes, CD audio, key bindings and render state.
//
// The foundation calls its three entry points (foundationSetClient); it calls the
// application's three (app3dSetApplication).
#pragma once

struct Application {
    bool (*init)();
    void (*frame)();
    void (*shutdown)();
};
void app3dSetApplication(const Application& application);

// Once, after the display exists. False when the console, the camera or the application
// could not start.
bool app3dInit();
// Each frame, between the display's clear and swap.
void app3dFrame();
// First thing at shutdown, also after a failed start.
void app3dShutdown();

// The last measured frame rate, and whether it is printed once a second.
extern float currentFPS;
extern int displayFPS;
// How polygons are drawn: 0 points, 1 lines, 2 filled (the polygonMode variable).
extern int polygonMode;
