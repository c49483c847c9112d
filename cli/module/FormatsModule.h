// The formats module: glTF, STL and PLY export and PNG renders, built as a shared module
// beside fernwick-cli and loaded only when an -o asks for one of them, so that a plain run
// never pays for the format and graphics libraries it links.
//
// The two sides may carry their own copies of the C++ runtime, so only plain data crosses:
// the mesh store as it lies in memory, an image as bytes, C strings, and files handed back
// as bytes. The module writes nothing itself: fernwick-cli commits the files it is given,
// all of an output together.
#pragma once

#include <cstddef>

struct Mesh;

#define FW_FORMATS_MODULE_FILE "fernwick-formats.so"
#define FW_FORMATS_MODULE_ENTRY "fernwickFormatsModule"

extern "C" {

enum FwFormat {
    FW_FORMAT_GLB = 1,
    FW_FORMAT_GLTF,
    FW_FORMAT_STL,
    FW_FORMAT_PLY,
    FW_FORMAT_PNG,
};

// Top row first, 3 (RGB) or 4 (RGBA) bytes a pixel; pixels is null for no image.
struct FwImage {
    int width;
    int height;
    int components;
    const unsigned char* pixels;
};

// What the window draws with: its scene variables and the mesh's texture.
struct FwLook {
    int useTexture;
    int useBlend;
    float lightpos[4];
    float bgcolor[4];
};

struct FwRequest {
    int format;                   // FwFormat
    const char* path;             // the name given to -o, extension included
    const Mesh* mesh;             // read only
    FwImage texture;              // the image of the mesh's texture, if it has one that loads
    const char* textureReference; // the texture named from path's folder ("" for none)
    FwLook look;                  // renders only
    int width, height;            // renders only
    int yUp;                      // STL and PLY: turned so that +Z becomes +Y, as glTF is
    // Renders only: the camera, a view around the framed mesh (0 the default, then front,
    // back, left, right, top, bottom, iso) or, with lookAt, an eye and the point it looks at;
    // lightFromCamera puts the light above and to the left of the camera instead of at
    // look.lightpos.
    int view;
    int lookAt;
    float eye[3], centre[3];
    int lightFromCamera;
    float turn; // degrees the view is turned about +Z, counter-clockwise seen from above
};

// Takes one file of the output; non-zero when it was taken.
typedef int (*FwFileSink)(void* context, const char* path, const unsigned char* bytes, size_t size);

struct FwFormatsModule {
    int abiVersion; // FW_FORMATS_ABI
    // Encodes the request and hands every file of it to sink. Zero on success; otherwise
    // non-zero with a one-line reason in error (always terminated).
    int (*encode)(const FwRequest* request, FwFileSink sink, void* context, char* error,
                  size_t errorSize);
    // Releases what renders hold (the offscreen context); called once, before exit.
    void (*shutdown)(void);
};

#define FW_FORMATS_ABI 2

const FwFormatsModule* fernwickFormatsModule(void);
}
