// Renders without a display: an OpenGL context through EGL (Mesa's surfaceless platform,
// llvmpipe where there is no GPU) drawing into a framebuffer object, with the window's
// own drawing code, light and material.
#pragma once

#include <string>
#include <vector>

struct Mesh;

// The scene variables the window draws with.
struct RenderLook {
    bool useTexture;
    bool useBlend;
    float lightpos[4];
    float bgcolor[4];
};

// The mesh's texture image, top row first, 3 or 4 bytes a pixel; none while pixels is null.
struct RenderTexture {
    int width = 0;
    int height = 0;
    int components = 0;
    const unsigned char* pixels = nullptr;
};

// The camera of a render: a view around the framed mesh (Framing.h's RenderViewKind), or
// an eye and the point it looks at. With lightFromCamera the light stands above and to the
// left of the camera, so that a model is lit wherever it lies, instead of at lightpos.
struct RenderCamera {
    int view = 0; // RenderViewKind
    bool lookAt = false;
    float eye[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};
    bool lightFromCamera = false;
    float turn = 0; // a view's direction turned about +Z by this many degrees (turntables)
};

// Draws the mesh as the window draws it, seen by the camera, into width x height pixels;
// *rgb gets them as RGB, top row first. The context is made at the first render and kept
// for the next. False, with the reason in *error, when there is no context.
bool offscreenRender(const Mesh& mesh, const RenderLook& look, const RenderCamera& camera,
                     const RenderTexture& texture, int width, int height,
                     std::vector<unsigned char>* rgb, std::string* error);

// Releases the context; a later render makes a new one.
void offscreenShutdown();
