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
#include "modeller/gl/MeshGL.h"
#include "modeller/mesh.h"

#include <GL/gl.h>

#ifndef GL_LIGHT_MODEL_COLOR_CONTROL_EXT
#define GL_LIGHT_MODEL_COLOR_CONTROL_EXT 0x81F8
#define GL_SEPARATE_SPECULAR_COLOR_EXT 0x81FA
#endif

namespace {

// The fixed light and material: a white point light and a white material with a faint warm
// highlight.
void setUpLighting() {
    const GLfloat black[] = {0, 0, 0, 1};
    const GLfloat white[] = {1, 1, 1, 1};
    const GLfloat specular[] = {0.2f, 0.15f, 0.1f, 1};
    const GLfloat lightAmbient[] = {0.3f, 0.3f, 0.3f, 1};
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
}

bool menuCreated = false;

} // namespace

bool appInit() {
    conExecute("ConsoleFont font.bmp");
    cameraKeys = 1;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Highlights are then added after texturing, so dark bark still shines.
    if (hasSeparateSpecularColor)
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, GL_SEPARATE_SPECULAR_COLOR_EXT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    setUpLighting();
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
    // Set under the view matrix of this frame, so the light stays put in the world.
    glLightfv(GL_LIGHT0, GL_POSITION, lightpos);
    meshDraw(gMesh, {useTexture != 0, meshTexture().texName, useBlend != 0});
}

void appShutdown() {
    // Without a display there never was a main window to take the menu from.
    if (menuCreated && gDisplay) scriptMenuDestroy();
    menuCreated = false;
    scriptWndDestroy();
}
