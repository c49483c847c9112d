#include "cli/Outputs.h"

#include "cli/module/FormatsModule.h"
#include "engine/AtomicFile.h"
#include "engine/Console.h"
#include "engine/Texture.h"
#include "modeller/ObjExport.h"
#include "modeller/ScriptRunner.h"
#include "modeller/mesh.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unistd.h>
#include <utility>

const char kKnownExtensions[] = ".obj, .glb, .gltf, .stl, .ply, .png";

namespace {

// A failure is reported on the console as meshExportObj's are, under the writer's name.
const struct {
    const char* extension;
    OutputFormat format;
    FwFormat moduleFormat;
    const char* writer;
} kFormats[] = {
    {"obj", OUTPUT_OBJ, FwFormat(0), "meshExportObj"},
    {"glb", OUTPUT_GLB, FW_FORMAT_GLB, "meshExportGlb"},
    {"gltf", OUTPUT_GLTF, FW_FORMAT_GLTF, "meshExportGltf"},
    {"stl", OUTPUT_STL, FW_FORMAT_STL, "meshExportStl"},
    {"ply", OUTPUT_PLY, FW_FORMAT_PLY, "meshExportPly"},
    {"png", OUTPUT_PNG, FW_FORMAT_PNG, "meshRenderPng"},
};

const FwFormatsModule* gModule = nullptr;

// The module lies beside the program itself, wherever that was started from; nothing is
// looked up in the library path or the working directory.
const FwFormatsModule* loadModule() {
    if (gModule) return gModule;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = FW_FORMATS_MODULE_FILE;
    if (n > 0) {
        self[n] = 0;
        const char* slash = strrchr(self, '/');
        path = std::string(self, slash ? size_t(slash - self + 1) : 0) + FW_FORMATS_MODULE_FILE;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "fernwick-cli: cannot load %s: %s\n", path.c_str(), dlerror());
        return nullptr;
    }
    using Entry = const FwFormatsModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, FW_FORMATS_MODULE_ENTRY));
    const FwFormatsModule* module = entry ? entry() : nullptr;
    if (!module || module->abiVersion != FW_FORMATS_ABI) {
        std::fprintf(stderr, "fernwick-cli: %s is not a formats module of this version\n",
                     path.c_str());
        dlclose(handle);
        return nullptr;
    }
    // Never closed: the module's code may still be referred to until exit.
    gModule = module;
    return gModule;
}

// The image of the mesh's texture, read again through the texture loaders, when the last
// run set one and it loaded.
struct TextureImage {
    Texture reader;
    PixelBlock pixels;
    FwImage image{0, 0, 0, nullptr};
};

void readTexture(TextureImage* texture) {
    if (!gMesh.textureName[0] || !meshTexture().getFileName()[0]) return;
    texture->pixels = texture->reader.loadImage(meshTexturePath().c_str(), false);
    if (!texture->pixels) return;
    texture->image = {texture->reader.getWidth(), texture->reader.getHeight(),
                      texture->reader.getComponents(), texture->pixels.get()};
}

using OutputFiles = std::vector<std::pair<std::string, std::string>>;

int collect(void* context, const char* path, const unsigned char* bytes, size_t size) {
    static_cast<OutputFiles*>(context)->emplace_back(
        path, std::string(reinterpret_cast<const char*>(bytes), size));
    return 1;
}

// NAME-<8 hex digits>.bin and NAME_texture-<8 hex digits>.png: the files a NAME.gltf names,
// called after their contents.
bool isGltfCompanion(const std::string& entry, const std::string& stem) {
    for (const char* part : {"-", "_texture-"}) {
        const std::string head = stem + part;
        const char* tail = std::strcmp(part, "-") == 0 ? ".bin" : ".png";
        if (entry.size() != head.size() + 8 + 4 || entry.compare(0, head.size(), head) != 0 ||
            entry.compare(head.size() + 8, 4, tail) != 0)
            continue;
        if (entry.find_first_not_of("0123456789abcdef", head.size()) == head.size() + 8)
            return true;
    }
    return false;
}

// Once a .gltf names its new .bin and texture, those of earlier writes (or of a run killed
// before its .gltf was put in place) are of no use; they are removed. A file that cannot be
// removed is left alone: the output is whole either way.
void removeOldGltfCompanions(const OutputFiles& files) {
    const std::string& gltf = files.back().first;
    const size_t slash = gltf.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : gltf.substr(0, slash + 1);
    const std::string name = gltf.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string stem = name.substr(0, name.rfind('.'));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string entryName = entry.path().filename().string();
        if (!isGltfCompanion(entryName, stem)) continue;
        const std::string path = gltf.substr(0, slash + 1) + entryName; // as the files name it
        if (std::none_of(files.begin(), files.end(),
                         [&](const auto& file) { return file.first == path; }))
            unlink(entry.path().c_str());
    }
}

// All files of one output land together or not at all, each through a temporary file, so
// that a reader (a viewer that reloads) never sees half of one, and a failure keeps the
// last good output whole. A failure is counted with the exports' failures, which
// fernwick-cli reports on standard error.
bool writeFiles(const char* writer, const OutputFiles& files) {
    std::vector<std::unique_ptr<AtomicFile>> writers;
    std::vector<AtomicFile*> all;
    for (const auto& [path, bytes] : files) {
        writers.push_back(std::make_unique<AtomicFile>());
        AtomicFile& file = *writers.back();
        all.push_back(&file);
        if (!file.open(path) || !file.write(bytes.data(), bytes.size()))
            return meshExportFailed(writer, file.error());
    }
    FileWriteError error;
    if (!atomicCommitAll(all, &error)) return meshExportFailed(writer, error);
    if (std::strcmp(writer, "meshExportGltf") == 0 && !files.empty()) removeOldGltfCompanions(files);
    return true;
}

// -o -: where the bytes go (standard output as the command got it), and in which format.
int gStdoutFd = -1;
std::string gStdoutExtension;

bool writeAll(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

// The one file of an output sent to standard output; nothing to rename, nothing to keep.
bool writeToStdout(const char* writer, const OutputFiles& files) {
    FileWriteError error;
    error.step = FileWriteError::WRITE;
    error.path = "-";
    if (files.size() != 1) return meshExportRefused(writer, "-", "not one file");
    if (!writeAll(gStdoutFd, files[0].second)) {
        error.error = errno;
        return meshExportFailed(writer, error);
    }
    return true;
}

// While one lives, a render that has taken over a second shows its progress on standard
// error when that is a terminal: "fernwick-cli: spin.png: frame 3 of 36, 2 s", once a
// second, on one line that the end closes.
class RenderProgress {
public:
    RenderProgress(const std::string& name, int frames)
        : name_(meshPrintableName(name)), frames_(frames) {
        if (!isatty(STDERR_FILENO)) return;
        thread_ = std::thread([this] { run(); });
    }
    ~RenderProgress() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    RenderProgress(const RenderProgress&) = delete;
    RenderProgress& operator=(const RenderProgress&) = delete;

    void frame(int index) { frame_ = index; }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        int seconds = 0;
        char line[512];
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
            ++seconds;
            if (frames_ > 1)
                std::snprintf(line, sizeof line, "\rfernwick-cli: %s: frame %d of %d, %d s",
                              name_.c_str(), frame_.load() + 1, frames_, seconds);
            else
                std::snprintf(line, sizeof line, "\rfernwick-cli: %s: rendering, %d s",
                              name_.c_str(), seconds);
            show(line);
        }
        if (seconds > 0) show("\n");
    }
    // Straight to the terminal: standard error's stream would show the carriage return as
    // an escape. The name's control characters are shown escaped here instead.
    static void show(const std::string& text) {
        std::fflush(stderr);
        writeAll(STDERR_FILENO, text);
    }

    std::string name_;
    int frames_;
    std::atomic<int> frame_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

bool writeThroughModule(FwFormat format, const char* writer, const std::string& name,
                        const OutputSettings& size) {
    const FwFormatsModule* module = loadModule();
    if (!module) return false;
    TextureImage texture;
    readTexture(&texture);
    const std::string reference = meshTextureReference(name);
    // The PLY's comment line would end at a line break in it. (Only PLY names the texture:
    // glTF carries the image itself, under a name of its own.)
    if (format == FW_FORMAT_PLY && meshNameHasControls(reference))
        return meshExportRefused(writer, name,
                                 "the name " + meshPrintableName(reference) +
                                     " holds control characters");
    FwRequest request{};
    // The module names what it makes after the path; for standard output any name will do.
    const std::string path = name == "-" ? "stdout." + gStdoutExtension : name;
    request.format = format;
    request.path = path.c_str();
    request.mesh = &gMesh;
    request.texture = texture.image;
    request.textureReference = reference.c_str();
    request.look = {useTexture, useBlend, {}, {}};
    std::memcpy(request.look.lightpos, lightpos, sizeof lightpos);
    std::memcpy(request.look.bgcolor, bgcolor, sizeof bgcolor);
    request.width = size.width;
    request.height = size.height;
    request.yUp = size.yUp;
    request.view = size.view;
    request.lookAt = size.lookAt;
    for (int i = 0; i < 3; ++i) {
        request.eye[i] = size.eye[i];
        request.centre[i] = size.centre[i];
    }
    request.lightFromCamera = size.lightFromCamera;
    OutputFiles files;
    char error[512] = "";
    // A turntable is one output of many frames, NAME-000.png onwards, that land together.
    const bool turntable = format == FW_FORMAT_PNG && size.turntable > 0 && name != "-";
    const int frames = turntable ? size.turntable : 1;
    const size_t dot = turntable ? name.rfind('.') : 0;
    std::string frame;
    std::unique_ptr<RenderProgress> progress;
    if (format == FW_FORMAT_PNG) progress = std::make_unique<RenderProgress>(name, frames);
    for (int i = 0; i < frames; ++i) {
        if (progress) progress->frame(i);
        if (turntable) {
            char number[16];
            std::snprintf(number, sizeof number, "-%03d", i);
            frame = name.substr(0, dot) + number + name.substr(dot);
            request.path = frame.c_str();
            request.turn = 360.0f * float(i) / float(frames);
        }
        // Nothing was written: the reason is the module's, not the file system's.
        if (module->encode(&request, collect, &files, error, sizeof error) != 0) {
            progress.reset(); // its line ends before the reason
            conPrintf("%s - couldn't write %s: %s\n", writer, name.c_str(), error);
            std::fprintf(stderr, "fernwick-cli: %s: %s\n", name.c_str(), error);
            return false;
        }
    }
    progress.reset();
    return name == "-" ? writeToStdout(writer, files) : writeFiles(writer, files);
}

// Where the extension's dot stands in name, or npos when its last part has none. A leading
// dot names a hidden file, not an extension.
size_t extensionDot(const std::string& name) {
    const size_t slash = name.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > start ? dot : std::string::npos;
}

} // namespace

bool outputFormatOf(const std::string& name, OutputFormat* format) {
    const size_t dot = extensionDot(name);
    if (dot == std::string::npos) {
        if (format) *format = OUTPUT_OBJ;
        return true;
    }
    const std::string extension = name.substr(dot + 1);
    for (const auto& f : kFormats) {
        if (strcasecmp(extension.c_str(), f.extension) == 0) {
            if (format) *format = f.format;
            return true;
        }
    }
    return false;
}

bool outputsPrepare(const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        OutputFormat format;
        if (action.kind == SAVE &&
            outputFormatOf(action.operand == "-" ? "-." + gStdoutExtension : action.operand,
                           &format) &&
            format != OUTPUT_OBJ)
            return loadModule() != nullptr;
    }
    return true;
}

int outputViewNumber(const std::string& name) {
    static const char* const kViews[] = {"front", "back",   "left", "right",
                                         "top",   "bottom", "iso"};
    for (int i = 0; i < 7; ++i)
        if (name == kViews[i]) return i + 1;
    return -1;
}

bool outputCameraParse(const std::string& text, float eye[3], float centre[3]) {
    float values[6];
    const char* p = text.c_str();
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        values[i] = std::strtof(p, &end);
        if (end == p || !std::isfinite(values[i]) || *end != (i < 5 ? ',' : 0)) return false;
        p = end + 1;
    }
    for (int i = 0; i < 3; ++i) {
        eye[i] = values[i];
        centre[i] = values[3 + i];
    }
    return eye[0] != centre[0] || eye[1] != centre[1] || eye[2] != centre[2];
}

void outputsToStdout(int fd, const std::string& extension) {
    gStdoutFd = fd;
    gStdoutExtension = extension;
}

bool outputWrite(const std::string& name, const OutputSettings& size) {
    OutputFormat format = OUTPUT_OBJ;
    outputFormatOf(name == "-" ? "-." + gStdoutExtension : name, &format);
    if (format != OUTPUT_OBJ) {
        for (const auto& f : kFormats)
            if (f.format == format) return writeThroughModule(f.moduleFormat, f.writer, name, size);
    }
    // NAME.obj names the same pair of files as NAME.
    return meshExportObj(name.substr(0, extensionDot(name)).c_str(), size.yUp);
}

void outputsShutdown() {
    if (gModule) gModule->shutdown();
}
