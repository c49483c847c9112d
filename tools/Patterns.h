// The pictures the generator tools draw, as functions of a point in the picture, so that one
// drawing serves both its own image file and the tree's texture atlas. Deterministic: the same
// point always gets the same colour.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace patterns {

struct Rgba {
    float r, g, b, a;
};

// A well-mixed 32-bit hash, so that lattice values need no random generator state.
inline uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

inline float lattice(int x, int y, int periodX, int periodY, uint32_t seed) {
    x = ((x % periodX) + periodX) % periodX;
    y = ((y % periodY) + periodY) % periodY;
    return float(hash(uint32_t(x), uint32_t(y), seed) >> 8) / float(1 << 24);
}

inline float smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Value noise in 0..1 that repeats every periodX by periodY lattice cells; u and v are in cells.
inline float noise(float u, float v, int periodX, int periodY, uint32_t seed) {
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
inline float fractal(float s, float t, int cellsX, int cellsY, int octaves, uint32_t seed) {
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

inline float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// Plated brown bark over the unit square (s across, t along the cracks), tiling both ways:
// the cracks run along t, the length of a branch in the tree script's mapping.
inline Rgba bark(float s, float t) {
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
    float light = 0.62f + 0.3f * std::sqrt(edge) + 0.45f * (fibre - 0.5f) + 0.35f * (blotch - 0.5f);
    light = mix(light, 0.12f, crack);
    light = std::clamp(light, 0.0f, 1.3f);
    const float grey = std::clamp(blotch * 1.6f - 0.55f, 0.0f, 1.0f) * 0.35f;
    return {mix(118, 120, grey) * light, mix(84, 112, grey) * light, mix(56, 98, grey) * light, 1};
}

constexpr float kPi = 3.14159265f;

// Half the leaf's width at height t (0 at the stem end, 1 at the tip), as a fraction of the
// picture's half width: round near the base, pointed at the tip.
inline float leafHalfWidth(float t) {
    if (t <= 0 || t >= 1) return 0;
    return 0.66f * std::pow(std::sin(kPi * std::pow(t, 0.75f)), 0.9f);
}

// A leaf, stem at v = 0 and tip at v = 1, s from -1 (left) to 1 (right), with a midrib and side
// veins; `pixel` is the size of one pixel in those units, for soft edges. Alpha covers the
// blade and the stem; the colour means nothing where alpha is 0.
inline Rgba leaf(float s, float v, float pixel) {
    const float t = (v - 0.12f) / 0.86f; // along the blade
    const float w = leafHalfWidth(t);
    // Coverage of the blade, softened over about a pixel at the edge.
    const float cover = std::clamp((w - std::fabs(s)) / pixel + 0.5f, 0.0f, 1.0f);
    // The stem: a short, slightly thinner continuation of the midrib below the blade.
    const float stem =
        v < 0.2f ? std::clamp((0.025f - std::fabs(s)) / pixel + 0.5f, 0.0f, 1.0f) : 0.0f;
    const float alpha = std::max(cover, stem * (v > 0.02f ? 1.0f : 0.0f));
    if (alpha <= 0) return {0, 0, 0, 0};

    const float across = w > 0 ? std::fabs(s) / w : 1; // 0 on the midrib, 1 at the edge
    // Side veins leave the midrib at an angle towards the tip.
    const float veinPhase = (t - 0.9f * std::fabs(s)) * 9.0f;
    const float vein = std::pow(std::fabs(std::cos(veinPhase * kPi)), 24.0f) * (1 - across) *
                       (t > 0.03f ? 1.0f : 0.0f);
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
    return {r, g, b, alpha};
}

// The same leaf laid on the green of its own edge: opaque everywhere, for a picture without
// alpha whose leaf shape comes from the geometry that wears it.
inline Rgba leafOnGreen(float s, float v, float pixel) {
    const float t = std::clamp((v - 0.12f) / 0.86f, 0.0f, 1.0f);
    const Rgba ground = {52 + 30 * t, 93 + 40 * t, 34 + 10 * t, 1};
    const Rgba l = leaf(s, v, pixel);
    return {mix(ground.r, l.r, l.a), mix(ground.g, l.g, l.a), mix(ground.b, l.b, l.a), 1};
}

inline uint8_t byte(float x) {
    return uint8_t(std::clamp(x, 0.0f, 255.0f));
}

} // namespace patterns
