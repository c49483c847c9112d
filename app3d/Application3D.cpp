/*
 * Connects the foundation to the application and owns the console and the camera. app3dInit builds
 * the console on the console keyboard and GL renderer, routes key bindings to console execution,
 * creates the camera and binds its variables, then runs the application's own init. Each frame
 * measures the rate, refreshes the camera, lets the console take input, runs camera keys and the
 * scene, then draws the console. Shutdown runs the application's shutdown first, then frees the
 * camera, the console and the variable registry. Console commands and variables register
 * themselves as file-scope objects.
 */
#include "app3d/Application3D.h"

#include "app3d/Camera.h"
#include "app3d/ConsoleKeyboard.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/gl/ConsoleGL.h"
#include "foundation/CDAudio.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/KeyboardHandler.h"
#include "foundation/OpenGLHandler.h"
#include "foundation/Timer.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <strings.h>

float currentFPS = 0.0f;
int displayFPS = 0;
int polygonMode = 2;

namespace {

Application application = {nullptr, nullptr, nullptr};
ConsoleKeyboard consoleKeyboard;
ConsoleRendererGL consoleRenderer;

// The frame rate: frames since the last report and when that was.
double frameCounter = 0.0;
double lastReportTime = -1.0;

// A report is made only when the whole-second part of the time changes. Starting from -1.0, a
// first frame at 0.3 reports 1 / 1.3 ≈ 0.77. Sixty frames from then until 1.01 report 60 / 0.71 ≈
// 84.5. Without a timer the time stays 0, so only that first report is made.
void measureFrameRate() {
    frameCounter += 1.0;
    const double now = gTimer ? gTimer->getTime() : 0.0;
    if (std::trunc(now) == std::trunc(lastReportTime)) return;
    currentFPS = static_cast<float>(frameCounter / (now - lastReportTime));
    if (displayFPS) conPrintf("FPS: %f\n", currentFPS);
    lastReportTime = now;
    frameCounter = 0.0;
}

} // namespace

void app3dSetApplication(const Application& app) {
    application = app;
}

bool app3dInit() {
    mathInitConstants();
    conArgsInit();
    // nothrow new gives null instead of throwing, and a failed init deletes and clears gConsole so
    // later code sees no console.
    gConsole = new (std::nothrow) Console;
    if (!gConsole || !gConsole->init(80, 50)) {
        delete gConsole;
        gConsole = nullptr;
        return false;
    }
    // Both objects are file-scope statics, so they outlive the console that points at them.
    gConsole->setInput(&consoleKeyboard);
    gConsole->setRenderer(&consoleRenderer);
    // Bound key text is run as a console line.
    if (gKeyboard) gKeyboard->setBindingHandler(conExecute);
    loadGLExtensions();
    gCamera = new (std::nothrow) Camera;
    if (!gCamera || !gCamera->init()) return false;
    // These values replace the constructor's defaults before bindCvars, so the Cam* variables
    // start from them.
    gCamera->position = {0, 0, 0};
    gCamera->zNear = 1.0f;
    gCamera->zFar = 10000.0f;
    gCamera->bindCvars();
    // A missing application init counts as success.
    if (application.init && !application.init()) {
        errorBox("Failed to init Application3D layer");
        return false;
    }
    return true;
}

// updateFrustum runs before the scene, so planes, corners and pick ray are current. The camera
// keys and the scene run between processInput and restoreInput, so they see the keyboard as the
// console leaves it.
void app3dFrame() {
    measureFrameRate();
    gCamera->updateFrustum();
    gCamera->apply(CAM_PROJECTION | CAM_ROTATION | CAM_TRANSLATION);
    gConsole->processInput();
    cameraKeysUpdate();
    // A minimised view shows nothing: the scene and the console are not drawn.
    const bool visible = gDisplay && gDisplay->clientWidth > 0 && gDisplay->clientHeight > 0;
    if (visible && application.frame) application.frame();
    gConsole->restoreInput();
    if (visible) gConsole->draw();
}

// The application shuts down first, while the camera and console it may use still exist.
void app3dShutdown() {
    if (application.shutdown) application.shutdown();
    delete gCamera;
    gCamera = nullptr;
    delete gConsole;
    gConsole = nullptr;
    cvarRegistryFree();
}

// ---------------------------------------------------------------------------
// Commands

namespace {

// Text with no leading digits gives 0, which setMode reads as keeping that value.
int readInt(const char* text) {
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

void quitCommand(int, const char* const*) {
    requestClose();
}

// setMode: windowed; setMode width [height [bits]]: full screen, 0 or missing keeps a value.
void setModeCommand(int argc, const char* const* argv) {
    // Without arguments the display returns to windowed mode.
    if (argc < 2) {
        if (gDisplay && gDisplay->setDisplayMode(false, 0, 0, 0))
            conPrintf("SetMode: sucessfully set to windows mode\n");
        else
            conPrintf("SetMode: failed\n");
        return;
    }
    // For example, "setMode 1024" asks for full screen at 1024x0x0, keeping the height and depth.
    const int width = readInt(argv[1]);
    const int height = argc > 2 ? readInt(argv[2]) : 0;
    const int bits = argc > 3 ? readInt(argv[3]) : 0;
    if (gDisplay && gDisplay->setDisplayMode(true, width, height, bits))
        conPrintf("SetMode: sucessfully set to %dx%dx%d\n", width, height, bits);
    else
        conPrintf("SetMode: failed\n");
}

// cdAudio operation [number]
void cdAudioCommand(int argc, const char* const* argv) {
    CDAudio* cd = gCDAudio;
    // A missing operation or CD device, an unknown operation, or play or playthru without a number
    // does nothing.
    if (argc < 2 || !cd) return;
    const char* op = argv[1];
    // strcasecmp makes the operation names case-insensitive.
    if (!strcasecmp(op, "init")) {
        conPrintf("CD Audio Init() %s\n", cd->init() ? "sucessful" : "failed");
    } else if (!strcasecmp(op, "shutdown")) {
        cd->shutdown();
    } else if (!strcasecmp(op, "stop")) {
        cd->stop();
    } else if (!strcasecmp(op, "pause")) {
        cd->pause();
    } else if (!strcasecmp(op, "eject")) {
        cd->openDoor();
    } else if (!strcasecmp(op, "close")) {
        cd->closeDoor();
    } else if (!strcasecmp(op, "play") && argc > 2) {
        if (cd->playTrack(readInt(argv[2])))
            conPrintf("CD Audio : Playing Track %s\n", argv[2]);
        else
            conPrintf("CD Audio : Unable To Play Track %s\n", argv[2]);
    } else if (!strcasecmp(op, "playthru") && argc > 2) {
        cd->setPlayThrough(readInt(argv[2]) != 0);
    }
}

void errorCommand(int argc, const char* const* argv) {
    // The text goes in as a "%s" argument, so any percent signs in it print as they are.
    if (argc > 1) errorBox("%s", argv[1]);
}

// The state named by the second character of bind's key word; pressed by default.
int bindState(char c) {
    // For example, "bind ad x" binds 'a' down, and "bind a x" reads the terminator and binds 'a'
    // pressed.
    switch (c) {
    case '0':
    case 'U':
    case 'u':
        return KEY_UP;
    case '1':
    case 'D':
    case 'd':
        return KEY_DOWN;
    case '3':
    case 'R':
    case 'r':
        return KEY_RELEASED;
    default:
        return KEY_PRESSED;
    }
}

// bind <key><state> <text>
void bindCommand(int argc, const char* const* argv) {
    if (argc < 3) {
        conPrintf("usage: Bind <key><state> <func>\n");
        return;
    }
    const char* key = argv[1];
    // On an empty key word the guard stops key[1] from being read past the terminator.
    if (gKeyboard) gKeyboard->bindKey(key[0], bindState(key[0] ? key[1] : '\0'), argv[2]);
}

// Constructing these registers the commands at static initialisation; quit and exit share one
// handler.
ConsoleCommand quitCmd("quit", quitCommand);
ConsoleCommand exitCmd("exit", quitCommand);
ConsoleCommand setModeCmd("setMode", setModeCommand);
ConsoleCommand cdAudioCmd("cdAudio", cdAudioCommand);
ConsoleCommand errorCmd("error", errorCommand);
ConsoleCommand bindCmd("bind", bindCommand);

// ---------------------------------------------------------------------------
// Frame rate and render state

int cullFace = 0;
int depthTest = 0;
float clearColor[4] = {0, 0, 0, 1};

// Any value other than 0 or 1 fills.
void applyPolygonMode(int, const char* const*) {
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode == 0   ? GL_POINT
                                     : polygonMode == 1 ? GL_LINE
                                                        : GL_FILL);
}

// Any non-zero value other than 1 or 2 enables culling and keeps the current cull face.
void applyCullFace(int, const char* const*) {
    if (cullFace == 0) {
        glDisable(GL_CULL_FACE);
        return;
    }
    if (cullFace == 1) glCullFace(GL_BACK);
    if (cullFace == 2) glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
}

void applyDepthTest(int, const char* const*) {
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

void applyClearColor(int, const char* const*) {
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

// currentFPS has no apply function; it exposes the rate measureFrameRate stores.
IntCvar displayFPSCvar(&displayFPS, "displayFPS");
FloatCvar currentFPSCvar(&currentFPS, "currentFPS");
IntCvar polygonModeCvar(&polygonMode, "polygonMode", applyPolygonMode);
IntCvar cullFaceCvar(&cullFace, "cullFace", applyCullFace);
IntCvar depthTestCvar(&depthTest, "depthTest", applyDepthTest);
Float4Cvar clearColorCvar(clearColor, "clearColor", applyClearColor);

} // namespace
