// What textures hand to the graphics library, seen through a recording uploader, and what they
// do without one.
#include "ImageFiles.h"

#include <map>

namespace {

// One recorded upload call, with the pixel bytes copied so a test can compare them after the
// caller's buffer is gone.
struct Image {
    unsigned target;
    int level, components, width, height, border;
    unsigned format, type;
    Bytes pixels;
};

// Installed by the Upload fixture in place of the graphics library, so each call a Texture makes
// lands in one of the fields below.
class RecordingUploader : public TextureUploader {
public:
    bool cubeMaps = false;
    // genTexture hands out 7, then 8, and so on. The tests expect 7 as the first texture's name,
    // which keeps it apart from 0, the name an empty texture holds.
    unsigned nextName = 7;
    std::vector<Image> images;  // texImage2D
    std::vector<Image> mipmaps; // build2DMipmaps
    std::vector<unsigned> deleted;
    std::vector<std::pair<unsigned, unsigned>> binds;
    // Keyed by parameter name alone: the target is dropped, so a later call overwrites an earlier
    // one for any texture.
    std::map<unsigned, int> params; // last value of each parameter
    std::vector<unsigned> enabled, disabled;

    bool hasCubeMap() override { return cubeMaps; }
    void enable(unsigned cap) override { enabled.push_back(cap); }
    void disable(unsigned cap) override { disabled.push_back(cap); }
    void pixelStore(unsigned, int) override {}
    unsigned genTexture() override { return nextName++; }
    void deleteTexture(unsigned name) override { deleted.push_back(name); }
    void bindTexture(unsigned target, unsigned name) override { binds.push_back({target, name}); }
    void texParameter(unsigned, unsigned pname, int param) override { params[pname] = param; }
    void texImage2D(unsigned target, int level, int components, int width, int height, int border,
                    unsigned format, unsigned type, const void* pixels) override {
        // record leaves border at 0, and only this path sets the real border afterwards. Mipmap
        // records keep border 0 and level 0.
        images.push_back(record(target, level, components, width, height, format, type, pixels));
        images.back().border = border;
    }
    void texSubImage2D(unsigned, int, int, int, int, int, unsigned, unsigned,
                       const void*) override {}
    int build2DMipmaps(unsigned target, int components, int width, int height, unsigned format,
                       unsigned type, const void* pixels) override {
        mipmaps.push_back(record(target, 0, components, width, height, format, type, pixels));
        // Returns 0, so every mipmap build counts as a success.
        return 0;
    }

private:
    // The byte count comes from format and type with no row padding. For example, 2 x 1 RGB
    // unsigned bytes gives 2 * 1 * 3 * 8 / 8 = 6 bytes. A null pixel pointer records no bytes.
    static Image record(unsigned target, int level, int components, int width, int height,
                        unsigned format, unsigned type, const void* pixels) {
        Image image{target, level, components, width, height, 0, format, type, {}};
        if (pixels) {
            size_t size =
                size_t(width) * height * texFormatComponents(format) * texTypeBits(type) / 8;
            auto p = static_cast<const uint8_t*>(pixels);
            image.pixels.assign(p, p + size);
        }
        return image;
    }
};

class Upload : public ::testing::Test {
protected:
    // Installed before each test and removed after it, so the Headless test finds no uploader.
    void SetUp() override { textureSetUploader(&gl); }
    void TearDown() override { textureSetUploader(nullptr); }

    // 2 x 1 pixels, (1, 2, 3) then (4, 5, 6).
    std::string bmp2x1(const std::string& name = "a.bmp") {
        Bmp b;
        b.width = 2;
        // Stored blue-green-red, with two zero bytes that pad the 6-byte row to a multiple of
        // four.
        b.data = {3, 2, 1, 6, 5, 4, 0, 0};
        return dir.write(name, b.bytes());
    }

    RecordingUploader gl;
    ScratchDir dir;
};

TEST_F(Upload, MipmappedLoadTakesItsFormatFromTheFile) {
    Tga t;
    t.height = 2;
    t.depth = 32;
    // Two rows of one blue-green-red-alpha pixel each. The expected upload below shows the rows
    // swapped and the channels turned to red-green-blue, with alpha kept in place.
    t.data = {3, 2, 1, 99, 6, 5, 4, 88};
    std::string tga = dir.write("a.tga", t.bytes());
    Texture texture;
    // A format of -1 takes the format from the file. A mipmapped load goes through build2DMipmaps
    // only, which is why images stays empty.
    ASSERT_TRUE(texture.load(tga.c_str(), true, -1, false));
    EXPECT_EQ(texture.texName, 7u);
    ASSERT_EQ(gl.mipmaps.size(), 1u);
    const Image& m = gl.mipmaps[0];
    EXPECT_EQ(m.target, texgl::TEXTURE_2D);
    EXPECT_EQ(m.components, 4);
    EXPECT_EQ(m.format, texgl::RGBA);
    EXPECT_EQ(m.type, texgl::UNSIGNED_BYTE);
    EXPECT_EQ(m.pixels, (Bytes{4, 5, 6, 88, 1, 2, 3, 99}));
    EXPECT_EQ(gl.params[texgl::TEXTURE_MIN_FILTER], int(texgl::LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(gl.params[texgl::TEXTURE_MAG_FILTER], int(texgl::LINEAR));
    EXPECT_EQ(gl.params[texgl::TEXTURE_WRAP_S], int(texgl::REPEAT));
    EXPECT_TRUE(gl.images.empty());

    // Loading into the same Texture deletes name 7 before a new name is taken, and a 24-bit BMP
    // gives RGB.
    ASSERT_TRUE(texture.load(bmp2x1().c_str(), true, -1, false));
    EXPECT_EQ(gl.deleted, std::vector<unsigned>{7}); // the earlier texture went first
    EXPECT_EQ(gl.mipmaps.back().format, texgl::RGB);
}

// A requested format with more components than the file has falls back to the file's format. A
// narrower one, such as LUMINANCE, is kept.
TEST_F(Upload, FormatWiderThanTheFileFallsBackToTheFilesFormat) {
    Texture texture;
    ASSERT_TRUE(texture.load(bmp2x1().c_str(), true, int(texgl::RGBA), false));
    EXPECT_EQ(gl.mipmaps.back().format, texgl::RGB);
    ASSERT_TRUE(texture.load(bmp2x1().c_str(), true, int(texgl::LUMINANCE), false));
    EXPECT_EQ(gl.mipmaps.back().format, texgl::LUMINANCE);
}

TEST_F(Upload, BorderWithoutMipmapsGrowsTheTextureByTwo) {
    Texture texture;
    ASSERT_TRUE(texture.load(bmp2x1().c_str(), false, -1, true));
    EXPECT_EQ(texture.getWidth(), 4);
    EXPECT_EQ(texture.getHeight(), 3);
    ASSERT_EQ(gl.images.size(), 1u);
    const Image& i = gl.images[0];
    EXPECT_EQ(i.level, 0);
    EXPECT_EQ(i.width, 4);
    EXPECT_EQ(i.height, 3);
    EXPECT_EQ(i.border, 1);
    // A 4 x 3 frame of zeros with the picture in its middle row. That row starts at 1 * 4 * 3 =
    // 12, and one border pixel later gives byte 15, where bytes 1 to 6 go.
    Bytes expected(4 * 3 * 3, 0);
    for (int k = 0; k < 6; ++k)
        expected[15 + k] = uint8_t(k + 1);
    EXPECT_EQ(i.pixels, expected);
    // Without mipmaps the minifying filter is LINEAR instead of LINEAR_MIPMAP_LINEAR.
    EXPECT_EQ(gl.params[texgl::TEXTURE_MIN_FILTER], int(texgl::LINEAR));
}

TEST_F(Upload, BorderIsLeftOutOfMipmappedTextures) {
    Texture texture;
    // The border flag is ignored here: the upload stays 2 x 1 with the bare pixels.
    ASSERT_TRUE(texture.load(bmp2x1().c_str(), true, -1, true));
    ASSERT_EQ(gl.mipmaps.size(), 1u);
    EXPECT_EQ(gl.mipmaps[0].width, 2);
    EXPECT_EQ(gl.mipmaps[0].height, 1);
    EXPECT_EQ(gl.mipmaps[0].pixels, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST_F(Upload, FailedLoadLeavesTheTextureEmpty) {
    Texture texture;
    ASSERT_TRUE(texture.load(bmp2x1().c_str(), true, -1, false));
    std::string missing = dir.file("missing.bmp");
    EXPECT_EQ(messagesOf([&] { EXPECT_FALSE(texture.load(missing.c_str(), true, -1, false)); }),
              withFile("Texture::LoadBMP(%s): I Couldn't Open file\n", missing));
    // The failed load still deleted the earlier texture, so the object is left empty and binding
    // it binds name 0.
    EXPECT_EQ(gl.deleted, std::vector<unsigned>{7});
    EXPECT_EQ(texture.texName, 0u);
    EXPECT_STREQ(texture.getFileName(), "");
    EXPECT_EQ(texture.getWidth(), 0);
    texture.bind();
    EXPECT_EQ(gl.binds.back(), std::make_pair(texgl::TEXTURE_2D, 0u));
}

TEST_F(Upload, FileNameKeepsItsFirst64Characters) {
    std::string file = bmp2x1(std::string(70, 'n') + ".bmp");
    Texture texture;
    ASSERT_TRUE(texture.load(file.c_str(), true, -1, false));
    // The stored name is the first 64 characters of the whole path, not of the base name.
    EXPECT_EQ(std::string(texture.getFileName()), file.substr(0, 64));
}

TEST_F(Upload, DestructionDeletesTheTextureAndLeavesTheChain) {
    Chain chain;
    {
        Texture texture;
        // The chain holds a pointer to a stack object, so leaving the scope must both delete name
        // 7 and unlink the texture.
        chain.append(&texture);
        ASSERT_TRUE(texture.load(bmp2x1().c_str(), true, -1, false));
    }
    EXPECT_EQ(gl.deleted, std::vector<unsigned>{7});
    EXPECT_EQ(chain.count(), 0);
}

TEST_F(Upload, CreateFromMemoryGathersStridedPixels) {
    // 2 x 2 RGB pixels, each followed by a spare byte, rows 10 bytes apart.
    const Bytes memory = {1, 2, 3, 0, 4, 5, 6, 0, 9, 9, 7, 8, 9, 0, 10, 11, 12, 0, 9, 9};
    Texture texture;
    ASSERT_TRUE(
        texture.createFromMemory(2, 2, texgl::RGB, texgl::UNSIGNED_BYTE, memory.data(), 4, 10));
    ASSERT_EQ(gl.mipmaps.size(), 1u);
    EXPECT_EQ(gl.mipmaps[0].pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_FALSE(
        texture.createFromMemory(2, 2, 0x1234, texgl::UNSIGNED_BYTE, memory.data(), 4, 10));
}

TEST_F(Upload, CreateEmptyAndSettings) {
    Texture texture;
    ASSERT_TRUE(texture.createEmpty(3, 2, texgl::RGBA, texgl::UNSIGNED_BYTE));
    ASSERT_EQ(gl.images.size(), 1u);
    // createEmpty uploads a zero-filled buffer of 3 * 2 * 4 = 24 bytes rather than a null pointer.
    EXPECT_EQ(gl.images[0].pixels, Bytes(3 * 2 * 4, 0));
    // Each setter binds texture 7 before setting its parameters.
    texture.setWrap(int(texgl::CLAMP_TO_EDGE), int(texgl::REPEAT));
    texture.setFilter(int(texgl::NEAREST), int(texgl::NEAREST));
    EXPECT_EQ(gl.binds.back(), std::make_pair(texgl::TEXTURE_2D, 7u));
    EXPECT_EQ(gl.params[texgl::TEXTURE_WRAP_S], int(texgl::CLAMP_TO_EDGE));
    EXPECT_EQ(gl.params[texgl::TEXTURE_MIN_FILTER], int(texgl::NEAREST));
    EXPECT_FALSE(texture.createEmpty(-1, 2, texgl::RGBA, texgl::UNSIGNED_BYTE));
    // 2^20 x 2^20 pixels of four 32-bit floats would be 2^44 bytes, and the request is refused.
    EXPECT_FALSE(texture.createEmpty(1 << 20, 1 << 20, texgl::RGBA, texgl::FLOAT));
}

TEST_F(Upload, CubeMapNeedsTheExtensionAndSixGoodFaces) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(bmp2x1("face" + std::to_string(i) + ".bmp"));
    const char* names[7];
    for (int i = 0; i < 6; ++i)
        names[i] = files[i].c_str();
    // The seventh entry is not loaded as a face: it becomes the texture's file name.
    names[6] = "sky";
    Texture texture;
    // The fake uploader reports no cube-map support yet, so the load fails.
    EXPECT_FALSE(texture.loadCubeMap(names, true, -1));

    gl.cubeMaps = true;
    ASSERT_TRUE(texture.loadCubeMap(names, true, -1));
    EXPECT_EQ(texture.getTarget(), texgl::TEXTURE_CUBE_MAP_ARB);
    EXPECT_STREQ(texture.getFileName(), "sky");
    ASSERT_EQ(gl.mipmaps.size(), 6u);
    for (unsigned face = 0; face < 6; ++face) {
        // Faces are uploaded in order, each to POSITIVE_X plus its index.
        EXPECT_EQ(gl.mipmaps[face].target, texgl::TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face);
        EXPECT_EQ(gl.mipmaps[face].format, texgl::RGB);
    }
    EXPECT_EQ(gl.params[texgl::TEXTURE_WRAP_T], int(texgl::CLAMP_TO_EDGE));
    texture.bind();
    EXPECT_EQ(gl.binds.back(), std::make_pair(texgl::TEXTURE_CUBE_MAP_ARB, 7u));

    std::string missing = dir.file("missing.tga");
    // With one face missing, the load fails and the texture returns to an empty 2D state, with
    // cube mapping disabled.
    names[3] = missing.c_str();
    messagesOf([&] { EXPECT_FALSE(texture.loadCubeMap(names, true, -1)); });
    EXPECT_EQ(texture.texName, 0u);
    EXPECT_EQ(texture.getTarget(), texgl::TEXTURE_2D);
    EXPECT_EQ(gl.disabled.back(), texgl::TEXTURE_CUBE_MAP_ARB);
}

// ---------------------------------------------------------------------------

TEST_F(Upload, MipmapChainHalvesDownToOneByOne) {
    // 4 x 2 grey pixels.
    const Bytes level0 = {0, 4, 8, 12, 100, 104, 108, 112};
    // Builds the chain itself, one texImage2D per level. 2 x 2 blocks are averaged: (0 + 4 + 100 +
    // 104) / 4 = 52 and (8 + 12 + 108 + 112) / 4 = 60. Level 2 is then (52 + 60) / 2 = 56.
    mBuild2DMipmaps(texgl::TEXTURE_2D, 1, 4, 2, texgl::LUMINANCE, texgl::UNSIGNED_BYTE,
                    level0.data());
    ASSERT_EQ(gl.images.size(), 3u);
    EXPECT_EQ(gl.images[0].pixels, level0);
    EXPECT_EQ(gl.images[1].width, 2);
    EXPECT_EQ(gl.images[1].height, 1);
    EXPECT_EQ(gl.images[1].pixels, (Bytes{52, 60}));
    EXPECT_EQ(gl.images[2].width, 1);
    EXPECT_EQ(gl.images[2].height, 1);
    EXPECT_EQ(gl.images[2].pixels, (Bytes{56}));
    for (int level = 0; level < 3; ++level)
        EXPECT_EQ(gl.images[level].level, level);
}

TEST_F(Upload, MipmapChainOfATallPictureEndsAtOneByOne) {
    const Bytes level0(1 * 8 * 3, 50);
    // 1 x 8 halves to 1 x 4, 1 x 2 and 1 x 1, so there are four levels. Width stays at 1, and a
    // uniform 50 stays 50.
    mBuild2DMipmaps(texgl::TEXTURE_2D, 3, 1, 8, texgl::RGB, texgl::UNSIGNED_BYTE, level0.data());
    ASSERT_EQ(gl.images.size(), 4u);
    EXPECT_EQ(gl.images[3].width, 1);
    EXPECT_EQ(gl.images[3].height, 1);
    EXPECT_EQ(gl.images[3].pixels, Bytes(3, 50));
}

TEST_F(Upload, MipmapsRefuseMismatchedComponents) {
    const Bytes level0(4 * 4, 0);
    EXPECT_EQ(messagesOf([&] {
                  mBuild2DMipmaps(texgl::TEXTURE_2D, 3, 2, 2, texgl::RGBA, texgl::UNSIGNED_BYTE,
                                  level0.data());
              }),
              "mBuild2DMipmaps - got a bad component number 3 with format 6408\n");
    // Neither a cube-map target nor five components produces any image.
    mBuild2DMipmaps(texgl::TEXTURE_CUBE_MAP_ARB, 4, 2, 2, texgl::RGBA, texgl::UNSIGNED_BYTE,
                    level0.data());
    mBuild2DMipmaps(texgl::TEXTURE_2D, 5, 2, 2, texgl::RGBA, texgl::UNSIGNED_BYTE, level0.data());
    EXPECT_TRUE(gl.images.empty());
}

// ---------------------------------------------------------------------------

TEST(Headless, LoadReadsAndChecksButUploadsNothing) {
    // Unlike the Upload tests, no uploader is installed here.
    ASSERT_EQ(textureGetUploader(), nullptr);
    ScratchDir dir;
    Bmp b;
    b.width = 2;
    b.data = {3, 2, 1, 6, 5, 4, 0, 0};
    std::string good = dir.write("a.bmp", b.bytes());
    // Same pixels, but the header now claims 16 bits per pixel.
    b.bits = 16;
    std::string bad = dir.write("b.bmp", b.bytes());
    Texture texture;
    EXPECT_TRUE(texture.load(good.c_str(), true, -1, false));
    // The file is read and checked, its size and name are kept, and no name is generated.
    EXPECT_EQ(texture.texName, 0u);
    EXPECT_EQ(texture.getWidth(), 2);
    EXPECT_STREQ(texture.getFileName(), good.substr(0, 64).c_str());
    EXPECT_EQ(
        messagesOf([&] { EXPECT_FALSE(texture.load(bad.c_str(), true, -1, false)); }),
        withFile("Texture::LoadBMP(%s): The Bits Per Pixel Is 16, An Unsupported Value.\n", bad));
    texture.bind(); // nothing to bind to, and no crash
}

} // namespace
