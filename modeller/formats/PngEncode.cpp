/*
 * Encodes an image to PNG in memory. A table of row pointers is laid over the caller's pixels.
 * libpng streams its output through append into the caller's string. Both the I/O pointer and the
 * error pointer refer to one Writer. A libpng error stores its text and long-jumps back into
 * writeImage, which returns false. pngEncode then frees libpng's structures and empties the
 * output.
 */
#include "modeller/formats/PngEncode.h"

#include <png.h>

#include <vector>

namespace {

struct Writer {
    std::string* out;
    std::string* error;
};

void append(png_structp png, png_bytep data, png_size_t size) {
    static_cast<Writer*>(png_get_io_ptr(png))->out->append(reinterpret_cast<char*>(data), size);
}

void flush(png_structp) {}

// libpng reports an error by jumping back to its setjmp; the text is kept for the caller.
void onError(png_structp png, png_const_charp message) {
    *static_cast<Writer*>(png_get_error_ptr(png))->error = message;
    // Control goes back to the setjmp in writeImage and never returns here.
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors reach the caller.
void onWarning(png_structp, png_const_charp) {}

// Everything that can jump back is in here, away from the caller's objects.
bool writeImage(png_structp write, png_infop info, Writer* writer, int width, int height,
                int components, png_bytepp rows) {
    // Control returns here with a nonzero value after onError's jump, so any failing libpng call
    // ends as false.
    if (setjmp(png_jmpbuf(write))) return false;
    png_set_write_fn(write, writer, append, flush);
    png_set_IHDR(write, info, png_uint_32(width), png_uint_32(height), 8,
                 components == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write, info);
    png_write_rows(write, rows, png_uint_32(height));
    png_write_end(write, info);
    return true;
}

} // namespace

bool pngEncode(int width, int height, int components, const unsigned char* pixels, size_t rowBytes,
               std::string* png, std::string* error) {
    // Clearing first means the string holds nothing stale on any early return.
    png->clear();
    if (width <= 0 || height <= 0 || (components != 3 && components != 4)) {
        *error = "no image to write";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(pixels + y * rowBytes);
    Writer writer{png, error};
    png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, onError, onWarning);
    png_infop info = write ? png_create_info_struct(write) : nullptr;
    if (!info) {
        png_destroy_write_struct(&write, nullptr);
        *error = "out of memory";
        return false;
    }
    const bool written = writeImage(write, info, &writer, width, height, components, rows.data());
    png_destroy_write_struct(&write, &info);
    // This drops the partial bytes written before the jump.
    if (!written) png->clear();
    return written;
}
