// libFuzzer target: a CUE sheet and the BIN it names, made from the input, are opened as a
// disc image, their table of contents read, and every audio track played for a moment and
// stopped, through the same drive code the program uses (sound goes to SDL's dummy device).
// Nothing may crash, and closing the drive must never wait for a reader that spins (run
// with a short -timeout, that shows as a timeout). The
// input's first byte gives the CUE sheet's length; the rest after the sheet is the BIN.
#include "platform/CdDriveCdio.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string scratch(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fw-cd-fuzz-" + std::to_string(getpid()) +
           name;
}

void write(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const size_t cueSize = std::min<size_t>(data[0] * 4u, size - 1);
    const std::string cue = scratch(".cue"), bin = scratch(".bin");
    // The sheet names the BIN beside it however the input spells the name.
    std::string sheet = "FILE \"" + bin + "\" BINARY\n";
    sheet.append(reinterpret_cast<const char*>(data + 1), cueSize);
    write(cue, reinterpret_cast<const uint8_t*>(sheet.data()), sheet.size());
    write(bin, data + 1 + cueSize, size - 1 - cueSize);
    if (std::unique_ptr<CdDevice> drive = cdioDriveOpen(cue.c_str())) {
        int count = 0;
        if (drive->trackCount(count)) {
            for (int track = 1; track <= count && track <= 4; ++track) {
                bool audio = false;
                uint32_t length = 0;
                drive->trackLength(track, length);
                if (!drive->trackIsAudio(track, audio) || !audio) continue;
                if (drive->play(cdMakeTmsf(track, 0, 0, 0), std::nullopt)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    std::vector<CdEvent> events;
                    drive->poll(events);
                    drive->stop();
                }
            }
        }
        drive.reset(); // a reader that never stops shows as a libFuzzer timeout
    }
    std::remove(cue.c_str());
    std::remove(bin.c_str());
    return 0;
}
