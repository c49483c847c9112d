// Drawing the full mesh store (65,536 vertices, 65,536 triangles, textured and lit) in the
// running program under a private Xvfb, three ways side by side: immediate mode (one call
// per corner attribute, as the scene was first written), OpenGL 1.1 client vertex arrays of
// the same corners in store order, and the scene's own meshDraw. Each frame is the
// program's clear, camera and light, the draw, and the swap.
#include "ProgramUnderXvfb.h"
#include "Timing.h"

#include "app/ViewNavigation.h"
#include "app3d/Camera.h"
#include "engine/Texture.h"
#include "foundation/Display.h"
#include "foundation/Foundation.h"
#include "foundation/MouseHandler.h"
#include "modeller/ScriptRunner.h"
#include "modeller/gl/MeshGL.h"
#include "modeller/mesh.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// 2,048 short tubes of 16 sides on a 64 x 32 grid facing the camera, like the segments of
// a tree's limbs: the store exactly full, 65,536 vertices and 65,536 triangles.
constexpr char kFullStore[] = R"(
void ring(int r, float y, float z) {
    int j;
    for (j = 0; j < 16; j = j + 1;) {
        float a;
        a = itof(j) * 6.2831853 / 16.0;
        setRangeVtx(r, j, 30.0 + cos(a) * 0.35, y + sin(a) * 0.35, z, itof(j) / 16.0, z * 0.1);
    }
}

void main() {
    int s; int a; int b; float y; float z;
    setTexture("bark.tga");
    for (s = 0; s < 2048; s = s + 1;) {
        y = 25.2 - itof(s % 64) * 0.8;
        z = itof(s / 64) * 1.15 - 18.0;
        a = vertexRangeAlloc(16);
        b = vertexRangeAlloc(16);
        ring(a, y, z);
        ring(b, y, z + 0.9);
        BindRange(a, b);
    }
}
)";

constexpr int kFrames = 40;

void frameStart() {
    gDisplay->clearBuffers();
    gCamera->apply(CAM_PROJECTION | CAM_ROTATION | CAM_TRANSLATION);
    glLightfv(GL_LIGHT0, GL_POSITION, lightpos);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, meshTexture().texName);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
}

// Texture coordinate, normal, position: the corners of every triangle in store order.
struct Corner {
    float u, v, nx, ny, nz, x, y, z;
};

// An orbit drag's own work, the drawing aside: the left button goes down over the middle
// of the view (the press picks the pivot from the full store), then the cursor moves four
// pixels a frame. Prints the press's cost and the mean cost of a frame of the drag.
void timeOrbitDrag() {
    using Clock = std::chrono::steady_clock;
    const int w = gDisplay->clientWidth, h = gDisplay->clientHeight;
    constexpr int kDragFrames = 2000;
    gMouse->mouseEvent(true, false, false, 0, 0, 0);
    gMouse->updateFrom(w / 2, h / 2, w, h);
    viewNavigationFrame(); // the press: nothing moves yet
    gMouse->updateFrom(w / 2 + 4, h / 2, w, h);
    auto start = Clock::now();
    viewNavigationFrame(); // the drag begins: the pivot is picked under the cursor
    const double pressMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    for (int f = 0; f < kDragFrames; ++f) {
        gMouse->updateFrom(w / 2 + 8 + 4 * (f % 100), h / 2 + (f % 7), w, h);
        viewNavigationFrame();
    }
    const double frameMs =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kDragFrames;
    gMouse->mouseEvent(false, false, false, 0, 0, 0);
    gMouse->updateFrom(w / 2, h / 2, w, h);
    viewNavigationFrame();
    std::printf("orbit drag on the full store, drawing aside:\n");
    std::printf("  %-44s %9.3f ms (the pivot picked once a drag)\n", "start of the drag", pressMs);
    std::printf("  %-44s %9.2f us\n", "each frame of the drag", frameMs * 1000.0);
    goal("each frame of the drag, ms", frameMs, 1.0);
}

} // namespace

int main() {
    ProgramUnderXvfb program(kFullStore);
    if (!program.started()) return 1;
    std::printf("store: %d vertices, %d triangles\n", gMesh.vertexCount, gMesh.triangleCount);

    std::vector<Corner> corners;
    for (int32_t t = 0; t < gMesh.triangleCount; ++t)
        for (int32_t c : gMesh.triangles[t].corner) {
            const MeshVertex& v = gMesh.vertices[c];
            corners.push_back({v.u, v.v, v.normal.x, v.normal.y, v.normal.z, v.position.x,
                               v.position.y, v.position.z});
        }

    std::vector<Contender> draws = {
        {"immediate mode, one call per attribute",
         [] {
             for (int f = 0; f < kFrames; ++f) {
                 frameStart();
                 glBegin(GL_TRIANGLES);
                 for (int32_t t = 0; t < gMesh.triangleCount; ++t)
                     for (int32_t c : gMesh.triangles[t].corner) {
                         const MeshVertex& v = gMesh.vertices[c];
                         glTexCoord2f(v.u, v.v);
                         glNormal3fv(&v.normal.x);
                         glVertex3fv(&v.position.x);
                     }
                 glEnd();
                 gDisplay->swapBuffers();
             }
             glFinish();
         },
         {}},
        {"client vertex arrays of the corners",
         [&] {
             glInterleavedArrays(GL_T2F_N3F_V3F, 0, corners.data());
             for (int f = 0; f < kFrames; ++f) {
                 frameStart();
                 glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners.size()));
                 gDisplay->swapBuffers();
             }
             glDisableClientState(GL_VERTEX_ARRAY);
             glDisableClientState(GL_NORMAL_ARRAY);
             glDisableClientState(GL_TEXTURE_COORD_ARRAY);
             glFinish();
         },
         {}},
        {"meshDraw (the scene's draw)",
         [] {
             for (int f = 0; f < kFrames; ++f) {
                 frameStart();
                 meshDraw(gMesh, {true, meshTexture().texName, true});
                 gDisplay->swapBuffers();
             }
             glFinish();
         },
         {}},
    };
    timeAlternately(draws, 5);
    std::printf("draw the full store (%d frames a run, view %d x %d, Mesa under Xvfb):\n", kFrames,
                gDisplay->clientWidth, gDisplay->clientHeight);
    printTimes(draws);
    double fps[3];
    for (int i = 0; i < 3; ++i) {
        fps[i] = kFrames / (draws[i].median() / 1000.0);
        std::printf("  %-44s %9.1f fps\n", draws[i].name, fps[i]);
    }
    std::printf("  %-44s %9.3f\n", "immediate / vertex arrays", fps[0] / fps[1]);
    goal("meshDraw / vertex arrays", fps[2] / fps[1], 1.0, false);
    timeOrbitDrag();
    return 0;
}
