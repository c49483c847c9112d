// Draws a tileable bark texture: 256 x 256 pixels of plated brown bark whose cracks run from top
// to bottom (along v, the length of a branch in the tree script's texture mapping). Written as a
// 24-bit TGA or BMP, after the output's extension.
//
//     gen_bark OUTPUT.tga|OUTPUT.bmp
//
// Deterministic: the same program always draws the same picture.
#include "ImageWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <strings.h>

namespace {

constexpr int kSize = 256;

// A well-mixed 32-bit hash, so that lattice values need no random generator state.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float lattice(int x, int y, int periodX, int periodY, uint32_t seed) {
    x = ((x % periodX) + periodX) % periodX;
    y = ((y % periodY) + periodY) % periodY;
    return float(hash(uint32_t(x), uint32_t(y), seed) >> 8) / float(1 << 24);
}

float smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Value noise in 0..1 that repeats every periodX by periodY lattice cells; u and v are in cells.
float noise(float u, float v, int periodX, int periodY, uint32_t seed) {
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const float fx = smooth(u - float(x0)), fy = smooth(v - float(y0));
    const float a = lattice(x0, y0, periodX, periodY, seed);
    const float b = lattice(x0 + 1, y0, periodX, periodY, seed);
    const float c = lattice(x0, y0 + 1, periodX, periodY, seed);
    const float d = lattice(x0 + 1, y0 + 1, periodX, periodY, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Octaves of noise over the unit square (s, t in 0..1), tiling because every period divides
// the picture exactly.
float fractal(float s, float t, int cellsX, int cellsY, int octaves, uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * noise(s * float(cellsX), t * float(cellsY), cellsX, cellsY, seed + o);
        weight += amplitude;
        amplitude *= 0.5f;
        cellsX *= 2;
        cellsY *= 2;
    }
    return sum / weight;
}

float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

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
            // Furrows wander sideways as they run down the bark.
            const float wander = fractal(s, t, 2, 4, 3, 11) - 0.5f;
            const float across = s + 0.12f * wander;
            // The noise's middle contour marks the cracks between plates of bark.
            const float plates = fractal(across, t, 12, 2, 4, 23);
            const float edge = std::fabs(2 * plates - 1); // 0 in a crack, 1 mid-plate
            const float crack = 1 - smooth(std::clamp(edge / 0.2f, 0.0f, 1.0f));
            // Fine fibres along the length, and blotches of lighter, weathered bark.
            const float fibre = fractal(across, t, 64, 4, 2, 37);
            const float blotch = fractal(s, t, 3, 3, 4, 51);
            float light =
                0.62f + 0.3f * std::sqrt(edge) + 0.45f * (fibre - 0.5f) + 0.35f * (blotch - 0.5f);
            light = mix(light, 0.12f, crack);
            light = std::clamp(light, 0.0f, 1.3f);
            const float grey = std::clamp(blotch * 1.6f - 0.55f, 0.0f, 1.0f) * 0.35f;
            const float r = mix(118, 120, grey) * light;
            const float g = mix(84, 112, grey) * light;
            const float b = mix(56, 98, grey) * light;
            uint8_t* p = &rgb[(size_t(y) * kSize + x) * 3];
            p[0] = uint8_t(std::clamp(r, 0.0f, 255.0f));
            p[1] = uint8_t(std::clamp(g, 0.0f, 255.0f));
            p[2] = uint8_t(std::clamp(b, 0.0f, 255.0f));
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
