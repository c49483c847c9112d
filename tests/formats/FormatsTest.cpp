// Every format fernwick-cli writes, read back by independent readers: assimp (`assimp
// info`) and the glTF validator; PNG renders checked pixel by pixel.
#include "../modeller/Cli.h"
#include "../modeller/TempDir.h"
#include "../support/Process.h"
#include "../support/SizeLimit.h"

#include "tools/ImageWrite.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A square tube of two rings of four (eight triangles), textured; a ring bound to itself
// (six triangles with two equal corners); and a band to a made-up range beyond the store
// (eight triangles with corners outside it). Vertex 0 lies at (1, 2, 3) with texture
// coordinate (0.25, 0.125).
constexpr char kTube[] = "void ring(int r, float z, float v) {\n"
                         "  setRangeVtx(r, 0, 1.0, 2.0, z, 0.25, v);\n"
                         "  setRangeVtx(r, 1, 1.0, 3.0, z, 0.5, v);\n"
                         "  setRangeVtx(r, 2, 0.0, 3.0, z, 0.75, v);\n"
                         "  setRangeVtx(r, 3, 0.0, 2.0, z, 1.0, v);\n"
                         "}\n"
                         "void main() { int a; int b; int junk;\n"
                         "  setTexture(\"tex.tga\");\n"
                         "  a = vertexRangeAlloc(4); b = vertexRangeAlloc(4);\n"
                         "  ring(a, 3.0, 0.125); ring(b, 5.0, 0.875);\n"
                         "  BindRange(a, b);\n"
                         "  junk = vertexRangeAlloc(3); BindRange(junk, junk);\n"
                         "  BindRange(a, 4 * 65536 + 60000);\n"
                         "}\n";

class FormatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 4 x 2 texture: red, green, blue, white over four greys.
        const std::vector<uint8_t> rgb = {255, 0,  0,  0,  255, 0,  0,  0,  255, 255, 255, 255,
                                          10,  10, 10, 20, 20,  20, 30, 30, 30,  40,  40,  40};
        imagewrite::writeTga(dir.file("tex.tga").c_str(), 4, 2, 3, rgb);
        TempDir::write(dir.file("tube.script"), kTube);
    }
    // Runs the tube script in the test's folder and writes the given outputs.
    CliResult write(const std::vector<std::string>& outputs,
                    const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-q", "tube.script"});
        for (const std::string& o : outputs)
            args.insert(args.end(), {"-o", o});
        return runCli(args, dir.path());
    }
    // assimp's reading of a file: "Vertices: N", "Faces: N", "Textures (embed.): N".
    static int assimpCount(const std::string& file, const std::string& what) {
        const std::string info = commandOutput("assimp info " + shellQuote(file) + " 2>&1");
        std::smatch m;
        const std::regex line(what + ":\\s+(\\d+)");
        return std::regex_search(info, m, line) ? std::stoi(m[1]) : -1;
    }
    // What the test's folder holds: a temporary file left behind shows up here.
    size_t entries() const {
        const std::filesystem::directory_iterator all(dir.path());
        return size_t(std::distance(begin(all), end(all)));
    }
    TempDir dir;
};

TEST_F(FormatsTest, AssimpReadsEveryFormat) {
    const CliResult r = write({"tube.glb", "tube.stl", "tube.ply"});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        const char* file;
        int vertices, faces, embeddedTextures;
    } cases[] = {
        {"tube.glb", 8, 8, 1},
        {"tube.stl", 16, 8, 0}, // STL shares no corners; assimp joins those of a side
        {"tube.ply", 8, 8, 0},
    };
    for (const Case& c : cases) {
        const std::string file = dir.file(c.file);
        EXPECT_EQ(assimpCount(file, "Vertices"), c.vertices) << c.file;
        EXPECT_EQ(assimpCount(file, "Faces"), c.faces) << c.file;
        EXPECT_EQ(assimpCount(file, "Textures \\(embed.\\)"), c.embeddedTextures) << c.file;
    }
}

float floatAt(const std::string& bytes, size_t at) {
    float f;
    std::memcpy(&f, bytes.data() + at, sizeof f);
    return f;
}

// STL and PLY stay Z-up, as printers and most tools of that kind expect; PLY carries the
// texture coordinates as they are and names the texture from its own folder.
TEST_F(FormatsTest, StlAndPlyStayZUpUnlessAsked) {
    std::filesystem::create_directory(dir.file("out"));
    ASSERT_EQ(write({"out/tube.stl", "out/tube.ply"}).status, 0);
    const std::string stl = TempDir::read(dir.file("out/tube.stl"));
    ASSERT_EQ(stl.size(), 84u + 8 * 50);
    EXPECT_NE(stl.rfind("solid", 0), 0u) << "a binary STL must not look like a text one";
    uint32_t facets;
    std::memcpy(&facets, stl.data() + 80, 4);
    EXPECT_EQ(facets, 8u);
    // The first facet (a0, a1, b0) starts at vertex 0, (1, 2, 3), and faces +X, out of the
    // tube.
    EXPECT_EQ(floatAt(stl, 84), 1.0f);
    EXPECT_EQ(floatAt(stl, 84 + 12), 1.0f);
    EXPECT_EQ(floatAt(stl, 84 + 16), 2.0f);
    EXPECT_EQ(floatAt(stl, 84 + 20), 3.0f);

    const std::string ply = TempDir::read(dir.file("out/tube.ply"));
    EXPECT_EQ(ply.rfind("ply\nformat binary_little_endian 1.0\n", 0), 0u);
    EXPECT_NE(ply.find("comment TextureFile ../tex.tga\n"), std::string::npos);
    EXPECT_NE(ply.find("element vertex 8\n"), std::string::npos);
    EXPECT_NE(ply.find("element face 8\n"), std::string::npos);
    const size_t body = ply.find("end_header\n") + 11;
    const float first[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(floatAt(ply, body + 4 * i), first[i]);
    EXPECT_EQ(floatAt(ply, body + 24), 0.25f);  // s
    EXPECT_EQ(floatAt(ply, body + 28), 0.875f); // t = 1 - v: counted from the image's bottom

    // --up Y turns them as glTF is turned: (x, y, z) -> (-y, z, -x).
    ASSERT_EQ(write({"out/up.stl", "out/up.ply"}, {"--up", "Y"}).status, 0);
    const std::string upStl = TempDir::read(dir.file("out/up.stl"));
    const std::string upPly = TempDir::read(dir.file("out/up.ply"));
    const size_t upBody = upPly.find("end_header\n") + 11;
    const float turned[] = {-2, 3, -1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(floatAt(upStl, 84 + 12 + 4 * i), turned[i]);
        EXPECT_EQ(floatAt(upPly, upBody + 4 * i), turned[i]);
    }
}

// What assimp makes of a file: every corner of every face as "x y z / u v", sorted, with v
// counted from the image's bottom row as assimp has it whatever the format.
std::vector<std::string> assimpCorners(const std::string& file, const std::string& scratch) {
    commandOutput("assimp export " + shellQuote(file) + " " + shellQuote(scratch) + " 2>&1");
    std::istringstream in(TempDir::read(scratch));
    std::vector<std::string> positions, uvs, corners;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v" || kind == "vt") {
            float a = 0, b = 0, c = 0;
            words >> a >> b >> c;
            char text[96];
            std::snprintf(text, sizeof text, kind == "v" ? "%g %g %g" : "%g %g", a, b, c);
            (kind == "v" ? positions : uvs).push_back(text);
        } else if (kind == "f") {
            for (std::string corner; words >> corner;) {
                size_t p = 0, t = 0;
                std::sscanf(corner.c_str(), "%zu/%zu", &p, &t);
                if (p >= 1 && p <= positions.size() && t >= 1 && t <= uvs.size())
                    corners.push_back(positions[p - 1] + " / " + uvs[t - 1]);
            }
        }
    }
    std::sort(corners.begin(), corners.end());
    return corners;
}

// The texture lies the same way up in every format as in the window: each corner has the
// same texture coordinate in assimp's reading of OBJ, PLY, glb and gltf (here all Y-up), so
// the texel under it is the same. The window counts v from the image's top row, assimp
// from its bottom: vertex 0, at v = 0.125 in the script, reads 0.875.
TEST_F(FormatsTest, TextureTheSameWayUpInEveryFormat) {
    if (std::system("command -v assimp > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "assimp (package assimp-utils) is not installed";
    // The tube alone: OBJ keeps triangles that the other formats leave out.
    std::string tube = kTube;
    tube.erase(tube.find("  junk"), tube.find("}\n", tube.find("  junk")) - tube.find("  junk"));
    TempDir::write(dir.file("tube.script"), tube);
    ASSERT_EQ(write({"t.obj", "t.ply", "t.glb", "t.gltf"}, {"--up", "Y"}).status, 0);
    const std::vector<std::string> obj = assimpCorners(dir.file("t.obj"), dir.file("back.obj"));
    ASSERT_EQ(obj.size(), 24u); // the eight triangles of the tube
    EXPECT_NE(std::find(obj.begin(), obj.end(), "-2 3 -1 / 0.25 0.875"), obj.end());
    for (const char* other : {"t.ply", "t.glb", "t.gltf"})
        EXPECT_EQ(assimpCorners(dir.file(other), dir.file("back.obj")), obj) << other;
}

// What gltf_check.js says of a file: one line of JSON, searched with regular expressions.
std::string gltfCheck(const std::string& file) {
    const std::string node = FW_BINARY_DIR "/node";
    if (!std::filesystem::exists(node + "/node_modules/gltf-validator/package.json"))
        return "no validator in " + node + ": `make test` installs it";
    return commandOutput("node " + shellQuote(FW_SOURCE_DIR "/tests/formats/gltf_check.js") + " " +
                         shellQuote(node) + " " + shellQuote(file) + " 2>&1");
}

std::string field(const std::string& json, const std::string& name) {
    std::smatch m;
    const std::regex re("\"" + name + "\":(\\[[^\\]]*\\]|[^,}]*)");
    return std::regex_search(json, m, re) ? m[1].str() : "(missing " + name + ")";
}

// The validator finds no error and no image issue in either kind of file; the texture is a
// PNG inside the .glb and beside the .gltf; the model stands Y-up with its texture
// coordinates unchanged.
TEST_F(FormatsTest, TheGltfValidatorAcceptsBothKinds) {
    ASSERT_EQ(write({"tube.glb", "my tube.gltf"}).status, 0);
    struct Case {
        const char* file;
        const char* images;
        const char* uris; // a regular expression
    } cases[] = {
        {"tube.glb", "[\"buffer-view 4x2\"]", "\\[\"\"\\]"},
        {"my tube.gltf", "[\"external 4x2\"]", "\\[\"my%20tube_texture-[0-9a-f]{8}\\.png\"\\]"},
    };
    for (const Case& c : cases) {
        const std::string json = gltfCheck(dir.file(c.file));
        SCOPED_TRACE(json);
        EXPECT_EQ(field(json, "errors"), "0");
        EXPECT_EQ(field(json, "imageIssues"), "[]");
        EXPECT_EQ(field(json, "images"), c.images);
        EXPECT_TRUE(std::regex_match(field(json, "imageUris"), std::regex(c.uris)));
        EXPECT_EQ(field(json, "vertices"), "8");
        EXPECT_EQ(field(json, "triangles"), "8");
        EXPECT_EQ(field(json, "alphaMode"), "\"OPAQUE\"");
        EXPECT_EQ(field(json, "position"), "[-2,3,-1]"); // (1, 2, 3) turned Y-up
        EXPECT_EQ(field(json, "texcoord"), "[0.25,0.125]");
        // Vertex 0 has one triangle of the side facing +X and two facing -Y: (1, -2, 0) / sqrt(5)
        // turned Y-up.
        EXPECT_EQ(field(json, "normal").substr(0, 9), "[0.894427");
    }
    EXPECT_EQ(entries(), 6u); // tex.tga, tube.script, tube.glb, my tube.gltf, .bin, texture
}

// The files of one output land together or not at all: when the texture beside a .gltf
// cannot be written, the old .gltf stays and no .bin appears, and nothing temporary is
// left behind.
TEST_F(FormatsTest, AnOutputsFilesLandTogether) {
    // The texture's name follows its contents: a first write tells it.
    ASSERT_EQ(write({"t.gltf"}).status, 0);
    std::string texture;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("t_texture-", 0) == 0) texture = name;
        if (name.rfind("t", 0) == 0 && name != "tex.tga" && name != "tube.script")
            std::filesystem::remove(entry.path());
    }
    ASSERT_FALSE(texture.empty());
    TempDir::write(dir.file("t.gltf"), "old");
    std::filesystem::create_directory(dir.file(texture));
    const CliResult r = write({"t.gltf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fernwick-cli: " + texture + ": Is a directory\n");
    EXPECT_EQ(TempDir::read(dir.file("t.gltf")), "old");
    EXPECT_EQ(entries(), 4u); // tex.tga, tube.script, t.gltf, the texture's folder: no .bin
}

// The .gltf is put in place after the .bin and the texture it names, which are named after
// their contents, so a kill at any moment leaves a .gltf naming files that belong to it; those
// of earlier writes go once the new .gltf is in place.
TEST_F(FormatsTest, AGltfNamesItsOwnBinAfterEveryWrite) {
    std::string script = kTube;
    for (int run = 0; run < 2; ++run) {
        if (run == 1) { // another mesh and another texture
            script.replace(script.find("5.0"), 3, "7.0");
            imagewrite::writeTga(dir.file("tex.tga").c_str(), 1, 1, 3, {1, 2, 3});
        }
        TempDir::write(dir.file("tube.script"), script);
        ASSERT_EQ(write({"t.gltf"}).status, 0);
        const std::string gltf = TempDir::read(dir.file("t.gltf"));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            gltf, m, std::regex("\"byteLength\": (\\d+),\\s*\"uri\": \"(t-[0-9a-f]{8}\\.bin)\"")))
            << gltf;
        EXPECT_EQ(std::to_string(std::filesystem::file_size(dir.file(m[2].str()))), m[1].str());
        std::smatch image;
        ASSERT_TRUE(std::regex_search(gltf, image, std::regex("t_texture-[0-9a-f]{8}\\.png")));
        EXPECT_TRUE(std::filesystem::exists(dir.file(image[0].str())));
        EXPECT_EQ(entries(), 5u) << "run " << run; // tex.tga, tube.script, .gltf, .bin, texture
    }
}

// A texture with an alpha channel is blended, as the window draws it.
TEST_F(FormatsTest, AnAlphaTextureIsBlended) {
    imagewrite::writeTga(dir.file("tex.tga").c_str(), 1, 1, 4, {255, 0, 0, 128});
    ASSERT_EQ(write({"tube.glb"}).status, 0);
    const std::string json = gltfCheck(dir.file("tube.glb"));
    EXPECT_EQ(field(json, "errors"), "0") << json;
    EXPECT_EQ(field(json, "alphaMode"), "\"BLEND\"") << json;
}

TEST_F(FormatsTest, AMeshWithoutTrianglesIsNotWritten) {
    TempDir::write(dir.file("empty.script"), "void main() { int r; r = vertexRangeAlloc(3); }\n");
    for (const char* name : {"e.glb", "e.gltf", "e.stl", "e.ply"}) {
        const CliResult r = runCli({"empty.script", "-o", name}, dir.path());
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.out.find(std::string(" - couldn't write ") + name +
                             ": the mesh has no triangles to write\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err,
                  std::string("fernwick-cli: ") + name + ": the mesh has no triangles to write\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file(name)));
    }
}

// A run that writes no format of the module's starts as fast as before it: fernwick-cli
// itself needs no graphics or format library, and loads the module only for an -o that
// asks for it.
TEST_F(FormatsTest, TheModuleIsLoadedOnlyWhenAnOutputNeedsIt) {
    const std::string cli = shellQuote(FW_BINARY_DIR "/fernwick-cli");
    const std::string needed = commandOutput("readelf -d " + cli + " | grep NEEDED");
    ASSERT_NE(needed.find("libc.so"), std::string::npos) << needed;
    for (const char* library : {"assimp", "png", "GL", "EGL", "fltk", "X11"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library << " in\n" << needed;

    // The dynamic loader names every file it loads, dlopen's too.
    auto loadsModule = [&](const std::string& output) {
        const std::string loaded =
            commandOutput("cd " + shellQuote(dir.path()) + " && LD_DEBUG=files " + cli +
                          " -q tube.script -o " + output + " 2>&1");
        return loaded.find("fernwick-formats.so") != std::string::npos;
    };
    EXPECT_FALSE(loadsModule("plain"));
    EXPECT_FALSE(loadsModule("tube.obj"));
    EXPECT_TRUE(loadsModule("tube.stl"));
}

// ---------------------------------------------------------------------------------------
// Renders

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
};

Image readPng(const std::string& file) {
    Image image;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        image.width = int(png.width);
        image.height = int(png.height);
    }
    png_image_free(&png);
    return image;
}

// One square in the plane x = 0 facing the camera (-X): a fan of four triangles from its
// corners to its centre, in a solid red texture.
constexpr char kQuad[] = "void main() { int a; int c;\n"
                         "  setTexture(\"red.tga\");\n"
                         "  a = vertexRangeAlloc(4); c = vertexRangeAlloc(1);\n"
                         "  setRangeVtx(a, 0, 0.0, -1.0, -1.0, 0.0, 0.0);\n"
                         "  setRangeVtx(a, 1, 0.0, -1.0, 1.0, 0.0, 1.0);\n"
                         "  setRangeVtx(a, 2, 0.0, 1.0, 1.0, 1.0, 1.0);\n"
                         "  setRangeVtx(a, 3, 0.0, 1.0, -1.0, 1.0, 0.0);\n"
                         "  setRangeVtx(c, 0, 0.0, 0.0, 0.0, 0.5, 0.5);\n"
                         "  BindRange(a, c);\n"
                         "}\n";

// Mesa unloads its driver when the process ends, before a sanitizer build looks for leaks,
// so what the driver keeps until then is reported from an unknown module that no
// suppression can name. Renders are run without that search; the rest of the code they
// run is searched by the other tests.
class NoLeakSearchInChildren {
public:
    NoLeakSearchInChildren() {
        const char* old = std::getenv("ASAN_OPTIONS");
        saved_ = old ? old : "";
        had_ = old != nullptr;
        setenv("ASAN_OPTIONS", (saved_ + (saved_.empty() ? "" : ":") + "detect_leaks=0").c_str(),
               1);
    }
    ~NoLeakSearchInChildren() {
        if (had_)
            setenv("ASAN_OPTIONS", saved_.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }

private:
    std::string saved_;
    bool had_;
};

// With the light behind the quad (placed where the window's light stands, (30, 0, 30)),
// only the light's ambient part, 0.3, reaches its face: the known colour 0.3 x the texture. The
// background is bgcolor exactly, and the quad fills the middle of the image.
TEST_F(FormatsTest, ARenderShowsTheQuadInItsColour) {
    std::vector<uint8_t> red = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    imagewrite::writeTga(dir.file("red.tga").c_str(), 2, 2, 3, red);
    TempDir::write(dir.file("quad.script"), kQuad);
    NoLeakSearchInChildren noLeakSearch;
    const CliResult r = runCli({"-q", "-e", "bgcolor 0 0 1 1", "-e", "lightpos 30 0 30 1",
                                "quad.script", "--size", "160x120",
                                "-o", "quad.png", "-e", "useTexture 0", "-o", "white.png", "-e",
                                "lightpos -10 0 0 1", "-o", "lit.png"},
                               dir.path());
    ASSERT_EQ(r.status, 0) << r.err;

    const Image quad = readPng(dir.file("quad.png"));
    ASSERT_EQ(quad.width, 160);
    ASSERT_EQ(quad.height, 120);
    auto expectPixel = [&](const Image& image, int x, int y, int red, int green, int blue) {
        const uint8_t* p = image.at(x, y);
        EXPECT_NEAR(p[0], red, 1) << x << "," << y;
        EXPECT_NEAR(p[1], green, 1) << x << "," << y;
        EXPECT_NEAR(p[2], blue, 1) << x << "," << y;
    };
    for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {0, 119}, {159, 119}, {3, 60}, {156, 60}})
        expectPixel(quad, x, y, 0, 0, 255);
    for (auto [x, y] : {std::pair{80, 60}, {70, 55}, {90, 65}})
        expectPixel(quad, x, y, 77, 0, 0);

    // The quad's pixels span nine tenths of the image's height (a square seen from a little
    // above is taller than wide in a 4:3 image), centred.
    int top = quad.height, bottom = -1, left = quad.width, right = -1;
    for (int y = 0; y < quad.height; ++y)
        for (int x = 0; x < quad.width; ++x)
            if (quad.at(x, y)[2] < 128) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    EXPECT_NEAR(bottom - top + 1, 108, 2);
    EXPECT_NEAR(top + bottom, 119, 2);
    EXPECT_NEAR(left + right, 159, 3);
    EXPECT_LT(right - left + 1, 144);

    // Untextured, the material is white: 0.3 of white.
    const Image white = readPng(dir.file("white.png"));
    expectPixel(white, 80, 60, 77, 77, 77);
    // A light in front adds its diffuse light and a highlight.
    const Image lit = readPng(dir.file("lit.png"));
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(lit.at(80, 60)[c], 200);
    expectPixel(lit, 0, 0, 0, 0, 255);
}

// Without a light placed by -e lightpos, a render is lit from above and to the left of its
// camera, so a model is lit wherever it lies: the quad at the origin, which the window's
// light reaches only with its ambient part, is lit. --camera looks from where it is told,
// and --view from around the framed mesh: the tree's back is not its front.
TEST_F(FormatsTest, RendersTakeACameraAndALightOfTheirOwn) {
    std::vector<uint8_t> red = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    imagewrite::writeTga(dir.file("red.tga").c_str(), 2, 2, 3, red);
    TempDir::write(dir.file("quad.script"), kQuad);
    NoLeakSearchInChildren noLeakSearch;
    auto render = [&](std::vector<std::string> args, const std::string& out) {
        args.insert(args.end(), {"--size", "80x60", "-o", out});
        const CliResult r = runCli(args, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return readPng(dir.file(out));
    };
    // (A turntable's frames are read on their own below.)
    auto meanRed = [](const Image& image) {
        double sum = 0;
        for (size_t i = 0; i < image.rgb.size(); i += 3)
            sum += image.rgb[i];
        return sum / double(image.rgb.size() / 3);
    };
    const Image lit = render({"-q", "quad.script"}, "lit.png");
    ASSERT_EQ(lit.width, 80);
    EXPECT_GT(lit.at(40, 30)[0], 150); // the ambient part alone gives 77
    const Image unlit = render({"-q", "-e", "lightpos 30 0 30 1", "quad.script"}, "unlit.png");
    EXPECT_NEAR(unlit.at(40, 30)[0], 77, 1);
    EXPECT_GT(meanRed(lit), 2 * meanRed(unlit));

    // From 4 units in front, the quad (2 across) fills the middle of the image, not all of it.
    const Image near = render({"-q", "--camera=-4,0,0,0,0,0", "quad.script"}, "near.png");
    EXPECT_GT(near.at(40, 30)[0], 150);
    EXPECT_EQ(near.at(2, 30)[0], 0);

    // A turntable: frames NAME-000.png onwards, the first one the plain render's view.
    render({"-q", "--turntable=3", "quad.script"}, "spin.png");
    EXPECT_EQ(readPng(dir.file("spin-000.png")).rgb, lit.rgb);
    EXPECT_TRUE(std::filesystem::exists(dir.file("spin-002.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("spin-003.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("spin.png")));

    const std::string tree = FW_SOURCE_DIR "/data/tree.script";
    const Image front = render({"-q", "--view", "front", tree}, "front.png");
    const Image back = render({"-q", "--view=back", tree}, "back.png");
    ASSERT_EQ(front.rgb.size(), back.rgb.size());
    size_t differ = 0;
    for (size_t i = 0; i < front.rgb.size(); ++i)
        differ += std::abs(int(front.rgb[i]) - int(back.rgb[i])) > 16;
    EXPECT_GT(differ, front.rgb.size() / 50);
}

// A write that fails partway (here at a file-size limit the tool inherits) keeps the last
// good output whole and leaves nothing temporary; the console and standard error say so
// as they do for OBJ, and the run fails.
TEST_F(FormatsTest, AWriteThatFailsKeepsTheOldOutput) {
    imagewrite::writeTga(dir.file("red.tga").c_str(), 1, 1, 3, {255, 0, 0});
    TempDir::write(dir.file("quad.script"), kQuad);
    NoLeakSearchInChildren noLeakSearch;
    const struct {
        const char* name;
        const char* writer;
    } cases[] = {{"out.glb", "meshExportGlb"},
                 {"out.stl", "meshExportStl"},
                 {"out.ply", "meshExportPly"},
                 {"out.png", "meshRenderPng"}};
    for (const auto& c : cases) {
        TempDir::write(dir.file(c.name), "old");
        CliResult r;
        {
            SizeLimit limit(200, false); // the tool must not die of SIGXFSZ
            ASSERT_TRUE(limit.applied());
            r = runCli({"quad.script", "--size", "64x48", "-o", c.name}, dir.path());
        }
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.out.find(std::string(c.writer) + " - couldn't write " + c.name +
                             ": File too large\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err, std::string("fernwick-cli: ") + c.name + ": File too large\n");
        EXPECT_EQ(TempDir::read(dir.file(c.name)), "old");
    }
    EXPECT_EQ(entries(), 8u); // the four outputs, both scripts and both textures
}

} // namespace
