// Draws a tileable bark texture: 256 x 256 pixels of plated brown bark whose cracks run from top
// to bottom (along v, the length of a branch in the tree script's texture mapping). Written as a
// 24-bit TGA or BMP, after the output's extension.
//
//     gen_bark OUTPUT.tga|OUTPUT.bmp
//
// Deterministic: the same program always draws the same picture.
#include "ImageWrite.h"
#include "Patterns.h"

#include <cstdio>
#include <string>
#include <strings.h>

namespace {

constexpr int kSize = 256;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gen_bark OUTPUT.tga|OUTPUT.bmp\n");
        return 2;
    }
    std::vector<uint8_t> rgb(size_t(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float s = (float(x) + 0.5f) / kSize, t = (float(y) + 0.5f) / kSize;
            const patterns::Rgba c = patterns::bark(s, t);
            uint8_t* p = &rgb[(size_t(y) * kSize + x) * 3];
            p[0] = patterns::byte(c.r);
            p[1] = patterns::byte(c.g);
            p[2] = patterns::byte(c.b);
        }
    }
    const std::string out = argv[1];
    const bool tga = out.size() > 4 && strcasecmp(out.c_str() + out.size() - 4, ".tga") == 0;
    if (!(tga ? imagewrite::writeTga(argv[1], kSize, kSize, 3, rgb)
              : imagewrite::writeBmp24(argv[1], kSize, kSize, rgb))) {
        fprintf(stderr, "gen_bark: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
