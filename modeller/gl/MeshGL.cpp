/*
 * Draws the mesh straight from its vertex store. meshDraw sets texture and blending, then picks an
 * index array. It points the client arrays at the interleaved vertex records and draws them with
 * one call. The outline and tint marks push server state in beginMarks and pop it at their end, so
 * the caller's state comes back. The file-level kept buffer is shared and overwritten on each
 * meshDraw that finds a triangle outside the store.
 */
#include "modeller/gl/MeshGL.h"

#include "modeller/mesh.h"

#include <GL/gl.h>

#include <cstdint>

namespace {

// The triangles to draw as an index array: the store itself when every triangle is in it,
// otherwise the triangles that are, gathered here.
MeshTriangle kept[MESH_MAX_TRIANGLES];

// This scans for the first triangle outside the store. If none is found, the store is returned
// with no copy. Example: with 5 triangles and triangle 3 outside, the 4 others are copied into
// kept.
const MeshTriangle* drawableTriangles(const Mesh& mesh, int32_t* count) {
    const int32_t total = meshStoredTriangles(mesh);
    int32_t first = 0;
    while (first < total && meshTriangleInStore(mesh, mesh.triangles[first]))
        ++first;
    if (first == total) {
        *count = total;
        return mesh.triangles;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < total; ++i)
        if (meshTriangleInStore(mesh, mesh.triangles[i])) kept[n++] = mesh.triangles[i];
    *count = n;
    return kept;
}

} // namespace

void meshDraw(const Mesh& mesh, const MeshDrawOptions& options) {
    // The state the mesh is drawn with.
    if (options.texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, options.textureName);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (options.blend) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }

    int32_t triangles = 0;
    const MeshTriangle* indices = drawableTriangles(mesh, &triangles);
    const int32_t vertices = meshAllocatedVertices(mesh);
    // The texture and blend state set above stay changed even when nothing is drawn.
    if (triangles == 0 || vertices == 0) return;

    // The vertex store is read in place: one interleaved record per vertex.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Two floats are read from u onward, so the layout relies on v following u in MeshVertex.
    glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), &mesh.vertices[0].u);
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), &mesh.vertices[0].normal);
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), &mesh.vertices[0].position);
    // The range 0..vertices-1 states the bounds of the indices. The index type is 32-bit unsigned,
    // read from the int32_t corners.
    glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertices - 1),
                        static_cast<GLsizei>(triangles) * 3, GL_UNSIGNED_INT, indices);
    // This restores the enabled arrays and pointers the caller had.
    glPopClientAttrib();
}

namespace {

// Flat colour over the mesh: no lighting, no texture, blended; everything else as set.
void beginMarks(const float colour[4]) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_LINE_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(colour);
}

} // namespace

void meshDrawOutline(const Mesh& mesh, int32_t index, const float colour[4]) {
    // The index must lie below both the count in use and the store's capacity.
    if (index < 0 || index >= mesh.triangleCount || index >= MESH_MAX_TRIANGLES) return;
    const MeshTriangle& t = mesh.triangles[index];
    if (!meshTriangleInStore(t)) return;
    beginMarks(colour);
    // This is disabled after the push, so glPopAttrib brings the depth test back; the line width
    // is restored the same way through GL_LINE_BIT.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(2.0f);
    glBegin(GL_LINE_LOOP);
    for (int32_t corner : t.corner)
        glVertex3fv(&mesh.vertices[corner].position.x);
    glEnd();
    glPopAttrib();
}

void meshDrawTint(const Mesh& mesh, const MeshTriangle* triangles, int32_t count,
                  const float colour[4]) {
    const int32_t vertices = meshAllocatedVertices();
    if (count <= 0 || vertices == 0) return;
    beginMarks(colour);
    // LEQUAL with the negative offset lets the tint pass the depth test against the mesh's own
    // depth. With the mask off, the depth buffer stays unchanged for later draws.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Offsets for lines and points keep the tint working when the polygon mode is GL_LINE or
    // GL_POINT.
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    glPolygonOffset(-1.0f, -2.0f);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), &mesh.vertices[0].position);
    glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertices - 1),
                        static_cast<GLsizei>(count) * 3, GL_UNSIGNED_INT, triangles);
    glPopClientAttrib();
    // This restores the depth function, the mask, the offsets, the colour and the enables saved by
    // beginMarks.
    glPopAttrib();
}
