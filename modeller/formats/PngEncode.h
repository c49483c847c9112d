// PNG files in memory, through libpng: glTF textures and renders.
#pragma once

#include <string>

// Encodes width x height pixels of components bytes each (3: RGB, 4: RGBA), top row first,
// rows rowBytes apart. False, with libpng's reason in *error, when it cannot.
bool pngEncode(int width, int height, int components, const unsigned char* pixels, size_t rowBytes,
               std::string* png, std::string* error);
