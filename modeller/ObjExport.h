// Writes the mesh as a Wavefront OBJ file and its MTL material file, so that a model
// can be taken into other 3D tools. Lines end with CR LF and numbers use printf's "%f"
// text, as the files of the original Windows tool did.
//
// Both files are written as one (engine/AtomicFile.h): each goes to a temporary file that
// replaces the old one only once it is complete, and the OBJ is not replaced unless its MTL
// is. A failure leaves the old files as they were and prints one line naming the function,
// the file and the reason: "meshExportObj - couldn't write out.obj: File too large".
#pragma once

#include "engine/AtomicFile.h"

#include <cstddef>
#include <string>

// Writes base.obj and base.mtl. False, with the message, when either cannot be written.
// The OBJ names its MTL by file name (it lies beside it) and counts v from the image's
// bottom, as OBJ readers do. yUp turns the model so that its up (+Z) becomes +Y, as glTF
// and most OBJ readers have it.
bool meshExportObj(const char* baseName, bool yUp = false);

// The mesh's texture as a file written at fileName names it: beside the texture, the name
// exactly as the script gave it; anywhere else a path relative to fileName's folder, so
// that other tools find the image from there. Empty when the script set no texture.
std::string meshTextureReference(const std::string& fileName);

// Reports a failed export on the console ("FUNCTION - couldn't create|write|replace FILE:
// REASON") and counts it; returns false. Every exporter reports through it.
bool meshExportFailed(const char* function, const FileWriteError& error);
// Reports an export that refuses to write what it was given, as meshExportFailed does
// ("FUNCTION - couldn't write FILE: WHY"), and counts it; returns false.
bool meshExportRefused(const char* function, const std::string& path, const std::string& why);
// How many exports have failed in this process, and why the last one did: its file (path)
// and the reason, a system error's text or the refusal's.
int meshExportFailures();
const FileWriteError& meshExportLastFailure();
std::string meshExportLastReason();

// printf("%f", x) for a float, without printf: writes at most kFixedFloatMax
// characters to out and returns their number.
inline constexpr size_t kFixedFloatMax = 64;
size_t formatFixed6(float x, char* out);
