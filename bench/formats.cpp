// Export speed of the interchange formats: the full store (65,536 vertices, 65,536
// triangles) written as .glb and as binary .stl, each as a ratio to our OBJ export timed
// alternately in the same run. Each contender makes its files complete on disk: the
// formats module's work (the mesh prepared, assimp's exporter, in memory) plus the atomic,
// synced write.
#include "FullStore.h"
#include "Timing.h"

#include "engine/AtomicFile.h"
#include "engine/Console.h"
#include "modeller/ObjExport.h"
#include "modeller/formats/ExportMesh.h"
#include "modeller/formats/MeshFormats.h"
#include "modeller/mesh.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As fernwick-cli writes an output: every file through the atomic writer, durable on disk
// before it replaces the old one, as meshExportObj's files are.
bool writeEncoded(MeshFormat format, const std::string& path) {
    std::vector<EncodedFile> files;
    std::string error;
    if (!meshEncode(format, exportMeshBuild(gMesh), FormatTexture(), "", path, &files, &error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::vector<std::unique_ptr<AtomicFile>> writers;
    std::vector<AtomicFile*> all;
    for (const EncodedFile& f : files) {
        writers.push_back(std::make_unique<AtomicFile>());
        all.push_back(writers.back().get());
        if (!all.back()->open(f.path) || !all.back()->write(f.bytes.data(), f.bytes.size()))
            return false;
    }
    return atomicCommitAll(all);
}

long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

} // namespace

int main() {
    conSetOutputHook([](const char*, void*) {}, nullptr);
    const std::string dir = benchFolder("formats");
    if (dir.empty()) return 1;
    const std::string base = dir + "/mesh";
    fillStore();
    if (!writeEncoded(FORMAT_GLB, base + ".glb") || !writeEncoded(FORMAT_STL, base + ".stl"))
        return 1;
    meshExportObj(base.c_str());
    std::printf("export of a full store: %d vertices, %d triangles\n", gMesh.vertexCount,
                gMesh.triangleCount);
    std::printf("  sizes: obj %ld bytes, glb %ld bytes, stl %ld bytes\n", fileSize(base + ".obj"),
                fileSize(base + ".glb"), fileSize(base + ".stl"));

    std::vector<Contender> contenders = {
        {"meshExportObj (.obj and .mtl)", [&] { meshExportObj(base.c_str()); }, {}},
        {".glb through assimp", [&] { writeEncoded(FORMAT_GLB, base + ".glb"); }, {}},
        {"binary .stl through assimp", [&] { writeEncoded(FORMAT_STL, base + ".stl"); }, {}},
    };
    timeAlternately(contenders, 9);
    printTimes(contenders);
    const double obj = contenders[0].median();
    std::printf("  %-44s %9.3f\n", ".glb / .obj", contenders[1].median() / obj);
    std::printf("  %-44s %9.3f\n", ".stl / .obj", contenders[2].median() / obj);

    for (const char* ext : {".obj", ".mtl", ".glb", ".stl"})
        unlink((base + ext).c_str());
    rmdir(dir.c_str());
    return 0;
}
