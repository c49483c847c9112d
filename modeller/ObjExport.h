// Writes the mesh as a Wavefront OBJ file and its MTL material file, so that a model
// can be taken into other 3D tools. Lines end with CR LF and numbers use printf's "%f"
// text, so the files match those of the original Windows tool byte for byte.
#pragma once

#include <cstddef>

// Writes base.obj and base.mtl. False only when the OBJ file cannot be created.
bool meshExportObj(const char* baseName);

// printf("%f", x) for a float, without printf: writes at most kFixedFloatMax
// characters to out and returns their number.
inline constexpr size_t kFixedFloatMax = 64;
size_t formatFixed6(float x, char* out);
