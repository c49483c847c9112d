// Drawing the mesh with OpenGL: one function that both the window and offscreen renders
// call. It draws from the stores as they stand, every frame, with no copy of its own.
#pragma once

struct Mesh;

struct MeshDrawOptions {
    bool texture; // draw with textureName bound (0: the default texture)
    unsigned textureName;
    bool blend; // alpha blending (source alpha, one minus source alpha)
};

// Draws every triangle of the mesh whose corners are all in the store, in store order:
// each corner with its texture coordinate, normal and position. Lighting, material and
// matrices are the caller's; the texture and blending are set here.
void meshDraw(const Mesh& mesh, const MeshDrawOptions& options);
