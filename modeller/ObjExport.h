// Writes the mesh as a Wavefront OBJ file and its MTL material file, so that a model
// can be taken into other 3D tools. Lines end with CR LF and numbers use printf's "%f"
// text, so the files match those of the original Windows tool byte for byte.
#pragma once

#include <cstddef>
#include <string>

// Writes base.obj and base.mtl. False only when the OBJ file cannot be created.
bool meshExportObj(const char* baseName);

// The mesh's texture as a file written at fileName names it: beside the texture, the name
// exactly as the script gave it; anywhere else a path relative to fileName's folder, so
// that other tools find the image from there. Empty when the script set no texture.
std::string meshTextureReference(const std::string& fileName);

// printf("%f", x) for a float, without printf: writes at most kFixedFloatMax
// characters to out and returns their number.
inline constexpr size_t kFixedFloatMax = 64;
size_t formatFixed6(float x, char* out);
