// Writers for the generator tools: uncompressed 24-bit BMP and 24- or 32-bit TGA, the kinds the
// program's own readers take. Pixels come top row first, red-green-blue(-alpha).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace imagewrite {

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

inline bool save(const char* path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Stored bottom row first, blue-green-red, rows padded to four bytes.
inline bool writeBmp24(const char* path, int width, int height, const std::vector<uint8_t>& rgb) {
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * uint32_t(height);
    std::vector<uint8_t> b{'B', 'M'};
    put32(b, 54 + dataBytes);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(width));
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, dataBytes);
    put32(b, 2835); // 72 dots per inch
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = rgb.data() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            b.push_back(row[x * 3 + 2]);
            b.push_back(row[x * 3 + 1]);
            b.push_back(row[x * 3 + 0]);
        }
        b.resize(b.size() + (rowBytes - uint32_t(width) * 3), 0);
    }
    return save(path, b);
}

// Uncompressed true-colour TGA of 3 (RGB) or 4 (RGBA, eight alpha bits) components, stored
// bottom row first, blue-green-red(-alpha).
inline bool writeTga(const char* path, int width, int height, int components,
                     const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> b{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, uint32_t(width));
    put16(b, uint32_t(height));
    b.push_back(uint8_t(components * 8));
    b.push_back(components == 4 ? 8 : 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = pixels.data() + size_t(y) * width * components;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * components;
            b.insert(b.end(), {p[2], p[1], p[0]});
            if (components == 4) b.push_back(p[3]);
        }
    }
    return save(path, b);
}

} // namespace imagewrite
