/*
 * sceneSetUp fixes the lighting and enable state once for a GL context. sceneDraw then places
 * light 0 and draws the mesh on each frame.
 */
#include "modeller/gl/SceneGL.h"

#include <GL/gl.h>

#ifndef GL_LIGHT_MODEL_COLOR_CONTROL_EXT
// These fallback token values apply only when gl.h lacks the extension's names.
#define GL_LIGHT_MODEL_COLOR_CONTROL_EXT 0x81F8
#define GL_SEPARATE_SPECULAR_COLOR_EXT 0x81FA
#endif

namespace {

void setUpLighting() {
    const GLfloat black[] = {0, 0, 0, 1};
    const GLfloat white[] = {1, 1, 1, 1};
    const GLfloat specular[] = {0.2f, 0.15f, 0.1f, 1};
    const GLfloat lightAmbient[] = {0.3f, 0.3f, 0.3f, 1};
    // A local viewer computes highlights from each vertex's direction to the eye.
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    // With a black global ambient, shadowed sides get only light 0's 0.3 ambient on the white
    // material.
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

} // namespace

void sceneSetUp(bool separateSpecular) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Highlights are then added after texturing, so dark bark still shines.
    if (separateSpecular)
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, GL_SEPARATE_SPECULAR_COLOR_EXT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    setUpLighting();
}

void sceneDraw(const Mesh& mesh, const float lightpos[4], const MeshDrawOptions& options) {
    // GL applies the modelview matrix current at this call, so it must already hold the view.
    glLightfv(GL_LIGHT0, GL_POSITION, lightpos);
    meshDraw(mesh, options);
}
