#include "modeller/gl/MeshGL.h"

#include "modeller/mesh.h"

#include <GL/gl.h>

#include <cstdint>

namespace {

// The triangles to draw as an index array: the store itself when every triangle is in it,
// otherwise the triangles that are, gathered here.
MeshTriangle kept[MESH_MAX_TRIANGLES];

const MeshTriangle* drawableTriangles(const Mesh& mesh, int32_t* count) {
    const int32_t total = mesh.triangleCount < 0                    ? 0
                          : mesh.triangleCount > MESH_MAX_TRIANGLES ? MESH_MAX_TRIANGLES
                                                                    : mesh.triangleCount;
    int32_t first = 0;
    while (first < total && meshTriangleInStore(mesh.triangles[first]))
        ++first;
    if (first == total) {
        *count = total;
        return mesh.triangles;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < total; ++i)
        if (meshTriangleInStore(mesh.triangles[i])) kept[n++] = mesh.triangles[i];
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
    const int32_t vertices = meshAllocatedVertices();
    if (triangles == 0 || vertices == 0) return;

    // The vertex store is read in place: one interleaved record per vertex.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), &mesh.vertices[0].u);
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), &mesh.vertices[0].normal);
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), &mesh.vertices[0].position);
    glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertices - 1),
                        static_cast<GLsizei>(triangles) * 3, GL_UNSIGNED_INT, indices);
    glPopClientAttrib();
}
