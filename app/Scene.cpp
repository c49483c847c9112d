#include "app/Scene.h"

#include "app3d/Camera.h"
#include "editor/ScriptMenu.h"
#include "editor/ScriptWindow.h"
#include "engine/Cvar.h"
#include "engine/Texture.h"
#include "foundation/Foundation.h"
#include "foundation/OpenGLHandler.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "modeller/gl/SceneGL.h"
#include "modeller/mesh.h"

#include <GL/gl.h>

namespace {

bool menuCreated = false;

} // namespace

bool appInit() {
    conExecute("ConsoleFont font.bmp");
    cameraKeys = 1;
    sceneSetUp(hasSeparateSpecularColor);
    if (!scriptWndCreate()) return false;
    if (!scriptMenuCreate()) return false;
    menuCreated = true;
    loadScript("tree.script");
    runScript();
    return true;
}

void appFrame() {
    scriptMenuFrame();
    scriptWndFrame();
    glClearColor(bgcolor[0], bgcolor[1], bgcolor[2], bgcolor[3]);
    sceneDraw(gMesh, lightpos, {useTexture != 0, meshTexture().texName, useBlend != 0});
}

void appShutdown() {
    // Without a display there never was a main window to take the menu from.
    if (menuCreated && gDisplay) scriptMenuDestroy();
    menuCreated = false;
    scriptWndDestroy();
}
