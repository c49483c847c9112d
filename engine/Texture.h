// Textures: images read from uncompressed BMP and TGA files, turned into top-row-first RGB or
// RGBA bytes and handed to the graphics library. Every problem with a file is reported on the
// console with a message naming the loader and the file.
//
// The engine itself never calls the graphics library: every call goes through the
// TextureUploader installed with textureSetUploader. The windowed program installs the OpenGL one
// (engine/gl/TextureGL.h) before it loads its first texture. Without an uploader (the
// command-line tool, the tests) a load still reads and checks the whole file, with every message,
// and reports the loader's result, but no texture object is made and texName stays 0.
#pragma once

#include "engine/Chain.h"

#include <memory>

// The graphics library's enumerants used here, by value, so that nothing in the engine needs its
// headers. engine/gl/TextureGL.cpp checks them against the real ones.
namespace texgl {
inline constexpr unsigned TEXTURE_2D = 0x0DE1;
inline constexpr unsigned TEXTURE_CUBE_MAP_ARB = 0x8513;
inline constexpr unsigned TEXTURE_CUBE_MAP_POSITIVE_X_ARB = 0x8515; // then -X, +Y, -Y, +Z, -Z

inline constexpr unsigned COLOR_INDEX = 0x1900;
inline constexpr unsigned RED = 0x1903;
inline constexpr unsigned GREEN = 0x1904;
inline constexpr unsigned BLUE = 0x1905;
inline constexpr unsigned ALPHA = 0x1906;
inline constexpr unsigned RGB = 0x1907;
inline constexpr unsigned RGBA = 0x1908;
inline constexpr unsigned LUMINANCE = 0x1909;
inline constexpr unsigned LUMINANCE_ALPHA = 0x190A;

inline constexpr unsigned BYTE = 0x1400;
inline constexpr unsigned UNSIGNED_BYTE = 0x1401;
inline constexpr unsigned SHORT = 0x1402;
inline constexpr unsigned UNSIGNED_SHORT = 0x1403;
inline constexpr unsigned INT = 0x1404;
inline constexpr unsigned UNSIGNED_INT = 0x1405;
inline constexpr unsigned FLOAT = 0x1406;
inline constexpr unsigned BITMAP = 0x1A00;

inline constexpr unsigned UNPACK_ALIGNMENT = 0x0CF5;
inline constexpr unsigned TEXTURE_MAG_FILTER = 0x2800;
inline constexpr unsigned TEXTURE_MIN_FILTER = 0x2801;
inline constexpr unsigned TEXTURE_WRAP_S = 0x2802;
inline constexpr unsigned TEXTURE_WRAP_T = 0x2803;
inline constexpr unsigned NEAREST = 0x2600;
inline constexpr unsigned LINEAR = 0x2601;
inline constexpr unsigned LINEAR_MIPMAP_LINEAR = 0x2703;
inline constexpr unsigned REPEAT = 0x2901;
inline constexpr unsigned CLAMP_TO_EDGE = 0x812F;
} // namespace texgl

// The graphics calls textures make, one method per library call. Pixel blocks are always tightly
// packed (textures set the unpack alignment to 1 before they upload).
class TextureUploader {
public:
    virtual ~TextureUploader() = default;

    virtual bool hasCubeMap() = 0; // the cube-map extension is present
    virtual void enable(unsigned cap) = 0;
    virtual void disable(unsigned cap) = 0;
    virtual void pixelStore(unsigned pname, int param) = 0;
    virtual unsigned genTexture() = 0;
    virtual void deleteTexture(unsigned name) = 0;
    virtual void bindTexture(unsigned target, unsigned name) = 0;
    virtual void texParameter(unsigned target, unsigned pname, int param) = 0;
    virtual void texImage2D(unsigned target, int level, int internalComponents, int width,
                            int height, int border, unsigned format, unsigned type,
                            const void* pixels) = 0;
    virtual void texSubImage2D(unsigned target, int level, int x, int y, int width, int height,
                               unsigned format, unsigned type, const void* pixels) = 0;
    // The library's own mipmap builder, which also rescales images to powers of two.
    virtual int build2DMipmaps(unsigned target, int components, int width, int height,
                               unsigned format, unsigned type, const void* pixels) = 0;
};

// The uploader is not owned; null (the default) means there is no graphics context.
void textureSetUploader(TextureUploader* uploader);
TextureUploader* textureGetUploader();

// convertPixels flags.
enum {
    PIXELS_FLIP_ROWS = 1,  // reverse the row order
    PIXELS_SWAP_RB = 2,    // exchange bytes 0 and 2 of each pixel
    PIXELS_ADD_BORDER = 4, // one-pixel zero border on all four sides
};

// Width x height x components bytes, owned by whoever holds it last.
using PixelBlock = std::unique_ptr<unsigned char[]>;

class Texture : public ChainLink {
public:
    Texture();
    ~Texture() override;

    // Reads the image and uploads it, with a mipmap chain or as level 0 alone. format -1 lets the
    // image decide (RGBA for 4 components, else RGB). A border is only added without mipmaps.
    // False, with the texture released, when the file cannot be read.
    bool load(const char* name, bool mipmap, int format, bool border);
    void release();
    void bind();
    // Every texture field to its empty value; chain membership is untouched.
    void clear();

    void setWrap(int sMode, int tMode);
    void setFilter(int magFilter, int minFilter);
    bool createEmpty(int width, int height, unsigned format, unsigned type);
    void updateSubImage(int width, int height, unsigned format, unsigned type, const void* pixels);
    // Gathers width x height pixels, pixelStride bytes apart within a row and rowStride bytes
    // apart between rows, and uploads them with mipmaps.
    bool createFromMemory(int width, int height, unsigned format, unsigned type, const void* pixels,
                          int pixelStride, int rowStride);
    // names[0..5]: the faces +X, -X, +Y, -Y, +Z, -Z; names[6] is recorded as the file name.
    bool loadCubeMap(const char* const names[7], bool mipmap, int format);

    // The readers set width, height and components and return top-row-first RGB or RGBA pixels.
    PixelBlock loadImage(const char* name, bool border);
    PixelBlock LoadBMP(const char* name, bool border);
    PixelBlock LoadTGA(const char* name, bool border);
    // .png and .jpg/.jpeg, through libpng and libjpeg-turbo (engine/ImageDecoders.h).
    PixelBlock LoadPNG(const char* name, bool border);
    PixelBlock LoadJPG(const char* name, bool border);
    // Rearranges a width x height x components block (freeing it) into a new one.
    PixelBlock convertPixels(PixelBlock data, int flags);

    const char* getFileName() const { return fileName; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getComponents() const { return components; }
    unsigned getTarget() const { return target; }

    unsigned int texName; // the graphics library's texture name; 0 = none

private:
    void createTexture(bool mipmap);
    PixelBlock loadCompressed(const char* name, bool border, const char* loader, bool png);
    void setFileName(const char* name);

    char fileName[64 + 1]; // the first 64 characters of the name, always terminated
    int width;
    int height;
    int components; // bytes per pixel of the uploaded data: 3 or 4
    unsigned target;
};

// Bytes per pixel of a pixel format (0 when unknown) and bits per component of a data type.
int texFormatComponents(unsigned format);
int texTypeBits(unsigned type);

// Uploads level 0 and a box-filtered mipmap chain down to 1 x 1, without rescaling.
void mBuild2DMipmaps(unsigned target, int components, int width, int height, unsigned format,
                     unsigned type, const void* pixels);
