// Small BMP and TGA files built byte by byte, so that each test states exactly what the file
// says, hostile headers included, and a scratch folder to write them to.
#pragma once

#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Every header field of a BMP; dataOffset 0 means "right after the headers and the palette".
struct Bmp {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t dataOffset = 0;
    uint32_t infoSize = 40;
    Bytes palette; // 4 bytes an entry: blue, green, red, reserved
    Bytes data;    // the stored rows, padding included

    Bytes bytes() const {
        Bytes b{'B', 'M'};
        uint32_t headers = 14 + std::max<uint32_t>(infoSize, 40);
        uint32_t offset = dataOffset ? dataOffset : headers + uint32_t(palette.size());
        put32(b, offset + uint32_t(data.size())); // file size
        put32(b, 0);
        put32(b, offset);
        put32(b, infoSize);
        put32(b, uint32_t(width));
        put32(b, uint32_t(height));
        put16(b, 1);
        put16(b, bits);
        put32(b, compression);
        for (int i = 0; i < 3; ++i)
            put32(b, 0); // image size, resolution
        put32(b, coloursUsed);
        put32(b, 0);
        b.resize(headers, 0);
        b.insert(b.end(), palette.begin(), palette.end());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

// Every header field of a TGA, then the image ID, the colour map and the pixels.
struct Tga {
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;
    uint16_t colourMapLength = 0;
    uint8_t entryBits = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    std::string id;
    Bytes colourMap;
    Bytes data;

    Bytes bytes() const {
        Bytes b{uint8_t(id.size()), colourMapType, imageType};
        put16(b, 0); // first entry
        put16(b, colourMapLength);
        b.push_back(entryBits);
        put16(b, 0);
        put16(b, 0);
        put16(b, width);
        put16(b, height);
        b.push_back(depth);
        b.push_back(descriptor);
        b.insert(b.end(), id.begin(), id.end());
        b.insert(b.end(), colourMap.begin(), colourMap.end());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

inline Bytes truncated(Bytes b, size_t keep) {
    b.resize(keep);
    return b;
}

// A folder of its own under the system's temporary folder, removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() /
                ("fw_texture_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }

    std::string write(const std::string& name, const Bytes& bytes) const {
        std::string file = (path_ / name).string();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// What the console shows while f runs: with no console, conPrintf writes to standard error.
template <class F> std::string messagesOf(F f) {
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
}

// A message template with its one %s (the file name) filled in.
inline std::string withFile(std::string message, const std::string& file) {
    size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, file);
    return message;
}
