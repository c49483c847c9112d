// Draws a leaf: a 128 x 128 32-bit TGA, stem at the bottom and tip at the top, opaque inside the
// leaf and transparent around it (alpha), with a midrib and side veins.
//
//     gen_leaf OUTPUT.tga
#include "ImageWrite.h"
#include "Patterns.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSize = 128;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gen_leaf OUTPUT.tga\n");
        return 2;
    }
    const float pixel = 2.0f / kSize; // one pixel in leaf coordinates
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float s = (float(x) + 0.5f) / kSize * 2 - 1; // -1 left .. 1 right
            const float v = 1 - (float(y) + 0.5f) / kSize;     // 0 bottom .. 1 top
            const patterns::Rgba c = patterns::leaf(s, v, pixel);
            if (c.a <= 0) continue;
            uint8_t* p = &rgba[(size_t(y) * kSize + x) * 4];
            p[0] = patterns::byte(c.r);
            p[1] = patterns::byte(c.g);
            p[2] = patterns::byte(c.b);
            p[3] = uint8_t(std::lround(c.a * 255));
        }
    }
    if (!imagewrite::writeTga(argv[1], kSize, kSize, 4, rgba)) {
        fprintf(stderr, "gen_leaf: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
