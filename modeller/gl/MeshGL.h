// Drawing the mesh with OpenGL: one function that both the window and offscreen renders
// call. It draws from the stores as they stand, every frame, with no copy of its own.
#pragma once

#include <cstdint>

struct Mesh;
struct MeshTriangle;

struct MeshDrawOptions {
    bool texture; // draw with textureName bound (0: the default texture)
    unsigned textureName;
    bool blend; // alpha blending (source alpha, one minus source alpha)
};

// Draws every triangle of the mesh whose corners are all in the store, in store order:
// each corner with its texture coordinate, normal and position. Lighting, material and
// matrices are the caller's; the texture and blending are set here.
void meshDraw(const Mesh& mesh, const MeshDrawOptions& options);

// Marks drawn over the mesh, in a flat colour (red, green, blue, alpha), without lighting
// or texture; the OpenGL state is as before afterwards.
//
// The outline of triangle `index`, over everything, so that it shows whole; nothing for a
// number outside the store or a triangle with a corner outside it.
void meshDrawOutline(const Mesh& mesh, int32_t index, const float colour[4]);
// The given triangles once more, blended over themselves where they are drawn (pulled
// towards the viewer so that they win the depth test against their own pixels); culling
// and the polygon mode stay as they are. Their corners must lie in the store.
void meshDrawTint(const Mesh& mesh, const MeshTriangle* triangles, int32_t count,
                  const float colour[4]);
