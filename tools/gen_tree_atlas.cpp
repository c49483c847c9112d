// Draws the tree's texture atlas: one 512 x 256 24-bit TGA that holds the bark (left half) and a
// leaf (right half), because a mesh has a single texture and the tree wears both. The tree script
// picks each half through its texture coordinates:
//   - bark: u in 0 .. 0.5, v repeating; the bark tiles along v, so a branch may run on;
//   - leaf: u = 0.75 + 0.25 s for s in -1 .. 1 across the blade, v from the stem (0.12) to the
//     tip (0.98). The leaf is opaque on its own green, since the leaf's outline is geometry.
// Rows go top first, and the first row is v = 0.
//
//     gen_tree_atlas OUTPUT.tga
#include "ImageWrite.h"
#include "Patterns.h"

#include <cstdio>

namespace {

constexpr int kHeight = 256;
constexpr int kHalf = 256; // width of each half

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gen_tree_atlas OUTPUT.tga\n");
        return 2;
    }
    std::vector<uint8_t> rgb(size_t(2 * kHalf) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        const float v = (float(y) + 0.5f) / kHeight;
        for (int x = 0; x < 2 * kHalf; ++x) {
            const float across = (float(x % kHalf) + 0.5f) / kHalf;
            const patterns::Rgba c = x < kHalf
                                         ? patterns::bark(across, v)
                                         : patterns::leafOnGreen(across * 2 - 1, v, 2.0f / kHalf);
            uint8_t* p = &rgb[(size_t(y) * 2 * kHalf + x) * 3];
            p[0] = patterns::byte(c.r);
            p[1] = patterns::byte(c.g);
            p[2] = patterns::byte(c.b);
        }
    }
    if (!imagewrite::writeTga(argv[1], 2 * kHalf, kHeight, 3, rgb)) {
        fprintf(stderr, "gen_tree_atlas: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
