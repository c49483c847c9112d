// A full mesh store for the export benchmarks: 65,536 vertices and 65,536 triangles, a
// wavy sheet with numbers of every size and sign, every vertex in use.
#pragma once

#include "modeller/TransformStack.h"
#include "modeller/mesh.h"

#include <cmath>

inline void fillStore() {
    meshClear();
    t3dReset();
    meshAllocVertices(MESH_MAX_VERTICES);
    // A wavy sheet of 256 x 256 vertices.
    for (int32_t i = 0; i < MESH_MAX_VERTICES; ++i) {
        const float x = (i % 256) * 0.173f - 20.0f, z = (i / 256) * -0.291f + 3.0f;
        meshSetVertex(i, x, std::sin(x) * std::cos(z) * 1234.5f, z, (i % 256) / 255.0f,
                      (i / 256) / 255.0f);
    }
    // One triangle at every vertex, to its right-hand and its next row's neighbour (rows
    // and the sheet wrap round), so that every vertex is used.
    for (int32_t t = 0; t < MESH_MAX_TRIANGLES; ++t)
        meshAddTriangle(t, t % 256 == 255 ? t - 255 : t + 1, (t + 256) % MESH_MAX_VERTICES);
    meshComputeNormals();
}
