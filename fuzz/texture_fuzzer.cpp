// libFuzzer target: any file handed to the BMP and TGA readers is refused with a message or
// read whole; it never crashes, never reads outside the file and never loops. The input is
// written to a file once under each extension, since the reader follows the name.
#include "engine/Console.h"
#include "engine/Texture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string scratch(const char* extension) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fw-texture-fuzz-" +
           std::to_string(getpid()) + extension;
}

void quiet(const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    conSetOutputHook(quiet, nullptr);
    for (const char* extension : {".bmp", ".tga"}) {
        const std::string path = scratch(extension);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        Texture texture;
        texture.load(path.c_str(), false, -1, false);
        texture.load(path.c_str(), true, -1, true);
        std::remove(path.c_str());
    }
    return 0;
}
