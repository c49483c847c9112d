// The images committed in data/ load cleanly through the program's own readers, and the fonts
// are laid out as the console reads them.
#include "ImageFiles.h"

namespace {

struct DataImage {
    const char* file;
    int width, height, components;
};

class DataImages : public ::testing::TestWithParam<DataImage> {};

TEST_P(DataImages, LoadWithoutAMessage) {
    const DataImage& d = GetParam();
    std::string path = std::string(FW_SOURCE_DIR) + "/data/" + d.file;
    Texture texture;
    EXPECT_EQ(messagesOf([&] { EXPECT_TRUE(texture.load(path.c_str(), true, -1, false)); }), "");
    EXPECT_EQ(texture.getWidth(), d.width);
    EXPECT_EQ(texture.getHeight(), d.height);
    EXPECT_EQ(texture.getComponents(), d.components);
}

INSTANTIATE_TEST_SUITE_P(Files, DataImages,
                         ::testing::Values(DataImage{"font.bmp", 256, 256, 3},
                                           DataImage{"ConsoleData/Font.bmp", 256, 256, 3},
                                           DataImage{"bark.tga", 256, 256, 3},
                                           DataImage{"leaf.tga", 128, 128, 4},
                                           DataImage{"tree.tga", 512, 256, 3}));

// The tree's atlas as the tree script maps it: bark on the left, the leaf on the right with
// its stalk at v = 0, the picture's first row (the stalk's own colour), and its tip near v = 1.
TEST(DataImages, TreeAtlasHasTheLeafWhereTheScriptLooks) {
    Texture texture;
    PixelBlock pixels = texture.LoadTGA(FW_SOURCE_DIR "/data/tree.tga", false);
    ASSERT_TRUE(pixels);
    auto at = [&](int x, int y) {
        const unsigned char* p = pixels.get() + (size_t(y) * 512 + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(384, 10), (std::vector<int>{96, 120, 50})); // the stalk, below the blade
    const std::vector<int> nearTip = at(384, 240), barkSide = at(100, 100);
    EXPECT_GT(nearTip[1], nearTip[0] + 40) << "green on the leaf's side";
    EXPECT_LT(barkSide[1], barkSide[0]) << "brown on the bark's side";
}

// Whether any pixel of the 16 x 16 cell at grid column col and grid row row is lit.
bool cellHasInk(const unsigned char* pixels, int col, int row) {
    for (int y = row * 16; y < row * 16 + 16; ++y)
        for (int x = col * 16; x < col * 16 + 16; ++x)
            if (pixels[(y * 256 + x) * 3] > 128) return true;
    return false;
}

TEST(DataImages, FontsHoldTheirGlyphsWhereTheConsoleLooks) {
    for (const char* file : {"font.bmp", "ConsoleData/Font.bmp"}) {
        SCOPED_TRACE(file);
        std::string path = std::string(FW_SOURCE_DIR) + "/data/" + file;
        Texture texture;
        PixelBlock pixels = texture.loadImage(path.c_str(), false);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(texture.getWidth(), 256);
        for (int code = 32; code < 256; ++code) {
            int col = code % 16, row = code / 16 - 2;
            bool printable = code > 32 && code < 128;
            EXPECT_EQ(cellHasInk(pixels.get(), col, row), printable) << "code " << code;
        }
    }
}

} // namespace
