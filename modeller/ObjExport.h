// Writes the mesh as a Wavefront OBJ file and its MTL material file, so that a model
// can be taken into other 3D tools. Lines end with CR LF and numbers use printf's "%f"
// text, so the files match those of the original Windows tool byte for byte.
//
// Both files are written as one (engine/AtomicFile.h): each goes to a temporary file that
// replaces the old one only once it is complete, and the OBJ is not replaced unless its MTL
// is. A failure leaves the old files as they were and prints one line naming the function,
// the file and the reason: "meshExportObj - couldn't write out.obj: File too large".
#pragma once

#include "engine/AtomicFile.h"

#include <cstddef>

// Writes base.obj and base.mtl. False, with the message, when either cannot be written.
bool meshExportObj(const char* baseName);

// Reports a failed export on the console ("FUNCTION - couldn't create|write|replace FILE:
// REASON") and counts it; returns false. Every exporter reports through it.
bool meshExportFailed(const char* function, const FileWriteError& error);
// How many exports have failed in this process, and why the last one did.
int meshExportFailures();
const FileWriteError& meshExportLastFailure();

// printf("%f", x) for a float, without printf: writes at most kFixedFloatMax
// characters to out and returns their number.
inline constexpr size_t kFixedFloatMax = 64;
size_t formatFixed6(float x, char* out);
