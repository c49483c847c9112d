/*
 * Decodes whole PNG and JPEG files into packed, top-row-first RGB or RGBA pixels. It calls
 * libpng's simplified interface and libturbojpeg through symbols looked up at run time. Each
 * decoder asks its Library for every function before using any, and the Library opens its shared
 * object only on the first request. After reading the header, a decoder fills in the
 * DecodedImage's size and components. allocate then checks them against maxBytes and takes the
 * buffer that the full decode writes into.
 */
#include "engine/ImageDecoders.h"

#include <dlfcn.h>
#include <png.h>
#include <turbojpeg.h>

#include <new>

namespace {

// One shared library opened once, whether or not it was found.
class Library {
public:
    explicit Library(const char* name) : name_(name) {}
    // The symbol, or null (with the reason in *error) when the library or it is missing.
    template <typename F> F find(const char* symbol, std::string* error) {
        // A failed open is not retried; its dlerror text stays in reason_ and is given again on
        // every later lookup.
        if (!tried_) {
            tried_ = true;
            handle_ = dlopen(name_, RTLD_NOW | RTLD_LOCAL);
            if (!handle_) reason_ = dlerror();
        }
        void* address = handle_ ? dlsym(handle_, symbol) : nullptr;
        // Only a failed lookup writes *error, so after several finds it holds the reason for the
        // last failure.
        if (!address) *error = handle_ ? std::string("no ") + symbol + " in " + name_ : reason_;
        return reinterpret_cast<F>(address);
    }

private:
    const char* name_;
    bool tried_ = false;
    void* handle_ = nullptr; // never closed: its code may be in use until exit
    std::string reason_;
};

Library gPng("libpng16.so.16");
Library gJpeg("libturbojpeg.so.0");

// components must already be set. The limit is tested by division, so no product can wrap: with
// maxBytes 1 << 30, height 16384 and 4 components, widths up to 16384 pass.
bool allocate(DecodedImage* image, size_t maxBytes, std::string* error) {
    const size_t bytes = size_t(image->width) * size_t(image->height) * size_t(image->components);
    if (image->width <= 0 || image->height <= 0 ||
        size_t(image->width) > maxBytes / size_t(image->height) / size_t(image->components)) {
        *error = "the image's size is " + std::to_string(image->width) + " x " +
                 std::to_string(image->height) + ", an unsupported value";
        return false;
    }
    image->pixels.reset(new (std::nothrow) unsigned char[bytes]);
    if (!image->pixels) *error = "couldnt allocate the image data";
    return image->pixels != nullptr;
}

} // namespace

bool decodePng(const unsigned char* data, size_t size, size_t maxBytes, DecodedImage* image,
               std::string* error) {
    // libpng's simplified interface: it reports through the image, never by a long jump.
    const auto begin = gPng.find<decltype(&png_image_begin_read_from_memory)>(
        "png_image_begin_read_from_memory", error);
    const auto finish = gPng.find<decltype(&png_image_finish_read)>("png_image_finish_read", error);
    const auto release = gPng.find<decltype(&png_image_free)>("png_image_free", error);
    if (!begin || !finish || !release) return false;
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!begin(&png, data, size)) {
        *error = png.message;
        release(&png);
        return false;
    }
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asking for RGB or RGBA makes the finish step convert other layouts into 8-bit channels of
    // that kind.
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image->width = int(png.width);
    image->height = int(png.height);
    image->components = alpha ? 4 : 3;
    // The library gives the sizes as unsigned 32-bit values and they are stored in int, so larger
    // ones are refused and allocate is not reached.
    if (png.width > 0x7FFFFFFF || png.height > 0x7FFFFFFF || !allocate(image, maxBytes, error)) {
        release(&png);
        return false;
    }
    if (!finish(&png, nullptr, image->pixels.get(), 0, nullptr)) {
        *error = png.message;
        release(&png);
        return false;
    }
    release(&png);
    return true;
}

bool decodeJpeg(const unsigned char* data, size_t size, size_t maxBytes, DecodedImage* image,
                std::string* error) {
    const auto init = gJpeg.find<decltype(&tjInitDecompress)>("tjInitDecompress", error);
    const auto header = gJpeg.find<decltype(&tjDecompressHeader3)>("tjDecompressHeader3", error);
    const auto decompress = gJpeg.find<decltype(&tjDecompress2)>("tjDecompress2", error);
    const auto message = gJpeg.find<decltype(&tjGetErrorStr2)>("tjGetErrorStr2", error);
    const auto destroy = gJpeg.find<decltype(&tjDestroy)>("tjDestroy", error);
    if (!init || !header || !decompress || !message || !destroy) return false;
    // The length is passed to the library as unsigned long, so anything beyond 32 bits is refused
    // rather than cut short.
    if (size > 0xFFFFFFFFu) {
        *error = "the file is too large";
        return false;
    }
    tjhandle handle = init();
    if (!handle) {
        *error = "couldnt start the decoder";
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    bool ok = header(handle, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                     &colourspace) == 0;
    if (ok) {
        image->width = width;
        image->height = height;
        image->components = 3;
        ok = allocate(image, maxBytes, error);
        // Pitch 0 means packed rows of width x 3 bytes, which is the size allocate took.
        if (ok && decompress(handle, data, static_cast<unsigned long>(size), image->pixels.get(),
                             width, 0, height, TJPF_RGB, 0) != 0) {
            *error = message(handle);
            ok = false;
        }
    } else {
        *error = message(handle);
    }
    destroy(handle);
    return ok;
}
