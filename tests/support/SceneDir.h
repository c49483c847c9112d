// A working folder for the windowed program with a start-up script of the caller's own: the
// fonts and the bark texture from data/, and tree.script holding the given text. The process
// works in it while the object lives; it is removed afterwards.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

class SceneDir {
public:
    explicit SceneDir(const std::string& script) {
        namespace fs = std::filesystem;
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("fw-scene-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "ConsoleData");
        const fs::path data = FW_SOURCE_DIR "/data";
        for (const char* name : {"font.bmp", "ConsoleData/Font.bmp", "bark.tga"})
            fs::copy_file(data / name, dir_ / name, fs::copy_options::overwrite_existing);
        if (FILE* f = std::fopen((dir_ / "tree.script").c_str(), "wb")) {
            std::fputs(script.c_str(), f);
            std::fclose(f);
        }
        fs::current_path(dir_);
    }
    ~SceneDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    SceneDir(const SceneDir&) = delete;
    SceneDir& operator=(const SceneDir&) = delete;

private:
    std::filesystem::path dir_, previous_;
};
