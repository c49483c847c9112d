/*
 * Turns image files and blocks of memory into textures through a TextureUploader installed with
 * textureSetUploader. Without an uploader, load, createEmpty and createFromMemory still read and
 * size the pixels but upload nothing. load and loadCubeMap go through loadImage, which picks a
 * reader by file extension. The BMP and TGA readers parse headers and expand palettes or grey
 * levels into BGR or BGRA rows in file order. PNG and JPEG files go to the decoders. Every reader
 * sets width, height and components on the object, which the upload code reads afterwards, and
 * ends in convertPixels, which swaps channels, flips rows and adds the optional one-pixel frame.
 * mBuild2DMipmaps uploads a full level chain built by box filtering.
 */
#include "engine/Texture.h"

#include "engine/Console.h"
#include "engine/ImageDecoders.h"
#include "engine/RegularFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Shared by every Texture; all graphics work in this file goes through it.
TextureUploader* gUploader = nullptr;

// No real texture comes near this; it keeps a hostile header from making a loader ask for an
// absurd amount of memory, and keeps every size below it safely inside the integer types.
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 30;

// width x height x bytesPerPixel, or 0 when a factor is not positive or the product exceeds the
// limit.
uint64_t imageBytes(int64_t width, int64_t height, int64_t bytesPerPixel) {
    // Both tests divide the limit instead of multiplying, so nothing can wrap. For example, 4096 x
    // 4096 x 4 gives 64 MiB and passes, while 65536 x 65536 x 1 fails the first test because 65536
    // > 2^30 / 65536 = 16384.
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return 0;
    uint64_t w = uint64_t(width), h = uint64_t(height), b = uint64_t(bytesPerPixel);
    if (w > kMaxImageBytes / h) return 0;
    if (w * h > kMaxImageBytes / b) return 0;
    return w * h * b;
}

// Null for a zero size, so the 0 that imageBytes gives for a bad size ends the same way as a
// failed allocation. zeroed is used where parts of the block are never written, such as the border
// frame.
PixelBlock allocPixels(uint64_t bytes, bool zeroed) {
    if (bytes == 0) return nullptr;
    if (zeroed) return PixelBlock(new (std::nothrow) unsigned char[bytes]());
    return PixelBlock(new (std::nothrow) unsigned char[bytes]);
}

// Lets a File close itself on each early return of the readers.
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Little-endian reads, the byte order of BMP and TGA headers.
uint32_t le16(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t le32(const unsigned char* p) {
    return le16(p) | le16(p + 2) << 16;
}

// The BMP width and height are signed, so the bits are reinterpreted: 0xFFFFFF00 becomes -256.
int32_t les32(const unsigned char* p) {
    return int32_t(le32(p));
}

// How many whole rows of rowBytes, each followed by padding up to stride, the file holds from its
// current position on (at most rows). A header can promise far more pixels than the file has;
// this keeps a loader from allocating for pixels that are not there.
int64_t rowsInFile(FILE* f, uint64_t rowBytes, uint64_t stride, int64_t rows) {
    struct stat st;
    const long at = ftell(f);
    if (fstat(fileno(f), &st) != 0 || at < 0) return rows; // the reads will find out
    const uint64_t left = uint64_t(st.st_size) > uint64_t(at) ? uint64_t(st.st_size - at) : 0;
    if (left < rowBytes) return 0;
    // The last row needs no padding after it. With rowBytes 30, stride 32 and 94 bytes left, this
    // gives (94 - 30) / 32 + 1 = 3 rows.
    return int64_t(std::min<uint64_t>(uint64_t(rows), (left - rowBytes) / stride + 1));
}

// The bytes of the file from its current position on, after skip bytes.
uint64_t bytesInFileAfter(FILE* f, uint64_t skip) {
    struct stat st;
    const long at = ftell(f);
    // UINT64_MAX when the file's size or position cannot be found.
    if (fstat(fileno(f), &st) != 0 || at < 0) return UINT64_MAX;
    const uint64_t from = uint64_t(at) + skip;
    return uint64_t(st.st_size) > from ? uint64_t(st.st_size) - from : 0;
}

// Box filter for byte data; other types take the top-left sample of each 2 x 2 block.
void halveLevel(const unsigned char* src, int width, int height, unsigned char* dst, int newWidth,
                int newHeight, int pixelBytes, unsigned type) {
    // The second row and column of each block are clamped to the last ones, so a side of 1
    // averages a pixel with itself. For an odd side, the last row or column is dropped, since the
    // new side is width / 2. Byte channels are averaged with rounding: 10, 11, 12 and 13 give (46
    // + 2) / 4 = 12.
    for (int y = 0; y < newHeight; ++y) {
        int y0 = 2 * y, y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < newWidth; ++x) {
            int x0 = 2 * x, x1 = std::min(2 * x + 1, width - 1);
            const unsigned char* p00 = src + (size_t(y0) * width + x0) * pixelBytes;
            unsigned char* out = dst + (size_t(y) * newWidth + x) * pixelBytes;
            if (type != texgl::UNSIGNED_BYTE) {
                memcpy(out, p00, size_t(pixelBytes));
                continue;
            }
            const unsigned char* p01 = src + (size_t(y0) * width + x1) * pixelBytes;
            const unsigned char* p10 = src + (size_t(y1) * width + x0) * pixelBytes;
            const unsigned char* p11 = src + (size_t(y1) * width + x1) * pixelBytes;
            for (int c = 0; c < pixelBytes; ++c)
                out[c] = (unsigned char)((p00[c] + p01[c] + p10[c] + p11[c] + 2) / 4);
        }
    }
}

// Colour-map entries as BGR: 24- and 32-bit entries hold it in their first three bytes,
// 15- and 16-bit ones pack five bits per channel.
void colourMapEntry(const unsigned char* entry, int entryBits, unsigned char* bgr) {
    if (entryBits >= 24) {
        memcpy(bgr, entry, 3);
        return;
    }
    // The low five bits go to the first byte (blue), then come green and red. Five bits widen to
    // eight by repeating their top bits, so 31 becomes 255 and 16 becomes 132.
    uint32_t v = le16(entry);
    for (int c = 0; c < 3; ++c) {
        uint32_t five = (v >> (5 * c)) & 31;
        bgr[c] = (unsigned char)(five << 3 | five >> 2);
    }
}

} // namespace

void textureSetUploader(TextureUploader* uploader) {
    gUploader = uploader;
}

TextureUploader* textureGetUploader() {
    return gUploader;
}

// The 0 returned for an unknown format is what createEmpty and createFromMemory test to refuse it.
int texFormatComponents(unsigned format) {
    switch (format) {
    case texgl::COLOR_INDEX:
    case texgl::RED:
    case texgl::GREEN:
    case texgl::BLUE:
    case texgl::ALPHA:
    case texgl::LUMINANCE:
        return 1;
    case texgl::LUMINANCE_ALPHA:
        return 2;
    case texgl::RGB:
        return 3;
    case texgl::RGBA:
        return 4;
    default:
        return 0;
    }
}

// BITMAP counts 1 bit, so callers round byte sizes up. In mBuild2DMipmaps such a size becomes 0,
// which stops the level chain.
int texTypeBits(unsigned type) {
    switch (type) {
    case texgl::BYTE:
    case texgl::UNSIGNED_BYTE:
        return 8;
    case texgl::SHORT:
    case texgl::UNSIGNED_SHORT:
        return 16;
    case texgl::INT:
    case texgl::UNSIGNED_INT:
    case texgl::FLOAT:
        return 32;
    case texgl::BITMAP:
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Texture object

Texture::Texture() {
    clear();
}

Texture::~Texture() {
    release();
}

// Returns the object to no texture name and target TEXTURE_2D. It only forgets the name; deleting
// it on the uploader is release's job.
void Texture::clear() {
    texName = 0;
    memset(fileName, 0, sizeof fileName);
    width = 0;
    height = 0;
    components = 0;
    target = texgl::TEXTURE_2D;
}

void Texture::release() {
    // Only a nonzero name is deleted, so releasing an empty object, or releasing twice, deletes
    // nothing.
    if (texName != 0 && gUploader) gUploader->deleteTexture(texName);
    clear();
}

void Texture::bind() {
    if (target != 0 && gUploader) gUploader->bindTexture(target, texName);
}

void Texture::setWrap(int sMode, int tMode) {
    // Both setters bind first, so that parameters given only by target reach this texture.
    if (target == 0 || !gUploader) return;
    bind();
    gUploader->texParameter(target, texgl::TEXTURE_WRAP_S, sMode);
    gUploader->texParameter(target, texgl::TEXTURE_WRAP_T, tMode);
}

void Texture::setFilter(int magFilter, int minFilter) {
    if (target == 0 || !gUploader) return;
    bind();
    gUploader->texParameter(target, texgl::TEXTURE_MAG_FILTER, magFilter);
    gUploader->texParameter(target, texgl::TEXTURE_MIN_FILTER, minFilter);
}

// gUploader is used here without a check, so every caller tests it first. The new 2D texture is
// left bound, so the upload that follows fills it.
void Texture::createTexture(bool mipmap) {
    TextureUploader* u = gUploader;
    // Alignment 1 matches the packed rows built in this file, such as a 5-pixel RGB row of 15
    // bytes.
    u->pixelStore(texgl::UNPACK_ALIGNMENT, 1);
    texName = u->genTexture();
    u->enable(texgl::TEXTURE_2D);
    u->bindTexture(texgl::TEXTURE_2D, texName);
    u->texParameter(texgl::TEXTURE_2D, texgl::TEXTURE_WRAP_S, texgl::REPEAT);
    u->texParameter(texgl::TEXTURE_2D, texgl::TEXTURE_WRAP_T, texgl::REPEAT);
    u->texParameter(texgl::TEXTURE_2D, texgl::TEXTURE_MIN_FILTER,
                    mipmap ? texgl::LINEAR_MIPMAP_LINEAR : texgl::LINEAR);
    u->texParameter(texgl::TEXTURE_2D, texgl::TEXTURE_MAG_FILTER, texgl::LINEAR);
}

void Texture::setFileName(const char* name) {
    memset(fileName, 0, sizeof fileName);
    strncpy(fileName, name, sizeof fileName - 1);
}

bool Texture::load(const char* name, bool mipmap, int format, bool border) {
    if (!name) name = "";
    // Any earlier texture is freed first. On failure, release runs again and also clears the file
    // name just set.
    release();
    setFileName(name);
    // The library's mipmap builder knows nothing of borders, so a mipmapped texture is built from
    // the picture alone.
    if (mipmap) border = false;
    // The picture's own size, without the border, is left in width, height and components.
    PixelBlock pixels = loadImage(name, border);
    if (!pixels) {
        release();
        return false;
    }
    TextureUploader* u = gUploader;
    if (u) createTexture(mipmap);
    // A format with more bytes per pixel than the file gave would make the library read past the
    // pixels, so the file's own format is used instead.
    if (format == -1 || texFormatComponents(unsigned(format)) > components)
        format = int(components == 4 ? texgl::RGBA : texgl::RGB);
    // In both branches, components rather than format gives the component count passed to the
    // upload.
    if (mipmap) {
        if (u)
            u->build2DMipmaps(texgl::TEXTURE_2D, components, width, height, unsigned(format),
                              texgl::UNSIGNED_BYTE, pixels.get());
    } else {
        // loadImage has added a one-pixel frame around the picture, so the uploaded size is two
        // larger each way. For example, a 64 x 64 picture goes up as 66 x 66 with border 1.
        if (border) {
            width += 2;
            height += 2;
        }
        if (u)
            u->texImage2D(texgl::TEXTURE_2D, 0, components, width, height, border ? 1 : 0,
                          unsigned(format), texgl::UNSIGNED_BYTE, pixels.get());
    }
    return true;
}

bool Texture::createEmpty(int newWidth, int newHeight, unsigned format, unsigned type) {
    release();
    int comps = texFormatComponents(format);
    int bits = texTypeBits(type);
    if (comps == 0 || bits == 0) return false;
    // Rows rounded up to whole bytes, so that 1-bit data never comes up short.
    int64_t rowBytes = (int64_t(newWidth) * bits * comps + 7) / 8;
    // imageBytes with a pixel size of 1 checks the byte total against the limit. For example, 10
    // one-bit, one-component pixels give (10 + 7) / 8 = 2 bytes a row.
    PixelBlock zeros = allocPixels(imageBytes(rowBytes, newHeight, 1), true);
    if (!zeros) return false;
    width = newWidth;
    height = newHeight;
    components = comps;
    // Without an uploader, the size is still recorded and true is returned.
    if (TextureUploader* u = gUploader) {
        createTexture(false);
        u->texImage2D(texgl::TEXTURE_2D, 0, comps, width, height, 0, format, type, zeros.get());
    }
    return true;
}

// Writes a rectangle of level 0 from the corner (0, 0). The rectangle is not checked against the
// texture's size here, and nothing happens without an uploader.
void Texture::updateSubImage(int subWidth, int subHeight, unsigned format, unsigned type,
                             const void* pixels) {
    TextureUploader* u = gUploader;
    if (!u) return;
    u->bindTexture(texgl::TEXTURE_2D, texName);
    u->texSubImage2D(texgl::TEXTURE_2D, 0, 0, 0, subWidth, subHeight, format, type, pixels);
}

// Copies pixelBytes from each pixel at pixelStride, and each row at rowStride, into a packed
// block. A source with wider pixels loses its extra bytes: with RGB and UNSIGNED_BYTE and
// pixelStride 4, the fourth byte of each source pixel is skipped. The result is always uploaded
// with mipmaps.
bool Texture::createFromMemory(int newWidth, int newHeight, unsigned format, unsigned type,
                               const void* pixels, int pixelStride, int rowStride) {
    release();
    int comps = texFormatComponents(format);
    int pixelBytes = texTypeBits(type) * comps / 8;
    if (pixelBytes == 0 || !pixels) return false;
    PixelBlock packed = allocPixels(imageBytes(newWidth, newHeight, pixelBytes), false);
    if (!packed) return false;
    const unsigned char* src = static_cast<const unsigned char*>(pixels);
    unsigned char* dst = packed.get();
    for (int y = 0; y < newHeight; ++y) {
        const unsigned char* row = src + ptrdiff_t(y) * rowStride;
        for (int x = 0; x < newWidth; ++x, dst += pixelBytes)
            memcpy(dst, row + ptrdiff_t(x) * pixelStride, size_t(pixelBytes));
    }
    width = newWidth;
    height = newHeight;
    components = comps;
    if (TextureUploader* u = gUploader) {
        createTexture(true);
        u->build2DMipmaps(texgl::TEXTURE_2D, comps, width, height, format, type, packed.get());
    }
    return true;
}

// Seven names are required, but only names[0] to names[5] are loaded, as faces in enumeration
// order from positive X. names[6] is only recorded as the file name.
bool Texture::loadCubeMap(const char* const names[7], bool mipmap, int format) {
    release();
    TextureUploader* u = gUploader;
    if (!u || !u->hasCubeMap() || !names) return false;
    for (int i = 0; i < 7; ++i)
        if (!names[i]) return false;
    setFileName(names[6]);
    u->enable(texgl::TEXTURE_CUBE_MAP_ARB);
    u->pixelStore(texgl::UNPACK_ALIGNMENT, 1);
    texName = u->genTexture();
    u->bindTexture(texgl::TEXTURE_CUBE_MAP_ARB, texName);
    u->texParameter(texgl::TEXTURE_CUBE_MAP_ARB, texgl::TEXTURE_WRAP_S, texgl::CLAMP_TO_EDGE);
    u->texParameter(texgl::TEXTURE_CUBE_MAP_ARB, texgl::TEXTURE_WRAP_T, texgl::CLAMP_TO_EDGE);
    u->texParameter(texgl::TEXTURE_CUBE_MAP_ARB, texgl::TEXTURE_MAG_FILTER, texgl::LINEAR);
    u->texParameter(texgl::TEXTURE_CUBE_MAP_ARB, texgl::TEXTURE_MIN_FILTER,
                    mipmap ? texgl::LINEAR_MIPMAP_LINEAR : texgl::LINEAR);
    // Each face's loadImage overwrites width, height and components, so the last face's values
    // stay on the object.
    for (unsigned face = 0; face < 6; ++face) {
        PixelBlock pixels = loadImage(names[face], false);
        // release deletes the cube texture together with any faces already uploaded.
        if (!pixels) {
            release();
            u->disable(texgl::TEXTURE_CUBE_MAP_ARB);
            return false;
        }
        unsigned faceFormat = unsigned(format);
        // -1 picks the layout of the face just read.
        if (format == -1) faceFormat = components == 4 ? texgl::RGBA : texgl::RGB;
        u->build2DMipmaps(texgl::TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, components, width, height,
                          faceFormat, texgl::UNSIGNED_BYTE, pixels.get());
    }
    u->disable(texgl::TEXTURE_CUBE_MAP_ARB);
    // target is set only on success, so afterwards bind and the setters address the cube target.
    target = texgl::TEXTURE_CUBE_MAP_ARB;
    return true;
}

// ---------------------------------------------------------------------------
// Image files

PixelBlock Texture::loadImage(const char* name, bool border) {
    width = 0;
    height = 0;
    // The text after the last dot, compared without case, picks the reader. A name with no dot has
    // an empty extension and is refused as unknown.
    const char* dot = strrchr(name, '.');
    char extension[256] = {};
    if (dot) strncpy(extension, dot + 1, sizeof extension - 1);
    if (strcasecmp(extension, "bmp") == 0) return LoadBMP(name, border);
    if (strcasecmp(extension, "tga") == 0) return LoadTGA(name, border);
    if (strcasecmp(extension, "png") == 0) return LoadPNG(name, border);
    if (strcasecmp(extension, "jpg") == 0 || strcasecmp(extension, "jpeg") == 0)
        return LoadJPG(name, border);
    conPrintf("Attempted to load an unknown texture extension %s\n", extension);
    return nullptr;
}

// Only 3- and 4-component data is accepted, with source rows packed at width x components bytes.
// With PIXELS_FLIP_ROWS, output row r comes from source row height - 1 - r. PIXELS_SWAP_RB
// exchanges bytes 0 and 2. With PIXELS_ADD_BORDER, each row starts one pixel in and one row down
// in a block two larger each way, and the zeroed allocation leaves the frame at zero.
PixelBlock Texture::convertPixels(PixelBlock data, int flags) {
    if (!data || (components != 3 && components != 4)) return nullptr;
    const int b = (flags & PIXELS_ADD_BORDER) ? 1 : 0;
    const int c = components;
    PixelBlock out =
        allocPixels(imageBytes(int64_t(width) + 2 * b, int64_t(height) + 2 * b, c), true);
    if (!out) return nullptr;
    const size_t outRow = (size_t(width) + 2 * b) * c;
    const bool swap = flags & PIXELS_SWAP_RB;
    for (int row = 0; row < height; ++row) {
        int from = (flags & PIXELS_FLIP_ROWS) ? height - 1 - row : row;
        const unsigned char* s = data.get() + size_t(from) * width * c;
        unsigned char* d = out.get() + size_t(row + b) * outRow + size_t(b) * c;
        for (int x = 0; x < width; ++x, s += c, d += c) {
            d[0] = swap ? s[2] : s[0];
            d[1] = s[1];
            d[2] = swap ? s[0] : s[2];
            if (c == 4) d[3] = s[3];
        }
    }
    return out;
}

PixelBlock Texture::LoadBMP(const char* name, bool border) {
    File file(openRegularFile(name));
    if (!file) {
        conPrintf("Texture::LoadBMP(%s): I Couldn't Open file\n", name);
        return nullptr;
    }
    FILE* f = file.get();
    unsigned char signature[2];
    if (fread(signature, 1, 2, f) != 2) {
        conPrintf("Texture::LoadBMP(%s): I Couldn't Read The Bitmap Signature.  This Bitmap Is "
                  "Probably Corrupt\n",
                  name);
        return nullptr;
    }
    if (signature[0] != 'B' || signature[1] != 'M') {
        conPrintf("Texture::LoadBMP(%s): The Bitmap ID Was Incorrect.  This Bitmap Is Probably "
                  "Corrupt\n",
                  name);
        return nullptr;
    }
    // The rest of the file header and the information header; header[k] is file byte k + 2.
    unsigned char header[52];
    if (fread(header, 1, sizeof header, f) != sizeof header) {
        conPrintf("Texture::LoadBMP(%s): I Couldnt Read The Bitmap Header.  This Bitmap Is "
                  "Probably Corrupt\n",
                  name);
        return nullptr;
    }
    // These are the file header from byte 10 and the 40-byte information header from byte 14:
    // pixel offset, header size, width, height, bits per pixel, compression and colours used. The
    // pixels start at 54 = 14 + 40 when nothing lies between the headers and the pixels.
    const uint32_t dataOffset = le32(header + 8);
    const uint32_t infoSize = le32(header + 12);
    const int32_t fileWidth = les32(header + 16);
    const int32_t fileHeight = les32(header + 20);
    const int bitCount = int(le16(header + 26));
    const uint32_t compression = le32(header + 28);
    const uint32_t coloursUsed = le32(header + 44);

    width = fileWidth;
    height = fileHeight;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
        conPrintf("Texture::LoadBMP(%s): The Bits Per Pixel Is %d, An Unsupported Value.\n", name,
                  bitCount);
        return nullptr;
    }
    if (compression != 0) {
        conPrintf("Texture::LoadBMP(%s): We Do Not Yet Support RLE Compressed BMP files.  This "
                  "Image is RLE Compressed\n",
                  name);
        return nullptr;
    }
    // A negative height means the rows are stored top row first.
    if (fileWidth <= 0 || fileHeight == 0 || fileHeight == INT32_MIN) {
        conPrintf("Texture::LoadBMP(%s): The Bitmap Size Is %d x %d, An Unsupported Value.\n", name,
                  fileWidth, fileHeight);
        return nullptr;
    }
    const bool topRowFirst = fileHeight < 0;
    height = topRowFirst ? -fileHeight : fileHeight;
    // Palette depths expand to 3 bytes and 24 / 8 is 3, so components is 3 for every accepted
    // depth.
    components = bitCount > 8 ? bitCount / 8 : 3;
    // Checked before any palette is read, so an oversized header fails early; the real allocation
    // comes later.
    if (imageBytes(width, height, components) == 0) {
        conPrintf("Texture::LoadBMP(%s): I Couldnt Allocate Memory To Load The Image\n", name);
        return nullptr;
    }

    // Palette entries: blue, green, red, reserved.
    unsigned char palette[256 * 4] = {};
    int paletteEntries = 0;
    // For example, an 8-bit file with a 40-byte header and offset 1078 has room 1024, read as 256
    // entries when coloursUsed is 0. A 124-byte header with offset 138 has its 84 extra bytes
    // skipped, which leaves room 0 and no palette.
    if (dataOffset != 54) {
        int64_t room = int64_t(dataOffset) - 54; // bytes between the headers and the pixels
        // Later versions of the format have a longer information header; their palette follows it.
        if (infoSize > 40 && int64_t(infoSize) - 40 <= room) {
            if (fseek(f, long(infoSize - 40), SEEK_CUR) != 0) {
                conPrintf("Texture::LoadBMP(%s): There Was An Error Seeking To The Image Data\n",
                          name);
                return nullptr;
            }
            room -= int64_t(infoSize) - 40;
        }
        if (room < 0) {
            conPrintf("Texture::LoadBMP(%s): There Was An Error Seeking To The Image Data\n", name);
            return nullptr;
        }
        const int64_t paletteBytes =
            coloursUsed != 0 ? int64_t(coloursUsed) * 4 : std::min<int64_t>(room, sizeof palette);
        // Only the first 256 entries can be indexed; any further ones are skipped.
        const size_t readBytes = size_t(std::min<int64_t>(paletteBytes, sizeof palette));
        // A coloursUsed needing more bytes than the room fails. Entries beyond 256 are skipped
        // along with the other bytes up to the pixels.
        if (paletteBytes > room || fread(palette, 1, readBytes, f) != readBytes) {
            conPrintf("Texture::LoadBMP(%s): There Was An Error Reading The Palette\n", name);
            return nullptr;
        }
        // The count bounds the indices checked at each pixel below.
        paletteEntries = int(readBytes / 4);
        const int64_t skip = room - int64_t(readBytes);
        if (skip != 0 && fseek(f, long(skip), SEEK_CUR) != 0) {
            conPrintf("Texture::LoadBMP(%s): There Was An Error Seeking To The Image Data\n", name);
            return nullptr;
        }
    }

    // Each stored row is padded to a multiple of four bytes. For example, 10 pixels at 4 bits make
    // 5 bytes plus 3 bytes of padding.
    const size_t rowBytes = (size_t(width) * bitCount + 7) / 8;
    const long padding = long((4 - rowBytes % 4) % 4);
    // Keeps one pixel's bits: 1, 15 or 255 for 1, 4 and 8 bits.
    const int mask = bitCount < 24 ? (1 << bitCount) - 1 : 0;
    // A file shorter than its header says fails at its first incomplete row, with the message
    // the reading would give; memory is taken only for what the file can fill.
    const int64_t wholeRows = rowsInFile(f, rowBytes, rowBytes + padding, height);
    uint64_t allocBytes = uint64_t(width) * 3 * height;
    // 24-bit rows are read whole, so a short file fails at once, naming the row where reading
    // would stop. Palette files are read a byte at a time, so memory covers the whole rows plus
    // the pixels the leftover bytes can give, and reading stops at the missing byte.
    if (wholeRows < height) {
        if (bitCount == 24) {
            conPrintf("Texture::LoadBMP(%s): There Was An Error Reading Image Row %d\n", name,
                      int(wholeRows));
            return nullptr;
        }
        const uint64_t partialBytes = bytesInFileAfter(f, uint64_t(wholeRows) * (rowBytes + padding));
        const uint64_t partialPixels =
            std::min<uint64_t>(uint64_t(width), partialBytes * uint64_t(8 / bitCount));
        allocBytes = (uint64_t(wholeRows) * width + partialPixels) * 3 + 1;
    }
    PixelBlock image = allocPixels(allocBytes, false);
    if (!image) {
        conPrintf("Texture::LoadBMP(%s): I Couldnt Allocate Memory To Load The Image\n", name);
        return nullptr;
    }
    for (int row = 0; row < height; ++row) {
        unsigned char* out = image.get() + size_t(row) * width * 3;
        if (bitCount == 24) {
            if (fread(out, 1, rowBytes, f) != rowBytes) {
                conPrintf("Texture::LoadBMP(%s): There Was An Error Reading Image Row %d\n", name,
                          row);
                return nullptr;
            }
        } else {
            // Pixels are packed high bits first: a 4-bit byte 0x3A gives index 3, then index 10. A
            // new byte is read every 8 / bitCount pixels.
            int byte = 0, shift = 0;
            for (int j = 0; j < width; ++j) {
                if (j % (8 / bitCount) == 0) {
                    byte = fgetc(f);
                    if (byte == EOF) {
                        conPrintf("Texture::LoadBMP(%s): There Was An Error Reading Image Byte "
                                  "<%d,%d>\n",
                                  name, j, row);
                        return nullptr;
                    }
                    shift = 8 - bitCount;
                }
                const int index = (byte >> shift) & mask;
                shift -= bitCount;
                if (index >= paletteEntries) {
                    conPrintf("Texture::LoadBMP(%s): Pixel <%d,%d> Uses Palette Entry %d But The "
                              "Palette Has %d Entries.  This Bitmap Is Probably Corrupt\n",
                              name, j, row, index, paletteEntries);
                    return nullptr;
                }
                // Entries are blue, green, red, and the three bytes keep that order for
                // convertPixels to swap.
                memcpy(out + size_t(j) * 3, palette + index * 4, 3);
            }
        }
        if (padding != 0 && fseek(f, padding, SEEK_CUR) != 0) {
            conPrintf("Texture::LoadBMP(%s): I was Unable to Seek Through the Offset of Row %d\n",
                      name, row);
            return nullptr;
        }
    }
    // The file is closed before the conversion allocates its copy.
    file.reset();
    // BMP pixels are BGR and rows run bottom first unless the height was negative; hence the swap,
    // and the flip in that case.
    int flags = PIXELS_SWAP_RB | (topRowFirst ? 0 : PIXELS_FLIP_ROWS);
    if (border) flags |= PIXELS_ADD_BORDER;
    return convertPixels(std::move(image), flags);
}

PixelBlock Texture::LoadTGA(const char* name, bool border) {
    File file(openRegularFile(name));
    if (!file) {
        conPrintf("Texture::LoadTGA(%s): unable to open file\n", name);
        return nullptr;
    }
    FILE* f = file.get();
    if (fseek(f, 0, SEEK_CUR) != 0) {
        conPrintf("Texture::LoadTGA(%s): error resetting the file ptr\n", name);
        return nullptr;
    }
    unsigned char header[18];
    if (fread(header, 1, sizeof header, f) != sizeof header) {
        conPrintf("Texture::LoadTGA(%s): couldnt read header\n", name);
        return nullptr;
    }
    // The header gives ID length, colour map type, image type, map length at byte 5, entry size at
    // 7, width at 12, height at 14, depth at 16 and descriptor at 17.
    const int idLength = header[0];
    const int colourMapType = header[1];
    const int imageType = header[2];
    const int colourMapLength = int(le16(header + 5));
    const int entryBits = header[7];
    const int tgaWidth = int(le16(header + 12));
    const int tgaHeight = int(le16(header + 14));
    const int depth = header[16];
    const int descriptor = header[17];
    if (fseek(f, idLength, SEEK_CUR) != 0) {
        conPrintf("Texture::LoadTGA(%s): error trying to seek past image ID info\n", name);
        return nullptr;
    }

    // The colour map follows the image ID; entries are counted from the first one stored.
    std::unique_ptr<unsigned char[]> colourMap;
    // The entry size is rounded up to whole bytes, so a 15-bit entry takes 2.
    const int entryBytes = entryBits / 8 + (entryBits % 8 != 0 ? 1 : 0);
    if (colourMapType != 0) {
        const size_t mapBytes = size_t(colourMapLength) * entryBytes;
        colourMap.reset(new (std::nothrow) unsigned char[mapBytes]);
        if (!colourMap) {
            conPrintf("Texture::LoadTGA(%s): couldnt allocate memory for the TGA's palette\n",
                      name);
            return nullptr;
        }
        if (fread(colourMap.get(), 1, mapBytes, f) != mapBytes) {
            conPrintf("Texture::LoadTGA(%s): couldnt read the TGA's palette\n", name);
            return nullptr;
        }
    }
    // Bit 3 of the image type marks run-length data, which is refused.
    if (imageType & 8) {
        conPrintf(
            "Texture::LoadTGA(%s): this TGA file just happens to be RLE, which I dont support "
            "yet\n",
            name);
        return nullptr;
    }
    width = tgaWidth;
    height = tgaHeight;
    // 32-bit pixels keep alpha; 8- and 24-bit pixels end as 3 bytes.
    components = depth == 32 ? 4 : 3;
    // Descriptor bit 5 set means the first stored row is the top one; otherwise the rows are
    // flipped. Stored pixels are BGR or BGRA, hence the swap.
    int flags = PIXELS_SWAP_RB | ((descriptor & 0x20) ? 0 : PIXELS_FLIP_ROWS);
    if (border) flags |= PIXELS_ADD_BORDER;
    if (depth != 8 && depth != 24 && depth != 32) {
        conPrintf("Texture::LoadTGA(%s): This TGA is not of either 8,24, or 32 bits per pixel\n",
                  name);
        return nullptr;
    }
    // Width and height are unsigned 16-bit values, so only zero needs refusing; imageBytes then
    // bounds the product.
    if (width == 0 || height == 0) {
        conPrintf("Texture::LoadTGA(%s): this TGA has no pixels, its size is %d x %d\n", name,
                  width, height);
        return nullptr;
    }
    if (imageBytes(width, height, components) == 0) {
        conPrintf("Texture::LoadTGA(%s): couldnt allocate the image data\n", name);
        return nullptr;
    }

    // 8-bit pixels are grey levels (type 3) or colour-map indices (type 1).
    const bool grey = imageType == 3;
    if (depth == 8 && !grey) {
        if (imageType != 1) {
            conPrintf("Texture::LoadTGA(%s): this 8 bit TGA is neither greyscale nor colormapped\n",
                      name);
            return nullptr;
        }
        if (colourMapType != 1) {
            conPrintf("Texture::LoadTGA(%s): colormap hasnt been found\n", name);
            return nullptr;
        }
        if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32) {
            conPrintf("Texture::LoadTGA(%s): colormap entries of %d bits are not supported\n", name,
                      entryBits);
            return nullptr;
        }
    }

    // TGA rows have no padding, so the stride passed below equals rowBytes.
    const size_t rowBytes = size_t(width) * depth / 8;
    // A file shorter than its header says fails with the message its reading would give, and
    // memory is taken only for what the file can fill.
    const int64_t wholeRows = rowsInFile(f, rowBytes, rowBytes, height);
    uint64_t allocBytes = uint64_t(width) * height * components;
    // As in LoadBMP, depths read a whole row at a time fail at once. 8-bit data gets memory for
    // the whole rows plus one pixel per leftover byte.
    if (wholeRows < height) {
        if (depth != 8) {
            conPrintf("Texture::LoadTGA(%s): couldnt read texture row\n", name);
            return nullptr;
        }
        const uint64_t partial = bytesInFileAfter(f, uint64_t(wholeRows) * rowBytes);
        allocBytes = (uint64_t(wholeRows) * width + std::min<uint64_t>(width, partial)) * 3 + 1;
    }
    PixelBlock image = allocPixels(allocBytes, false);
    if (!image) {
        conPrintf("Texture::LoadTGA(%s): couldnt allocate the image data\n", name);
        return nullptr;
    }
    for (int row = 0; row < height; ++row) {
        unsigned char* out = image.get() + size_t(row) * width * components;
        if (depth != 8) {
            if (fread(out, 1, rowBytes, f) != rowBytes) {
                conPrintf("Texture::LoadTGA(%s): couldnt read texture row\n", name);
                return nullptr;
            }
            continue;
        }
        // Each 8-bit value becomes three bytes: either the grey level repeated, or the map entry
        // as BGR.
        for (int x = 0; x < width; ++x, out += 3) {
            const int v = fgetc(f);
            if (v == EOF) {
                conPrintf("Texture::LoadTGA(%s): error in reading this TGA\n", name);
                return nullptr;
            }
            if (grey) {
                out[0] = out[1] = out[2] = (unsigned char)v;
            } else if (v < colourMapLength) {
                // Indices count from the first stored entry, so v picks entry v of the map read
                // above.
                colourMapEntry(colourMap.get() + size_t(v) * entryBytes, entryBits, out);
            } else {
                conPrintf("Texture::LoadTGA(%s): colormap index %d is past the end of the "
                          "colormap\n",
                          name, v);
                return nullptr;
            }
        }
    }
    colourMap.reset();
    file.reset();
    return convertPixels(std::move(image), flags);
}

// PNG and JPEG: the whole file is read and handed to the library's decoder.
PixelBlock Texture::loadCompressed(const char* name, bool border, const char* loader,
                                   bool png) {
    File file(openRegularFile(name));
    if (!file) {
        conPrintf("Texture::%s(%s): unable to open file\n", loader, name);
        return nullptr;
    }
    std::string bytes;
    char buffer[65536];
    // Read in 64 KiB pieces. The loop stops once more than the 1 GiB limit is held, so an
    // oversized file is held at most one piece past the limit before it is refused.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        bytes.append(buffer, n);
        if (bytes.size() > kMaxImageBytes) break;
    }
    // ferror separates a read error from the normal end of file, which also ends the loop.
    if (ferror(file.get()) || bytes.size() > kMaxImageBytes) {
        conPrintf("Texture::%s(%s): couldnt read the file\n", loader, name);
        return nullptr;
    }
    file.reset();
    DecodedImage image;
    std::string error;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!(png ? decodePng(data, bytes.size(), kMaxImageBytes, &image, &error)
              : decodeJpeg(data, bytes.size(), kMaxImageBytes, &image, &error))) {
        conPrintf("Texture::%s(%s): %s\n", loader, name, error.c_str());
        return nullptr;
    }
    width = image.width;
    height = image.height;
    components = image.components;
    // The decoded pixels are already RGB or RGBA with the top row first, so only the border is
    // added.
    return convertPixels(std::move(image.pixels), border ? PIXELS_ADD_BORDER : 0);
}

PixelBlock Texture::LoadPNG(const char* name, bool border) {
    return loadCompressed(name, border, "LoadPNG", true);
}

PixelBlock Texture::LoadJPG(const char* name, bool border) {
    return loadCompressed(name, border, "LoadJPG", false);
}

// ---------------------------------------------------------------------------
// Mipmaps

void mBuild2DMipmaps(unsigned target, int components, int width, int height, unsigned format,
                     unsigned type, const void* pixels) {
    // Only 2D targets are handled; for any other target nothing is uploaded. components must equal
    // the count that texFormatComponents gives for format.
    if (target != texgl::TEXTURE_2D || components < 1 || components > 4) return;
    if (components != texFormatComponents(format)) {
        conPrintf("mBuild2DMipmaps - got a bad component number %d with format %d\n", components,
                  int(format));
        return;
    }
    TextureUploader* u = gUploader;
    if (!u || width <= 0 || height <= 0) return;
    // Alignment 1 because both the caller's pixels and the filtered levels have packed rows.
    u->pixelStore(texgl::UNPACK_ALIGNMENT, 1);
    u->texImage2D(target, 0, components, width, height, 0, format, type, pixels);
    // Levels above 0 need whole-byte pixels; 1-bit data gets level 0 only.
    const int pixelBytes = components * texTypeBits(type) / 8;
    // For BITMAP, components x 1 / 8 is 0, so the chain stops after level 0 in either test.
    if (type == texgl::BITMAP || pixelBytes == 0) return;
    // Down to 1 x 1, each side halved but never below 1, so that the chain is complete for
    // pictures that are not square.
    const unsigned char* src = static_cast<const unsigned char*>(pixels);
    std::vector<unsigned char> level, next;
    // Each level halves both sides but keeps each at least 1, ending once both are 1. For example,
    // 5 x 3 gives 2 x 1, then 1 x 1: three levels in all.
    for (int lv = 1; width > 1 || height > 1; ++lv) {
        const int w = std::max(1, width / 2), h = std::max(1, height / 2);
        // With null pixels, every level is sent with null data and nothing is filtered. Otherwise
        // each level is filtered from the one before it, kept in level while next is reused.
        if (src) {
            next.resize(size_t(w) * h * pixelBytes);
            halveLevel(src, width, height, next.data(), w, h, pixelBytes, type);
            level.swap(next);
            src = level.data();
        }
        u->texImage2D(target, lv, components, w, h, 0, format, type, src);
        width = w;
        height = h;
    }
}
