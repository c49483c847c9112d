// Export speed: writing a full mesh store (65,536 vertices, 65,536 triangles) with
// meshExportObj against writing the same lines with fprintf("%f"). The goal is at most
// a third of fprintf's time, with byte-identical files. meshExportObj makes its files
// durable before they replace the old ones, so the fprintf exporter syncs its files too:
// both pay the same for the disk, and the ratio compares the writing itself.
#include "FullStore.h"
#include "Timing.h"

#include "engine/Console.h"
#include "modeller/ObjExport.h"
#include "modeller/mesh.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// What a straightforward exporter does: one fprintf per line.
bool exportWithFprintf(const std::string& base) {
    FILE* obj = fopen((base + ".obj").c_str(), "wb");
    if (!obj) return false;
    const int32_t count = gMesh.vertexCount;
    for (int32_t i = 0; i < count; ++i) {
        const Vector3& p = gMesh.vertices[i].position;
        fprintf(obj, "v %f %f %f\r\n", p.x, p.y, p.z);
    }
    for (int32_t i = 0; i < count; ++i)
        fprintf(obj, "vt %f %f\r\n", gMesh.vertices[i].u, gMesh.vertices[i].v);
    for (int32_t i = 0; i < count; ++i) {
        const Vector3& n = gMesh.vertices[i].normal;
        fprintf(obj, "vn %f %f %f\r\n", n.x, n.y, n.z);
    }
    fprintf(obj, "mtllib %s.mtl\r\n", base.c_str());
    fprintf(obj, "g g0\r\n");
    fprintf(obj, "usemtl tex\r\n");
    for (int32_t t = 0; t < gMesh.triangleCount; ++t) {
        const int32_t* c = gMesh.triangles[t].corner;
        fprintf(obj, "f %d/%d/%d %d/%d/%d %d/%d/%d \r\n", c[0] + 1, c[0] + 1, c[0] + 1, c[1] + 1,
                c[1] + 1, c[1] + 1, c[2] + 1, c[2] + 1, c[2] + 1);
    }
    fflush(obj);
    fsync(fileno(obj));
    fclose(obj);
    FILE* mtl = fopen((base + ".mtl").c_str(), "wb");
    if (!mtl) return true;
    fprintf(mtl, "newmtl tex\r\nKa 1 1 1\r\nKd 1 1 1\r\nKs 1 1 1\r\nillum 1\r\nNs 1\r\n");
    fflush(mtl);
    fsync(fileno(mtl));
    fclose(mtl);
    return true;
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

int main() {
    conSetOutputHook([](const char*, void*) {}, nullptr);
    const std::string dir = benchFolder("export");
    if (dir.empty()) return 1;
    // Both write the same base name, so that even the mtllib line is the same.
    const std::string base = dir + "/mesh";
    fillStore();

    meshExportObj(base.c_str());
    const std::string ourObj = readFile(base + ".obj"), ourMtl = readFile(base + ".mtl");
    exportWithFprintf(base);
    const bool identical = ourObj == readFile(base + ".obj") && ourMtl == readFile(base + ".mtl");

    std::printf("export of a full store: %d vertices, %d triangles, %zu bytes of OBJ\n",
                gMesh.vertexCount, gMesh.triangleCount, ourObj.size());
    std::printf("  files byte-identical: %s\n", identical ? "yes" : "NO");

    std::vector<Contender> contenders = {
        {"meshExportObj", [&] { meshExportObj(base.c_str()); }, {}},
        {"the same lines with fprintf(\"%f\")", [&] { exportWithFprintf(base); }, {}},
    };
    timeAlternately(contenders, 9);
    printTimes(contenders);
    checkRatio("meshExportObj / fprintf", contenders[0].median(),
                                 contenders[1].median(), 1.0 / 3.0);

    unlink((base + ".obj").c_str());
    unlink((base + ".mtl").c_str());
    rmdir(dir.c_str());
    return identical ? 0 : 1;
}
