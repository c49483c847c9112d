// PNG and JPEG images for the texture loaders, decoded by libpng and libjpeg-turbo. Both
// libraries are loaded the first time an image of theirs is read, so that a program that
// never reads one (fernwick-cli running a script without textures) starts without them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct DecodedImage {
    int width = 0;
    int height = 0;
    int components = 0; // 3 (RGB) or 4 (RGBA)
    std::unique_ptr<unsigned char[]> pixels; // top row first
};

// Decode the bytes of a whole file. False, with a one-line reason in *error, when the
// library cannot be loaded, the data is not an image of its kind, or the image would take
// more than maxBytes.
bool decodePng(const unsigned char* data, size_t size, size_t maxBytes, DecodedImage* image,
               std::string* error);
bool decodeJpeg(const unsigned char* data, size_t size, size_t maxBytes, DecodedImage* image,
                std::string* error);
