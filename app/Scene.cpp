#include "app/Scene.h"

#include "app/ViewNavigation.h"
#include "app/ViewBand.h"
#include "app3d/Camera.h"
#include "editor/Recovery.h"
#include "editor/ScriptMenu.h"
#include "editor/ScriptWindow.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/Texture.h"
#include "foundation/Display.h"
#include "foundation/ErrorBox.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"
#include "modeller/MeshPick.h"
#include "modeller/MeshSource.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "modeller/gl/SceneGL.h"
#include "modeller/mesh.h"
#include "platform/Keys.h"
#include "platform/Platform.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool menuCreated = false;

// The triangle a Ctrl+click picked, -1 for none. It belongs to the run it was picked
// from: a new run takes the outline away.
int32_t picked = -1;
int pickedRun = 0;
// A Ctrl+click waits for the next frame, which has the camera of what the user saw.
bool clickWaiting = false;
int clickX = 0, clickY = 0;

constexpr float kOutlineColour[4] = {1.0f, 0.9f, 0.1f, 1.0f};
constexpr float kTintColour[4] = {1.0f, 0.45f, 0.0f, 0.6f};

// The triangles made through the editor's cursor line, rebuilt only when the line or the
// mesh changes (runs are counted), so that a frame draws them with one call.
struct Tint {
    int line = 0;
    int run = -1;
    std::vector<MeshTriangle> triangles;
    std::vector<char> chainHasLine; // by chain number
};
Tint tint;

void drawTint() {
    if (!scriptWndHasFocus()) return;
    const int line = scriptWndCursorLine();
    if (line != tint.line || scriptRunCount() != tint.run) {
        tint.line = line;
        tint.run = scriptRunCount();
        tint.triangles.clear();
        tint.chainHasLine.assign(static_cast<size_t>(meshSourceCount()) + 1, 0);
        for (size_t id = 1; id < tint.chainHasLine.size(); ++id)
            tint.chainHasLine[id] = meshSourceHasLine(static_cast<MeshSourceId>(id), line);
        const int32_t count = std::clamp(gMesh.triangleCount, 0, MESH_MAX_TRIANGLES);
        for (int32_t i = 0; i < count; ++i) {
            const MeshSourceId id = gMesh.triangleSource[i];
            if (id < tint.chainHasLine.size() && tint.chainHasLine[id] &&
                meshTriangleInStore(gMesh.triangles[i]))
                tint.triangles.push_back(gMesh.triangles[i]);
        }
    }
    meshDrawTint(gMesh, tint.triangles.data(), static_cast<int32_t>(tint.triangles.size()),
                 kTintColour);
}

void sceneClick(int x, int y, unsigned buttons) {
    if (!(buttons & MK_LBUTTON) || !(buttons & MK_CONTROL)) return;
    clickWaiting = true;
    clickX = x;
    clickY = y;
}

// The sides of triangles the view shows: what culling hides cannot be clicked either.
PickSides visibleSides() {
    if (!glIsEnabled(GL_CULL_FACE)) return {};
    GLint culled = GL_BACK, front = GL_CCW;
    glGetIntegerv(GL_CULL_FACE_MODE, &culled);
    glGetIntegerv(GL_FRONT_FACE, &front);
    const bool frontShows = culled == GL_BACK, backShows = culled == GL_FRONT;
    return front == GL_CCW ? PickSides{frontShows, backShows} : PickSides{backShows, frontShows};
}

// Picks the nearest triangle under view pixel x, y (from the top-left), says which lines
// made it and shows the innermost one in the editor.
void pickAt(int x, int y) {
    const int width = gDisplay ? gDisplay->clientWidth : 0;
    const int height = gDisplay ? gDisplay->clientHeight : 0;
    if (!gCamera || width <= 0 || height <= 0) return;
    Vector3 point, direction;
    gCamera->pickRay((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                     (static_cast<float>(height - y) - 0.5f) / static_cast<float>(height), point,
                     direction);
    picked = meshPick(gMesh, point, direction, visibleSides());
    pickedRun = scriptRunCount();
    if (picked < 0) return;
    conPrintf("%s\n", whenceText(picked).c_str());
    if (const MeshSourceChain* chain = meshSourceChain(gMesh.triangleSource[picked])) {
        scriptWndShow(1);
        scriptWndSelectLine(chain->line);
    }
}

// ---------------------------------------------------------------------------------
// Long runs. The script runs on this thread; the runner calls runPoll a few dozen times a
// second, which handles the window's events and draws a frame, so that the window stays
// alive and Esc, File > Stop or a close request can end the run. Meanwhile the view shows
// the mesh as it was before the run: the store itself is being rebuilt.

constexpr double kRunningNoticeAfter = 0.5; // seconds
constexpr float kRunningColour[4] = {0.1f, 0.1f, 0.3f, 0.8f};
constexpr float kErrorColour[4] = {0.75f, 0.05f, 0.05f, 0.9f};
constexpr auto kFrameInterval = std::chrono::milliseconds(15);

// The mesh shown during a run: a copy of the used part of the store, made when the run
// starts.
std::unique_ptr<Mesh> shownMesh;
bool runWasPolled = false;
std::chrono::steady_clock::time_point lastRunFrame;

void keepShownMesh() {
    if (!shownMesh) shownMesh = std::make_unique<Mesh>();
    Mesh& to = *shownMesh;
    const size_t vertices = static_cast<size_t>(meshAllocatedVertices());
    const size_t triangles = static_cast<size_t>(meshStoredTriangles(gMesh));
    std::memcpy(to.vertices, gMesh.vertices, vertices * sizeof(MeshVertex));
    std::memcpy(to.triangles, gMesh.triangles, triangles * sizeof(MeshTriangle));
    to.vertexCount = gMesh.vertexCount;
    to.triangleCount = gMesh.triangleCount;
    std::memcpy(to.textureName, gMesh.textureName, sizeof to.textureName);
}

bool runPoll() {
    if (!runWasPolled) {
        runWasPolled = true;
        lastRunFrame = std::chrono::steady_clock::now() - kFrameInterval;
    }
    platDispatchEvents();
    const auto now = std::chrono::steady_clock::now();
    if (!quitRequested && gDisplay && now - lastRunFrame >= kFrameInterval) {
        lastRunFrame = now;
        foundationFrame();
    }
    return quitRequested != 0;
}

// Esc in the main window stops a run; otherwise it is an ordinary key.
bool sceneKey(int key) {
    if (key != VK_ESCAPE || !scriptRunning()) return false;
    scriptRequestStop();
    return true;
}

// The failure of the last run, as the editor marks it, until the next run or edit; empty
// when there is none to show.
struct FailureBand {
    int run = -1;
    int edits = 0;
    std::string text;
};
FailureBand failure;

std::string failureText(const ScriptRunReport& run) {
    if (run.line <= 0 || (run.result != RUN_COMPILE_ERROR && run.result != RUN_STOPPED))
        return "";
    std::string name = scriptWndFile();
    if (name.empty()) name = scriptTextPath();
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty()) name = "<script>";
    std::string text = name + ":" + std::to_string(run.line);
    if (run.column > 0) text += ":" + std::to_string(run.column);
    text += ": error: " + run.message;
    if (run.result == RUN_STOPPED)
        text += calledFromText(run.callLines.data(), run.callLines.size(), run.moreCalls);
    return text;
}

void updateFailure() {
    if (failure.run != scriptRunCount()) {
        failure.run = scriptRunCount();
        failure.edits = scriptWndEditCount();
        // A run the user stopped is no failure to point at.
        const ScriptRunReport& run = scriptLastRun();
        failure.text = run.message == "interrupted" ? "" : failureText(run);
    }
    if (failure.edits != scriptWndEditCount()) failure.text.clear();
}

void drawBands() {
    if (scriptRunning()) {
        if (scriptRunSeconds() >= kRunningNoticeAfter)
            viewBandDraw("running\u2026 (Esc stops)", kRunningColour);
        return;
    }
    updateFailure();
    if (!failure.text.empty()) viewBandDraw(failure.text, kErrorColour);
}

void runStarting() {
    keepShownMesh();
    runWasPolled = false;
}

} // namespace

std::string sceneFailureText() {
    if (!scriptRunning()) updateFailure();
    return failure.text;
}

bool appInit() {
    conExecute("ConsoleFont font.bmp");
    cameraKeys = 1;
    sceneSetUp(hasSeparateSpecularColor);
    if (!scriptWndCreate()) return false;
    int viewItems = 0;
    const PlatMenuItem* view = viewMenuItems(&viewItems);
    scriptMenuSetExtra(view, viewItems, viewMenuCommand);
    viewMenuForget();
    if (!scriptMenuCreate()) return false;
    menuCreated = true;
    if (gDisplay) {
        gDisplay->clickHook = sceneClick;
        gDisplay->keyHook = sceneKey;
    }
    scriptSetPollHook(runPoll, runStarting);
    loadScript("tree.script");
    runScript();
    return true;
}

void appFrame() {
    glClearColor(bgcolor[0], bgcolor[1], bgcolor[2], bgcolor[3]);
    if (scriptRunning()) {
        // A frame from inside a run: the mesh from before it, and nothing that starts
        // another run or looks at the store being built. Unsaved edits are kept safe
        // meanwhile too.
        recoveryFrame();
        if (shownMesh) {
            float light[4];
            viewLightPosition(light);
            sceneDraw(*shownMesh, light, {useTexture != 0, meshTexture().texName, useBlend != 0});
        }
        drawBands();
        return;
    }
    scriptMenuFrame();
    scriptWndFrame();
    viewMenuFrame();
    if (gCamera) {
        const Vector3 position = gCamera->position;
        const Quaternion orientation = gCamera->orientation;
        viewNavigationFrame();
        // The mouse moved the camera: this frame already shows it.
        if (std::memcmp(&position, &gCamera->position, sizeof position) ||
            std::memcmp(&orientation, &gCamera->orientation, sizeof orientation)) {
            gCamera->updateFrustum();
            gCamera->apply(CAM_PROJECTION | CAM_ROTATION | CAM_TRANSLATION);
        }
    }
    float light[4];
    viewLightPosition(light);
    sceneDraw(gMesh, light, {useTexture != 0, meshTexture().texName, useBlend != 0});
    if (clickWaiting) {
        clickWaiting = false;
        pickAt(clickX, clickY);
    }
    drawTint();
    if (picked >= 0 && pickedRun != scriptRunCount()) picked = -1;
    if (picked >= 0) meshDrawOutline(gMesh, picked, kOutlineColour);
    drawBands();
}

void appShutdown() {
    // Without a display there never was a main window to take the menu from.
    if (menuCreated && gDisplay) scriptMenuDestroy();
    if (gDisplay && gDisplay->clickHook == sceneClick) gDisplay->clickHook = nullptr;
    if (gDisplay && gDisplay->keyHook == sceneKey) gDisplay->keyHook = nullptr;
    scriptSetPollHook(nullptr, nullptr);
    shownMesh.reset();
    failure = FailureBand();
    picked = -1;
    clickWaiting = false;
    viewNavigationReset();
    scriptMenuSetExtra(nullptr, 0, nullptr);
    tint = Tint();
    menuCreated = false;
    scriptWndDestroy();
}
