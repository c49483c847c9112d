// Draws a leaf: a 128 x 128 32-bit TGA, stem at the bottom and tip at the top, opaque inside the
// leaf and transparent around it (alpha), with a midrib and side veins.
//
//     gen_leaf OUTPUT.tga
#include "ImageWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kSize = 128;
constexpr float kPi = 3.14159265f;

// Half the leaf's width at height t (0 at the stem end, 1 at the tip), as a fraction of the
// picture's half width: round near the base, pointed at the tip.
float halfWidth(float t) {
    if (t <= 0 || t >= 1) return 0;
    return 0.66f * std::pow(std::sin(kPi * std::pow(t, 0.75f)), 0.9f);
}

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
            const float t = (v - 0.12f) / 0.86f;               // along the blade
            const float w = halfWidth(t);
            // Coverage of the blade, softened over about a pixel at the edge.
            float cover = std::clamp((w - std::fabs(s)) / pixel + 0.5f, 0.0f, 1.0f);
            // The stem: a short, slightly thinner continuation of the midrib below the blade.
            const float stem =
                v < 0.2f ? std::clamp((0.025f - std::fabs(s)) / pixel + 0.5f, 0.0f, 1.0f) : 0.0f;
            const float alpha = std::max(cover, stem * (v > 0.02f ? 1.0f : 0.0f));
            if (alpha <= 0) continue;

            const float across = w > 0 ? std::fabs(s) / w : 1; // 0 on the midrib, 1 at the edge
            // Side veins leave the midrib at an angle towards the tip.
            const float veinPhase = (t - 0.9f * std::fabs(s)) * 9.0f;
            const float vein = std::pow(std::fabs(std::cos(veinPhase * kPi)), 24.0f) *
                               (1 - across) * (t > 0.03f ? 1.0f : 0.0f);
            const float midrib = std::clamp(1 - std::fabs(s) / (pixel * 1.6f), 0.0f, 1.0f);
            float r = 52 + 30 * t, g = 118 + 40 * t - 25 * across, b = 34 + 10 * t;
            const float light = std::max(vein * 0.6f, midrib);
            r += (150 - r) * light * 0.6f;
            g += (200 - g) * light * 0.6f;
            b += (90 - b) * light * 0.6f;
            if (stem > 0 && cover <= 0) {
                r = 96;
                g = 120;
                b = 50;
            }
            uint8_t* p = &rgba[(size_t(y) * kSize + x) * 4];
            p[0] = uint8_t(std::clamp(r, 0.0f, 255.0f));
            p[1] = uint8_t(std::clamp(g, 0.0f, 255.0f));
            p[2] = uint8_t(std::clamp(b, 0.0f, 255.0f));
            p[3] = uint8_t(std::lround(alpha * 255));
        }
    }
    if (!imagewrite::writeTga(argv[1], kSize, kSize, 4, rgba)) {
        fprintf(stderr, "gen_leaf: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
