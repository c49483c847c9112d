// The BMP and TGA readers: what they make of good files, and the one message each bad file gets.
#include "ImageFiles.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// One load expected to fail: the bytes are written under fileName in a fresh scratch folder, and
// the whole standard-error text is compared with message. When write is false the path is left
// absent, so the open itself fails; with fifo set, a FIFO is then made at that path.
struct Failure {
    const char* label;
    const char* fileName;
    Bytes bytes;
    const char* message; // %s stands for the file's path
    bool write = true;
    bool fifo = false; // made as a FIFO with no writer, whose open would wait for one
};

// Traced: the stored bottom row 3,2,1 / 6,5,4 / 9,8,7 reads as RGB 1,2,3 / 4,5,6 / 7,8,9. The
// stored top row 0,0,255 / 0,255,0 / 255,0,0 reads as red, green, blue, which is rgb3x2 in
// goodFiles.
Bytes bmp24x2Rows() {
    // 3 x 2, bottom row first, blue-green-red, rows of 9 bytes padded to 12.
    return {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
}

// A 3 x 2 BMP of 8-bit indices. Each row holds 3 index bytes padded to 4, so rows is 8 bytes when
// whole. With entries 0, coloursUsed is 0 and the palette is empty.
Bmp paletted8(Bytes rows, uint32_t entries = 4) {
    Bmp b;
    b.width = 3;
    b.height = 2;
    b.bits = 8;
    b.coloursUsed = entries;
    // Entry i is stored blue 10 + 30i, green 20 + 30i, red 30 + 30i. Entry 3, for instance, reads
    // back as RGB 120,110,100.
    for (uint32_t i = 0; i < entries; ++i)
        b.palette.insert(b.palette.end(),
                         {uint8_t(10 + 30 * i), uint8_t(20 + 30 * i), uint8_t(30 + 30 * i), 0});
    b.data = std::move(rows);
    return b;
}

// Takes the image by value, so the shared base (good24, mapped, rgb) stays untouched for the cases
// after it. T must be given explicitly, since a lambda does not deduce as a function pointer.
template <class T> Bytes with(T image, void (*change)(T&)) {
    change(image);
    return image.bytes();
}

// Builds a few good base images once; most cases then change a single field, or cut the bytes
// short at a chosen point.
std::vector<Failure> failures() {
    Bmp good24;
    good24.width = 3;
    good24.height = 2;
    good24.data = bmp24x2Rows();
    // 14 + 40 header bytes plus 24 row bytes, 78 in all. Cutting at 53 leaves the header one byte
    // short. Cutting at 54 + 12 + 8 keeps row 0 whole and only 8 of row 1's 12 bytes, hence "Row
    // 1".
    const Bytes bmp = good24.bytes();

    // 2 x 1 greyscale with one byte a pixel. Cutting at 18 + 1 keeps only the first pixel byte.
    Tga grey;
    grey.imageType = 3;
    grey.depth = 8;
    grey.width = 2;
    grey.data = {1, 2};

    // 2 x 1 colour-mapped image with two 24-bit entries (6 map bytes) and indices 1, 0. Cutting at
    // 18 + 5 leaves the map one byte short.
    Tga mapped;
    mapped.colourMapType = 1;
    mapped.imageType = 1;
    mapped.colourMapLength = 2;
    mapped.entryBits = 24;
    mapped.colourMap = {1, 2, 3, 4, 5, 6};
    mapped.depth = 8;
    mapped.width = 2;
    mapped.data = {1, 0};

    // 2 x 2 at 24 bits: 12 pixel bytes, 6 a row. Cutting at 18 + 6 + 5 keeps row 0 and 5 of row
    // 1's 6 bytes.
    Tga rgb;
    rgb.width = 2;
    rgb.height = 2;
    rgb.data = Bytes(12, 7);

    // Messages are matched to the byte, spelling included, so each string must stay exactly as the
    // loader prints it.
    return {
        {"BmpMissing", "missing.bmp", {}, "Texture::LoadBMP(%s): I Couldn't Open file\n", false},
        {"BmpFifo", "pipe.bmp", {}, "Texture::LoadBMP(%s): I Couldn't Open file\n", false, true},
        {"BmpOneByte",
         "a.bmp",
         {'B'},
         "Texture::LoadBMP(%s): I Couldn't Read The Bitmap Signature.  This Bitmap Is Probably "
         "Corrupt\n"},
        {"BmpWrongId", "a.bmp", Bytes{'M', 'B', 0, 0},
         "Texture::LoadBMP(%s): The Bitmap ID Was Incorrect.  This Bitmap Is Probably Corrupt\n"},
        {"BmpShortHeader", "a.bmp", truncated(bmp, 53),
         "Texture::LoadBMP(%s): I Couldnt Read The Bitmap Header.  This Bitmap Is Probably "
         "Corrupt\n"},
        {"Bmp32Bits", "a.bmp", with<Bmp>(good24, [](Bmp& b) { b.bits = 32; }),
         "Texture::LoadBMP(%s): The Bits Per Pixel Is 32, An Unsupported Value.\n"},
        {"BmpRle", "a.bmp", with<Bmp>(good24, [](Bmp& b) { b.compression = 1; }),
         "Texture::LoadBMP(%s): We Do Not Yet Support RLE Compressed BMP files.  This Image is RLE "
         "Compressed\n"},
        {"BmpNegativeWidth", "a.bmp", with<Bmp>(good24, [](Bmp& b) { b.width = -3; }),
         "Texture::LoadBMP(%s): The Bitmap Size Is -3 x 2, An Unsupported Value.\n"},
        {"BmpZeroHeight", "a.bmp", with<Bmp>(good24, [](Bmp& b) { b.height = 0; }),
         "Texture::LoadBMP(%s): The Bitmap Size Is 3 x 0, An Unsupported Value.\n"},
        {"BmpMostNegativeHeight", "a.bmp", with<Bmp>(good24, [](Bmp& b) { b.height = INT_MIN; }),
         "Texture::LoadBMP(%s): The Bitmap Size Is 3 x -2147483648, An Unsupported Value.\n"},
        // 65536 x 65536 x 3 is 0 in 32 bits.
        {"BmpSizeWrapsAround", "a.bmp",
         with<Bmp>(good24, [](Bmp& b) { b.width = b.height = 65536; }),
         "Texture::LoadBMP(%s): I Couldnt Allocate Memory To Load The Image\n"},
        {"BmpHugeSize", "a.bmp", with<Bmp>(good24, [](Bmp& b) { b.width = b.height = INT_MAX; }),
         "Texture::LoadBMP(%s): I Couldnt Allocate Memory To Load The Image\n"},
        {"BmpPixelsInsideHeader", "a.bmp", with<Bmp>(good24, [](Bmp& b) { b.dataOffset = 20; }),
         "Texture::LoadBMP(%s): There Was An Error Seeking To The Image Data\n"},
        {"BmpPaletteShort", "a.bmp", truncated(paletted8({}).bytes(), 54 + 10),
         "Texture::LoadBMP(%s): There Was An Error Reading The Palette\n"},
        // Four colours times 0x40000001 is 4 in 32 bits.
        {"BmpColourCountWrapsAround", "a.bmp",
         with<Bmp>(paletted8({0, 1, 2, 0, 0, 1, 2, 0}), [](Bmp& b) { b.coloursUsed = 0x40000001; }),
         "Texture::LoadBMP(%s): There Was An Error Reading The Palette\n"},
        {"BmpMoreColoursThanRoom", "a.bmp",
         with<Bmp>(paletted8({0, 1, 2, 0, 0, 1, 2, 0}), [](Bmp& b) { b.coloursUsed = 300; }),
         "Texture::LoadBMP(%s): There Was An Error Reading The Palette\n"},
        {"BmpIndexPastPalette", "a.bmp", paletted8({0, 1, 2, 0, 0, 1, 9, 0}).bytes(),
         "Texture::LoadBMP(%s): Pixel <2,1> Uses Palette Entry 9 But The Palette Has 4 Entries.  "
         "This Bitmap Is Probably Corrupt\n"},
        {"BmpPaletteMissing", "a.bmp",
         with<Bmp>(paletted8({0, 1, 2, 0, 0, 1, 2, 0}, 0), [](Bmp& b) { b.dataOffset = 54; }),
         "Texture::LoadBMP(%s): Pixel <0,0> Uses Palette Entry 0 But The Palette Has 0 Entries.  "
         "This Bitmap Is Probably Corrupt\n"},
        {"BmpPalettedByteMissing", "a.bmp",
         truncated(paletted8({0, 1, 2, 0, 0, 1, 2, 0}).bytes(), 54 + 16 + 4 + 2),
         "Texture::LoadBMP(%s): There Was An Error Reading Image Byte <2,1>\n"},
        {"Bmp24RowShort", "a.bmp", truncated(bmp, 54 + 12 + 8),
         "Texture::LoadBMP(%s): There Was An Error Reading Image Row 1\n"},

        {"TgaMissing", "missing.tga", {}, "Texture::LoadTGA(%s): unable to open file\n", false},
        {"TgaFifo", "pipe.tga", {}, "Texture::LoadTGA(%s): unable to open file\n", false, true},
        {"TgaShortHeader", "a.tga", truncated(rgb.bytes(), 17),
         "Texture::LoadTGA(%s): couldnt read header\n"},
        {"TgaColourMapShort", "a.tga", truncated(mapped.bytes(), 18 + 5),
         "Texture::LoadTGA(%s): couldnt read the TGA's palette\n"},
        {"TgaRle", "a.tga", with<Tga>(rgb, [](Tga& t) { t.imageType = 10; }),
         "Texture::LoadTGA(%s): this TGA file just happens to be RLE, which I dont support yet\n"},
        {"Tga16Bits", "a.tga", with<Tga>(rgb, [](Tga& t) { t.depth = 16; }),
         "Texture::LoadTGA(%s): This TGA is not of either 8,24, or 32 bits per pixel\n"},
        {"TgaNoPixels", "a.tga", with<Tga>(rgb, [](Tga& t) { t.width = 0; }),
         "Texture::LoadTGA(%s): this TGA has no pixels, its size is 0 x 2\n"},
        {"TgaHugeSize", "a.tga",
         with<Tga>(rgb,
                   [](Tga& t) {
                       // 65535 x 65535 x 4 bytes is about 17.2 GB promised.
                       t.width = t.height = 65535;
                       t.depth = 32;
                   }),
         "Texture::LoadTGA(%s): couldnt allocate the image data\n"},
        {"TgaMappedWithoutMap", "a.tga",
         with<Tga>(mapped,
                   [](Tga& t) {
                       // All three are cleared so the header says there is no map at all, while
                       // the image type still says colour-mapped.
                       t.colourMapType = 0;
                       t.colourMapLength = 0;
                       t.colourMap.clear();
                   }),
         "Texture::LoadTGA(%s): colormap hasnt been found\n"},
        {"Tga8BitTrueColour", "a.tga", with<Tga>(grey, [](Tga& t) { t.imageType = 2; }),
         "Texture::LoadTGA(%s): this 8 bit TGA is neither greyscale nor colormapped\n"},
        {"TgaMapEntriesOf8Bits", "a.tga",
         with<Tga>(mapped,
                   [](Tga& t) {
                       // Two entries of 8 bits are 2 map bytes.
                       t.entryBits = 8;
                       t.colourMap = {1, 2};
                   }),
         "Texture::LoadTGA(%s): colormap entries of 8 bits are not supported\n"},
        {"TgaIndexPastMap", "a.tga",
         with<Tga>(mapped,
                   [](Tga& t) {
                       // With colourMapLength 2 only indices 0 and 1 are valid; the second pixel
                       // asks for 2.
                       t.data = {1, 2};
                   }),
         "Texture::LoadTGA(%s): colormap index 2 is past the end of the colormap\n"},
        {"TgaGreyByteMissing", "a.tga", truncated(grey.bytes(), 18 + 1),
         "Texture::LoadTGA(%s): error in reading this TGA\n"},
        {"TgaRowShort", "a.tga", truncated(rgb.bytes(), 18 + 6 + 5),
         "Texture::LoadTGA(%s): couldnt read texture row\n"},

        {"UnknownExtension", "font.gif", Bytes{1},
         "Attempted to load an unknown texture extension gif\n"},
        {"NoExtension", "font", Bytes{1}, "Attempted to load an unknown texture extension \n"},
    };
}

// Runs every case from failures(), each named after its label.
class LoaderFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(LoaderFailure, PrintsItsMessageAndLoadsNothing) {
    const Failure& c = GetParam();
    ScratchDir dir;
    // Either writes the bytes or only names a path in the scratch folder.
    std::string file = c.write ? dir.write(c.fileName, c.bytes) : dir.file(c.fileName);
    // A FIFO with no writer: the load is expected to end with the open message rather than stay
    // blocked.
    if (c.fifo) {
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    }
    Texture texture;
    PixelBlock pixels;
    // messagesOf captures standard error, where conPrintf writes when there is no console.
    std::string shown = messagesOf([&] { pixels = texture.loadImage(file.c_str(), false); });
    // withFile puts the scratch path where the message has %s.
    EXPECT_EQ(shown, withFile(c.message, file));
    EXPECT_EQ(pixels, nullptr);
}

// GoogleTest needs these names unique and made of letters, digits and underscores, so labels must
// stay so.
INSTANTIATE_TEST_SUITE_P(Files, LoaderFailure, ::testing::ValuesIn(failures()),
                         [](const auto& info) { return std::string(info.param.label); });

// Headers promising up to a gigabyte of pixels in files of a few bytes: each fails with the
// message its reading gives, without taking memory for pixels the file does not hold. The load
// runs in a child whose address space has only 256 MB to spare, so an allocation for the
// promised size shows as the allocation message.
std::vector<Failure> hugePromises() {
    // 1,048,813 pixels at 3 bytes is 3,146,439, padded to 3,146,440 a row. 256 rows make about 805
    // MB, while no row bytes follow the headers.
    Bmp wide24;
    wide24.width = 1048813;
    wide24.height = 256;
    // 30000 x 10000 indices, about 300 MB, or 900 MB once expanded to RGB. Rows are 30000 bytes
    // with no padding, so 30002 bytes hold row 0 and two bytes of row 1; the byte at <2,1> is the
    // first one missing.
    Bmp tall8 = paletted8(Bytes(30000 + 2, 1));
    tall8.width = 30000;
    tall8.height = 10000;
    // 16000 x 16000 x 4 is 1,024,000,000 bytes, the gigabyte, but a row alone needs 64000 bytes
    // and only 5 are there.
    Tga deep;
    deep.width = deep.height = 16000;
    deep.depth = 32;
    deep.data = Bytes(5, 1);
    // 300 million greyscale pixels, 900 MB as RGB, from a file with two pixel bytes.
    Tga grey;
    grey.imageType = 3;
    grey.depth = 8;
    grey.width = 30000;
    grey.height = 10000;
    grey.data = {1, 2};
    // Found by fuzzing: 1,048,813 x 256 pixels at 24 bits, a palette of two colours, no more bytes.
    const Bytes fuzzed = {'B', 'M', 0x36, 0, 0x03, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                          0x23, 0, 0, 0, 0, 0x11, 0xed, 0, 0x10, 0, 0, 1, 0, 0, 1, 0, 0x18,
                          0, 0, 0, 0, 0, 0, 0, 3, 0, 0x13, 0x0b, 0, 0, 0x7f, 0x3d, 0, 0,
                          2, 0, 0, 0, 0, 0, 0, 0};
    // Each message is the one the reading stops at. An allocation message here would mean memory
    // was taken for the promised size.
    return {
        {"BmpFuzzed", "a.bmp", fuzzed,
         "Texture::LoadBMP(%s): There Was An Error Reading The Palette\n"},
        {"Bmp24NoRows", "a.bmp", wide24.bytes(),
         "Texture::LoadBMP(%s): There Was An Error Reading Image Row 0\n"},
        {"Bmp8OneRowAndABit", "a.bmp", tall8.bytes(),
         "Texture::LoadBMP(%s): There Was An Error Reading Image Byte <2,1>\n"},
        {"Tga32FiveBytes", "a.tga", deep.bytes(),
         "Texture::LoadTGA(%s): couldnt read texture row\n"},
        {"TgaGreyTwoBytes", "a.tga", grey.bytes(),
         "Texture::LoadTGA(%s): error in reading this TGA\n"},
    };
}

// Runs each huge promise in its own forked child.
class HugePromise : public ::testing::TestWithParam<Failure> {};

TEST_P(HugePromise, FailsAsTheShortFileItIsWithoutTakingTheMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // GCC marks sanitizers with these macros and Clang with __has_feature, so both forms are
    // checked.
    GTEST_SKIP() << "a sanitizer reserves address space beyond any sensible limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    GTEST_SKIP() << "a sanitizer reserves address space beyond any sensible limit";
#endif
#endif
    const Failure& c = GetParam();
    ScratchDir dir;
    const std::string file = dir.write(c.fileName, c.bytes);
    // The child's messages come back through this pipe. GoogleTest results recorded in the forked
    // child would stay in its own copy of the process.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        // The first field of /proc/self/statm is the whole virtual size in pages. If it cannot be
        // read, pages stays 0 and the limit is 256 MB in total.
        long pages = 0;
        if (FILE* statm = fopen("/proc/self/statm", "r")) {
            if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
            fclose(statm);
        }
        // For example, 100,000 pages of 4096 bytes give about 410 MB, plus 268,435,456 bytes to
        // spare. Both the soft and the hard limit get this value.
        const rlim_t limit = rlim_t(pages) * sysconf(_SC_PAGESIZE) + (rlim_t(256) << 20);
        const struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        Texture texture;
        PixelBlock pixels;
        std::string shown = messagesOf([&] { pixels = texture.loadImage(file.c_str(), false); });
        // The marker makes the text comparison in the parent fail if a block came back.
        if (pixels) shown += "(pixels returned)";
        // _exit skips atexit handlers and stdio flushing inherited from the parent. Exit code 2
        // marks a failed write, which the status check reports.
        if (write(out[1], shown.data(), shown.size()) < 0) _exit(2);
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or read would never see end of file.
    close(out[1]);
    std::string shown;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        shown.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    // A child killed by a failed allocation, or ended by a signal, fails here with its raw status
    // printed.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(shown, withFile(c.message, file));
}

INSTANTIATE_TEST_SUITE_P(Files, HugePromise, ::testing::ValuesIn(hugePromises()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------

struct Good {
    // One load expected to succeed: the size, the component count and the first pixels.size()
    // bytes of the block are compared.
    const char* label;
    const char* fileName;
    Bytes bytes;
    int width, height, components;
    Bytes pixels; // top row first, red-green-blue(-alpha)
};

std::vector<Good> goodFiles() {
    // Top row red, green, blue; bottom row 1,2,3 / 4,5,6 / 7,8,9.
    const Bytes rgb3x2 = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};

    Bmp bottomUp;
    bottomUp.width = 3;
    bottomUp.height = 2;
    bottomUp.data = bmp24x2Rows();

    // A negative height stores rows top first in BMP, so the same picture needs its two rows
    // swapped in the data.
    Bmp topDown = bottomUp;
    topDown.height = -2;
    topDown.data = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0};

    // Palette entry i is red 30 + 30i, green 20 + 30i, blue 10 + 30i.
    Bmp p8 = paletted8({3, 2, 1, 0, 0, 1, 2, 0});

    // 3 x 1 at 4 bits. Entry i is stored blue i, green 2i, red 3i. Bytes 0xF1, 0x80 give indices
    // 15, 1, 8 (high nibble first), so RGB 45,30,15 / 3,2,1 / 24,16,8.
    Bmp p4;
    p4.width = 3;
    p4.bits = 4;
    p4.coloursUsed = 16;
    for (int i = 0; i < 16; ++i)
        p4.palette.insert(p4.palette.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
    p4.data = {0xF1, 0x80, 0, 0};

    // coloursUsed stays 0, and the two palette entries fill the 8 bytes between the headers and
    // the pixel data. Bits are read high first: 10101010 then 11 gives 1,0,1,0,1,0,1,0,1,1, with
    // entry 0 reading as RGB 1,2,3 and entry 1 as 4,5,6.
    Bmp p1;
    p1.width = 10;
    p1.bits = 1;
    p1.palette = {3, 2, 1, 0, 6, 5, 4, 0};
    p1.data = {0b10101010, 0b11000000, 0, 0};
    Bytes p1Pixels;
    for (int bit : {1, 0, 1, 0, 1, 0, 1, 0, 1, 1})
        p1Pixels.insert(p1Pixels.end(),
                        {uint8_t(1 + 3 * bit), uint8_t(2 + 3 * bit), uint8_t(3 + 3 * bit)});

    // Only the first 256 of 300 entries can be used; the rest is skipped.
    Bmp many;
    // uint8_t(i) wraps, so entry i is stored blue i mod 256, green 1, red 2. Indices 255 and 0
    // thus read as RGB 2,1,255 and 2,1,0.
    many.width = 2;
    many.bits = 8;
    many.coloursUsed = 300;
    for (int i = 0; i < 300; ++i)
        many.palette.insert(many.palette.end(), {uint8_t(i), 1, 2, 0});
    many.data = {255, 0, 0, 0};

    // A longer, later information header: the palette comes after it.
    Bmp v5;
    // Headers grow to 14 + 124 = 138 bytes. Index 1 picks the stored entry 4,5,6, read as RGB
    // 6,5,4.
    v5.infoSize = 124;
    v5.bits = 8;
    v5.coloursUsed = 2;
    v5.palette = {1, 2, 3, 0, 4, 5, 6, 0};
    v5.data = {1, 0, 0, 0};

    // 2 x 2 at 24 bits with a 19-byte image ID before the pixels. With descriptor 0 the first
    // stored row is the bottom one: 3,2,1 reads as RGB 1,2,3, and the top row is 10,20,30 /
    // 40,50,60.
    Tga tgaBottomUp;
    tgaBottomUp.width = 2;
    tgaBottomUp.height = 2;
    tgaBottomUp.id = "an image ID to skip";
    tgaBottomUp.data = {3, 2, 1, 6, 5, 4, 30, 20, 10, 60, 50, 40};

    // Bit 0x20 of the descriptor marks the first stored row as the top one, so the rows come back
    // in stored order.
    Tga tgaTopDown = tgaBottomUp;
    tgaTopDown.descriptor = 0x20;

    // 1 x 2 in blue-green-red-alpha. Alpha 99 and 88 stay with their pixels while the rows are
    // swapped to put the top first.
    Tga tga32;
    tga32.height = 2;
    tga32.depth = 32;
    tga32.data = {3, 2, 1, 99, 6, 5, 4, 88};

    // Each grey byte becomes all three channels.
    Tga tgaGrey;
    tgaGrey.imageType = 3;
    tgaGrey.depth = 8;
    tgaGrey.width = 2;
    tgaGrey.data = {7, 200};

    // Entry 0 is stored 3,2,1 and entry 1 is 6,5,4, read as RGB 1,2,3 and 4,5,6. Indices 1,0,1
    // give the expected row.
    Tga tgaMapped;
    tgaMapped.colourMapType = 1;
    tgaMapped.imageType = 1;
    tgaMapped.colourMapLength = 2;
    tgaMapped.entryBits = 24;
    tgaMapped.colourMap = {3, 2, 1, 6, 5, 4};
    tgaMapped.depth = 8;
    tgaMapped.width = 3;
    tgaMapped.data = {1, 0, 1};

    // 16-bit entries: five bits per channel, red highest; 31 becomes 255, 16 becomes 132.
    Tga tgaMapped16 = tgaMapped;
    // Entry 0 is 0x001F, blue 31 only, so RGB 0,0,255. Entry 1 is 0x4000, red 16 only, so 132,0,0.
    tgaMapped16.entryBits = 16;
    tgaMapped16.colourMap = {0x1F, 0x00, 0x00, 0x40};

    // A colour map beside a true-colour image is read past and not used.
    Tga tgaMapIgnored = tgaBottomUp;
    // Three 16-bit entries take the 6 map bytes between the header and the pixels.
    tgaMapIgnored.colourMapType = 1;
    tgaMapIgnored.colourMapLength = 3;
    tgaMapIgnored.entryBits = 16;
    tgaMapIgnored.colourMap = Bytes(6, 0xEE);

    // The stored TGA rows in the order shown for bottom-left and top-left origins.
    const Bytes tgaRows = {10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6};
    const Bytes tgaRowsKept = {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60};
    // Example: Bmp8Paletted's stored top row 0,1,2 gives entries 0..2, (30,20,10) (60,50,40)
    // (90,80,70). Its bottom row 3,2,1 gives (120,110,100) first.
    return {
        {"Bmp24BottomUp", "a.bmp", bottomUp.bytes(), 3, 2, 3, rgb3x2},
        {"Bmp24TopDown", "a.bmp", topDown.bytes(), 3, 2, 3, rgb3x2},
        {"ExtensionIgnoresCase", "font.BMP", bottomUp.bytes(), 3, 2, 3, rgb3x2},
        {"Bmp8Paletted",
         "a.bmp",
         p8.bytes(),
         3,
         2,
         3,
         {30, 20, 10, 60, 50, 40, 90, 80, 70, 120, 110, 100, 90, 80, 70, 60, 50, 40}},
        {"Bmp4Paletted", "a.bmp", p4.bytes(), 3, 1, 3, {45, 30, 15, 3, 2, 1, 24, 16, 8}},
        {"Bmp1BitPaletteFromOffset", "a.bmp", p1.bytes(), 10, 1, 3, p1Pixels},
        {"Bmp300Colours", "a.bmp", many.bytes(), 2, 1, 3, {2, 1, 255, 2, 1, 0}},
        {"BmpLongInfoHeader", "a.bmp", v5.bytes(), 1, 1, 3, {6, 5, 4}},
        {"TgaBottomUp", "a.tga", tgaBottomUp.bytes(), 2, 2, 3, tgaRows},
        {"TgaTopLeftOrigin", "a.TGA", tgaTopDown.bytes(), 2, 2, 3, tgaRowsKept},
        {"Tga32", "a.tga", tga32.bytes(), 1, 2, 4, {4, 5, 6, 88, 1, 2, 3, 99}},
        {"Tga8Grey", "a.tga", tgaGrey.bytes(), 2, 1, 3, {7, 7, 7, 200, 200, 200}},
        {"Tga8Mapped", "a.tga", tgaMapped.bytes(), 3, 1, 3, {4, 5, 6, 1, 2, 3, 4, 5, 6}},
        {"Tga8Mapped16BitEntries",
         "a.tga",
         tgaMapped16.bytes(),
         3,
         1,
         3,
         {132, 0, 0, 0, 0, 255, 132, 0, 0}},
        {"TgaColourMapIgnored", "a.tga", tgaMapIgnored.bytes(), 2, 2, 3, tgaRows},
    };
}

// Runs every case from goodFiles(), each named after its label.
class LoaderSuccess : public ::testing::TestWithParam<Good> {};

TEST_P(LoaderSuccess, ReadsTopRowFirstInRgbOrder) {
    const Good& c = GetParam();
    ScratchDir dir;
    std::string file = dir.write(c.fileName, c.bytes);
    Texture texture;
    PixelBlock pixels;
    // A good file must load without printing anything.
    EXPECT_EQ(messagesOf([&] { pixels = texture.loadImage(file.c_str(), false); }), "");
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(texture.getWidth(), c.width);
    EXPECT_EQ(texture.getHeight(), c.height);
    EXPECT_EQ(texture.getComponents(), c.components);
    // Only the first c.pixels.size() bytes are compared, as far as the case states.
    EXPECT_EQ(Bytes(pixels.get(), pixels.get() + c.pixels.size()), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderSuccess, ::testing::ValuesIn(goodFiles()),
                         [](const auto& info) { return std::string(info.param.label); });

// A 2 x 1 picture. With the border the block is 4 x 3 pixels of 3 bytes, 36 bytes. The picture
// starts at row 1, column 1, byte (4 + 1) * 3 = 15.
TEST(Loader, BorderSurroundsThePictureWithZeros) {
    Bmp b;
    b.width = 2;
    b.data = {3, 2, 1, 6, 5, 4, 0, 0};
    ScratchDir dir;
    std::string file = dir.write("b.bmp", b.bytes());
    Texture texture;
    PixelBlock pixels = texture.loadImage(file.c_str(), true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(texture.getWidth(), 2); // the border is counted only once uploaded
    Bytes expected(4 * 3 * 3, 0);
    const Bytes inner = {1, 2, 3, 4, 5, 6};
    std::copy(inner.begin(), inner.end(), expected.begin() + (4 + 1) * 3);
    EXPECT_EQ(Bytes(pixels.get(), pixels.get() + expected.size()), expected);
}

// ---------------------------------------------------------------------------

struct Conversion {
    const char* label;
    int flags;
    Bytes expected;
};

class ConvertPixels : public ::testing::TestWithParam<Conversion> {};

TEST_P(ConvertPixels, RearrangesTwoByTwo) {
    Texture texture;
    ASSERT_TRUE(texture.createEmpty(2, 2, texgl::RGB, texgl::UNSIGNED_BYTE)); // sets the size
    // Row 0 is bytes 1..6 and row 1 is bytes 7..12, two RGB pixels each.
    const Bytes source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    PixelBlock data(new unsigned char[source.size()]);
    std::copy(source.begin(), source.end(), data.get());
    PixelBlock out = texture.convertPixels(std::move(data), GetParam().flags);
    ASSERT_NE(out, nullptr);
    const Bytes& expected = GetParam().expected;
    EXPECT_EQ(Bytes(out.get(), out.get() + expected.size()), expected);
}

// A 2 x 2 picture inside a 4 x 4 border of zeros. Row 1 starts at byte (4 + 1) * 3 = 15 and row 2
// at (8 + 1) * 3 = 27.
Bytes bordered(const Bytes& rows2x2) {
    Bytes out(4 * 4 * 3, 0);
    std::copy(rows2x2.begin(), rows2x2.begin() + 6, out.begin() + (4 + 1) * 3);
    std::copy(rows2x2.begin() + 6, rows2x2.end(), out.begin() + (8 + 1) * 3);
    return out;
}

// "All": the swap gives 3,2,1,6,5,4 / 9,8,7,12,11,10, and the flip exchanges those rows before the
// border goes round.
INSTANTIATE_TEST_SUITE_P(
    Flags, ConvertPixels,
    ::testing::Values(
        Conversion{"None", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        Conversion{"FlipRows", PIXELS_FLIP_ROWS, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
        Conversion{"SwapRedBlue", PIXELS_SWAP_RB, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        Conversion{"Border", PIXELS_ADD_BORDER, bordered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
        Conversion{"All", PIXELS_FLIP_ROWS | PIXELS_SWAP_RB | PIXELS_ADD_BORDER,
                   bordered({9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4})}),
    [](const auto& info) { return std::string(info.param.label); });

// With four components the swap exchanges only bytes 0 and 2, so alpha 4 stays. A null block in
// gives a null block out.
TEST(ConvertPixels, KeepsAlphaOfFourComponentPixels) {
    Texture texture;
    ASSERT_TRUE(texture.createEmpty(1, 1, texgl::RGBA, texgl::UNSIGNED_BYTE));
    PixelBlock data(new unsigned char[4]{1, 2, 3, 4});
    PixelBlock out = texture.convertPixels(std::move(data), PIXELS_SWAP_RB);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(out.get(), out.get() + 4), (Bytes{3, 2, 1, 4}));
    EXPECT_EQ(texture.convertPixels(nullptr, 0), nullptr);
}

} // namespace

namespace {

// The first write, with no buffer, only reports the size needed into size; the second fills the
// buffer, which is then cut to the size written. Row stride 0 means rows are tightly packed.
Bytes pngOf(int width, int height, bool alpha, const Bytes& pixels) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

// Pitch 0 means rows of width * 3 bytes. Quality 100 with 4:4:4 keeps colours close, but JPEG
// stays lossy, hence the tolerance of 40 below.
Bytes jpegOf(int width, int height, const Bytes& rgb) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 100, 0);
    Bytes bytes(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

} // namespace

// PNG (RGB or RGBA, as the file has it) and JPEG (RGB), top row first like the others;
// a file that is not what its extension says gets one message in the loaders' form.
TEST(Loader, PngAndJpeg) {
    ScratchDir dir;
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 250, 250};
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    // tolerance is the largest difference allowed per byte: 0 for lossless PNG.
    struct Case {
        const char* name;
        Bytes bytes;
        int width, height, components;
        Bytes pixels;
        int tolerance;
    } cases[] = {
        {"a.png", pngOf(2, 2, false, rgb), 2, 2, 3, rgb, 0},
        {"b.PNG", pngOf(1, 2, true, rgba), 1, 2, 4, rgba, 0},
        {"c.jpg", jpegOf(2, 2, rgb), 2, 2, 3, rgb, 40},
        {"d.jpeg", jpegOf(2, 2, rgb), 2, 2, 3, rgb, 40},
    };
    for (const Case& c : cases) {
        const std::string file = dir.write(c.name, c.bytes);
        Texture texture;
        PixelBlock pixels;
        EXPECT_EQ(messagesOf([&] { pixels = texture.loadImage(file.c_str(), false); }), "")
            << c.name;
        ASSERT_NE(pixels, nullptr) << c.name;
        EXPECT_EQ(texture.getWidth(), c.width);
        EXPECT_EQ(texture.getHeight(), c.height);
        EXPECT_EQ(texture.getComponents(), c.components);
        // Only the stated bytes are compared, each within its case's tolerance.
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_LE(std::abs(int(pixels[i]) - int(c.pixels[i])), c.tolerance)
                << c.name << " byte " << i;
    }
    // Four bytes that are neither PNG nor JPEG, under each extension.
    for (const char* name : {"bad.png", "bad.jpg"}) {
        const std::string file = dir.write(name, Bytes{'n', 'o', 'p', 'e'});
        Texture texture;
        PixelBlock pixels;
        const std::string shown =
            messagesOf([&] { pixels = texture.loadImage(file.c_str(), false); });
        // name[4] is the character after "bad.": 'p' for png and 'j' for jpg.
        const std::string loader = name[4] == 'p' ? "LoadPNG" : "LoadJPG";
        // rfind at position 0 is a prefix check; the rest of the text comes from the image library
        // and is not pinned.
        EXPECT_EQ(shown.rfind("Texture::" + loader + "(" + file + "): ", 0), 0u) << shown;
        // Exactly one newline means the library's complaint is reported as a single message.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
        EXPECT_EQ(pixels, nullptr);
    }
    // A missing PNG gets the open message in the same form as the TGA reader's.
    Texture texture;
    EXPECT_EQ(messagesOf([&] { texture.loadImage(dir.file("none.png").c_str(), false); }),
              "Texture::LoadPNG(" + dir.file("none.png") + "): unable to open file\n");
}
