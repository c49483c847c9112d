// The scene's fixed OpenGL look, shared by the window and offscreen renders, so that a
// render shows the mesh exactly as the window does: one white point light, a white
// material with a faint warm highlight, depth testing and back-face culling.
#pragma once

#include "modeller/gl/MeshGL.h"

struct Mesh;

// Depth test, face culling, texturing, lighting with light 0 and the fixed light and
// material values. With separateSpecular (the extension is present) highlights are added
// after texturing.
void sceneSetUp(bool separateSpecular);

// Places light 0 at lightpos (x, y, z, w) under the current modelview matrix, so that it
// stays put in the world while the view moves, then draws the mesh.
void sceneDraw(const Mesh& mesh, const float lightpos[4], const MeshDrawOptions& options);
