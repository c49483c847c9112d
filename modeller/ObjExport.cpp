#include "modeller/ObjExport.h"

#include "engine/AtomicFile.h"
#include "engine/Console.h"
#include "modeller/mesh.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

size_t formatFixed6(float x, char* out) {
    // A float has 24 significant bits and 10^6 = 15625 * 2^6 needs 14 more, so x * 10^6
    // is exact in a double while it stays below 2^53; rounding it to an integer, half to
    // even like printf, then gives printf's digits exactly.
    const double scaled = static_cast<double>(x) * 1e6;
    if (!(std::fabs(scaled) < 9.0e15)) {
        // Huge values, infinities and NaNs: the general conversion, which prints the same
        // text as printf.
        return static_cast<size_t>(std::to_chars(out, out + kFixedFloatMax, static_cast<double>(x),
                                                 std::chars_format::fixed, 6)
                                       .ptr -
                                   out);
    }
    uint64_t units = static_cast<uint64_t>(std::nearbyint(std::fabs(scaled)));
    char* p = out;
    if (std::signbit(x)) *p++ = '-'; // printf keeps the sign of negative values that round to 0
    const uint64_t whole = units / 1000000;
    uint32_t fraction = static_cast<uint32_t>(units % 1000000);
    p = std::to_chars(p, out + kFixedFloatMax, whole).ptr;
    *p++ = '.';
    for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return static_cast<size_t>(p + 6 - out);
}

namespace {

// Collects output in a large block and hands it to the file in big writes. After a failed
// write the file takes nothing more, and the rest is formatted for nothing.
class LineWriter {
public:
    explicit LineWriter(AtomicFile& file) : file_(file), buffer_(new char[kSize]) {}
    ~LineWriter() { flush(); }

    void text(const char* s, size_t n) {
        if (n > kSize - used_) {
            flush();
            if (n > kSize) {
                file_.write(s, n);
                return;
            }
        }
        memcpy(buffer_.get() + used_, s, n);
        used_ += n;
    }
    void text(const char* s) { text(s, strlen(s)); }
    void number(float x) {
        room();
        used_ += formatFixed6(x, buffer_.get() + used_);
    }
    void number(int32_t i) {
        room();
        used_ = static_cast<size_t>(
            std::to_chars(buffer_.get() + used_, buffer_.get() + kSize, i).ptr - buffer_.get());
    }
    void ch(char c) {
        room();
        buffer_[used_++] = c;
    }
    // "x y z" as three "%f" numbers.
    void numbers(const Vector3& p) {
        number(p.x);
        ch(' ');
        number(p.y);
        ch(' ');
        number(p.z);
    }
    void endLine() { text("\r\n", 2); }

private:
    static constexpr size_t kSize = 1 << 20;

    void room() {
        if (kSize - used_ < kFixedFloatMax) flush();
    }
    void flush() {
        if (used_) file_.write(buffer_.get(), used_);
        used_ = 0;
    }

    AtomicFile& file_;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
};

// Z-up as the window has it, or turned Y-up as glTF is: (x, y, z) -> (-y, z, -x).
Vector3 upright(const Vector3& p, bool yUp) {
    return yUp ? Vector3{-p.y, p.z, -p.x} : p;
}

void writeObj(AtomicFile& file, const std::string& mtlName, bool yUp) {
    LineWriter out(file);
    const int32_t count = meshAllocatedVertices();
    for (int32_t i = 0; i < count; ++i) {
        out.text("v ", 2);
        out.numbers(upright(gMesh.vertices[i].position, yUp));
        out.endLine();
    }
    // The window (and glTF) put v = 0 at the image's top row, OBJ readers at its bottom.
    for (int32_t i = 0; i < count; ++i) {
        out.text("vt ", 3);
        out.number(gMesh.vertices[i].u);
        out.ch(' ');
        out.number(1.0f - gMesh.vertices[i].v);
        out.endLine();
    }
    for (int32_t i = 0; i < count; ++i) {
        out.text("vn ", 3);
        out.numbers(upright(gMesh.vertices[i].normal, yUp));
        out.endLine();
    }
    out.text("mtllib ");
    out.text(mtlName.data(), mtlName.size());
    out.endLine();
    out.text("g g0\r\n");
    out.text("usemtl tex\r\n");
    for (int32_t t = 0; t < gMesh.triangleCount; ++t) {
        const MeshTriangle& tri = gMesh.triangles[t];
        // A face must name vertices that the file has.
        if (!meshTriangleInStore(tri)) continue;
        out.text("f ", 2);
        for (int32_t corner : tri.corner) {
            const int32_t number = corner + 1;
            out.number(number);
            out.ch('/');
            out.number(number);
            out.ch('/');
            out.number(number);
            out.ch(' ');
        }
        out.endLine();
    }
}

void writeMtl(AtomicFile& file, const std::string& mtlName) {
    LineWriter out(file);
    out.text("newmtl tex\r\n"
             "Ka 1 1 1\r\n"
             "Kd 1 1 1\r\n"
             "Ks 1 1 1\r\n"
             "illum 1\r\n"
             "Ns 1\r\n");
    if (gMesh.textureName[0]) {
        const std::string name = meshTextureReference(mtlName);
        out.text("map_Kd ");
        out.text(name.data(), name.size());
        out.endLine();
    }
}

} // namespace

std::string meshTextureReference(const std::string& fileName) {
    namespace fs = std::filesystem;
    const std::string name(gMesh.textureName, strnlen(gMesh.textureName, sizeof gMesh.textureName));
    if (meshTexturePath().empty()) return name; // not set through a lookup: nothing known
    std::error_code error;
    const fs::path texture = fs::weakly_canonical(fs::absolute(meshTexturePath(), error), error);
    const fs::path folder =
        fs::weakly_canonical(fs::absolute(fileName, error).parent_path(), error);
    if (error || texture.parent_path() == folder) return name;
    const fs::path relative = texture.lexically_relative(folder);
    return relative.empty() ? texture.generic_string() : relative.generic_string();
}

namespace {

int gExportFailures = 0;
FileWriteError gLastExportFailure;
std::string gLastRefusal; // why the last failure refused to write, when nothing else failed

} // namespace

bool meshExportRefused(const char* function, const std::string& path, const std::string& why) {
    conPrintf("%s - couldn't write %s: %s\n", function, path.c_str(), why.c_str());
    ++gExportFailures;
    gLastExportFailure = FileWriteError();
    gLastExportFailure.path = path;
    gLastRefusal = why;
    return false;
}

std::string meshExportLastReason() {
    return gLastRefusal.empty() ? gLastExportFailure.reason() : gLastRefusal;
}

bool meshExportFailed(const char* function, const FileWriteError& error) {
    const char* what = error.step == FileWriteError::OPEN    ? "create"
                       : error.step == FileWriteError::WRITE ? "write"
                                                             : "replace";
    conPrintf("%s - couldn't %s %s: %s\n", function, what, error.path.c_str(), error.reason());
    ++gExportFailures;
    gLastExportFailure = error;
    gLastRefusal.clear();
    return false;
}

int meshExportFailures() {
    return gExportFailures;
}

const FileWriteError& meshExportLastFailure() {
    return gLastExportFailure;
}

bool meshExportObj(const char* baseName, bool yUp) {
    const std::string objName = std::string(baseName) + ".obj";
    const std::string mtlName = std::string(baseName) + ".mtl";
    // The MTL always lies beside the OBJ, and readers look for it in the OBJ's folder: named
    // with its folder, it would be looked for in a folder below that one.
    const size_t slash = mtlName.rfind('/');
    const std::string mtlFile = slash == std::string::npos ? mtlName : mtlName.substr(slash + 1);
    // A line break in a name written into a file would end its line there and start lines
    // of the writer's choosing.
    for (const std::string& name : {mtlFile, meshTextureReference(mtlName)})
        if (meshNameHasControls(name))
            return meshExportRefused("meshExportObj", objName,
                                     "the name " + meshPrintableName(name) +
                                         " holds control characters");
    // Both files are written completely before either replaces anything, and the MTL lands
    // first, so the OBJ never names a material file that is not there.
    AtomicFile obj, mtl;
    if (!obj.open(objName)) return meshExportFailed("meshExportObj", obj.error());
    if (!mtl.open(mtlName)) return meshExportFailed("meshExportObj", mtl.error());
    writeObj(obj, mtlFile, yUp);
    writeMtl(mtl, mtlName);
    AtomicFile* files[] = {&mtl, &obj};
    FileWriteError error;
    if (!atomicCommitAll(files, &error)) return meshExportFailed("meshExportObj", error);
    return true;
}
