// The formats module's entry: requests from fernwick-cli turned into files in memory.
#include "cli/module/FormatsModule.h"

#include "modeller/formats/ExportMesh.h"
#include "modeller/formats/MeshFormats.h"
#include "modeller/formats/PngEncode.h"
#ifdef FW_OFFSCREEN
#include "modeller/offscreen/OffscreenRender.h"
#endif

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// snprintf cuts a long reason short and still terminates it; with a size of 0 nothing is written.
void setError(char* error, size_t size, const std::string& text) {
    if (size > 0) std::snprintf(error, size, "%s", text.c_str());
}

bool encodeMesh(const FwRequest& request, std::vector<EncodedFile>* files, std::string* error) {
    // Any format other than GLB, glTF or STL maps to PLY; encode sends only the four mesh formats
    // here.
    const MeshFormat format = request.format == FW_FORMAT_GLB    ? FORMAT_GLB
                              : request.format == FW_FORMAT_GLTF ? FORMAT_GLTF
                              : request.format == FW_FORMAT_STL  ? FORMAT_STL
                                                                 : FORMAT_PLY;
    FormatTexture texture;
    // A texture is passed on only when it has pixels and 3 or 4 components; otherwise the default
    // FormatTexture is passed.
    if (request.texture.pixels &&
        (request.texture.components == 3 || request.texture.components == 4)) {
        texture.width = request.texture.width;
        texture.height = request.texture.height;
        texture.components = request.texture.components;
        texture.pixels = request.texture.pixels;
    }
    // The mesh is built as an export copy, so the request's mesh stays read only; only this copy
    // is turned Y-up, and only for STL and PLY.
    ExportMesh mesh = exportMeshBuild(*request.mesh);
    // glTF is turned Y-up whatever is asked.
    if (request.yUp && (format == FORMAT_STL || format == FORMAT_PLY)) exportMeshTurnYUp(&mesh);
    return meshEncode(format, mesh, texture,
                      request.textureReference ? request.textureReference : "", request.path, files,
                      error);
}

bool encodeRender(const FwRequest& request, std::vector<EncodedFile>* files, std::string* error) {
#ifdef FW_OFFSCREEN
    const FwLook& l = request.look;
    const RenderLook look = {l.useTexture != 0,
                             l.useBlend != 0,
                             {l.lightpos[0], l.lightpos[1], l.lightpos[2], l.lightpos[3]},
                             {l.bgcolor[0], l.bgcolor[1], l.bgcolor[2], l.bgcolor[3]}};
    RenderTexture texture;
    texture.width = request.texture.width;
    texture.height = request.texture.height;
    texture.components = request.texture.components;
    texture.pixels = request.texture.pixels;
    RenderCamera camera;
    camera.view = request.view;
    camera.lookAt = request.lookAt != 0;
    for (int i = 0; i < 3; ++i) {
        camera.eye[i] = request.eye[i];
        camera.centre[i] = request.centre[i];
    }
    camera.lightFromCamera = request.lightFromCamera != 0;
    camera.turn = request.turn;
    std::vector<unsigned char> rgb;
    std::string png;
    // The render yields RGB pixels, encoded as a 3-channel PNG with a row stride of width times 3
    // (640 wide gives 1920 bytes a row); if either step fails, error is filled and false is
    // returned.
    if (!offscreenRender(*request.mesh, look, camera, texture, request.width, request.height,
                         &rgb, error) ||
        !pngEncode(request.width, request.height, 3, rgb.data(), size_t(request.width) * 3, &png,
                   error))
        return false;
    // A render produces one file, the PNG, under the request's path.
    files->push_back({request.path, std::move(png)});
    return true;
#else
    (void)request;
    (void)files;
    *error = "this build renders no images (no EGL)";
    return false;
#endif
}

int encode(const FwRequest* request, FwFileSink sink, void* context, char* error,
           size_t errorSize) {
    std::vector<EncodedFile> files;
    std::string reason;
    bool ok = false;
    // Nothing may leave the module as an exception: the two sides need not share a C++
    // runtime.
    try {
        // Mesh formats and PNG go to their own encoders; any other format value fails with a
        // reason.
        switch (request->format) {
        case FW_FORMAT_GLB:
        case FW_FORMAT_GLTF:
        case FW_FORMAT_STL:
        case FW_FORMAT_PLY:
            ok = encodeMesh(*request, &files, &reason);
            break;
        case FW_FORMAT_PNG:
            ok = encodeRender(*request, &files, &reason);
            break;
        default:
            reason = "this module cannot write that format";
            break;
        }
    } catch (const std::exception& e) {
        reason = e.what();
        ok = false;
    }
    if (!ok) {
        setError(error, errorSize, reason);
        return 1;
    }
    // Files reach the sink in the encoder's order. The first one refused ends the call with 1,
    // after the files before it were already taken.
    for (const EncodedFile& f : files) {
        if (!sink(context, f.path.c_str(), reinterpret_cast<const unsigned char*>(f.bytes.data()),
                  f.bytes.size())) {
            setError(error, errorSize, "the file " + f.path + " was not taken");
            return 1;
        }
    }
    return 0;
}

// Releases the offscreen context only in builds with FW_OFFSCREEN; otherwise it does nothing.
void shutdown() {
#ifdef FW_OFFSCREEN
    offscreenShutdown();
#endif
}

// The module's table: the FW_FORMATS_ABI number it was built with, and its two functions.
const FwFormatsModule kModule = {FW_FORMATS_ABI, encode, shutdown};

} // namespace

// The only exported symbol, with C linkage and default visibility, so it can be found by the
// FW_FORMATS_MODULE_ENTRY name; it returns the static table.
extern "C" __attribute__((visibility("default"))) const FwFormatsModule* fernwickFormatsModule() {
    return &kModule;
}
