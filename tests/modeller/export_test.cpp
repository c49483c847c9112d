// OBJ/MTL export: the files byte for byte, and the number text against printf's.
#include "Capture.h"
#include "TempDir.h"

#include "engine/Cvar.h"
#include "modeller/ObjExport.h"
#include "modeller/TransformStack.h"
#include "modeller/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

namespace {

// Checks that meshExportObj writes each OBJ and MTL byte for byte, with CRLF line ends, and that
// formatFixed6 matches snprintf's "%f" text. The fixture empties the global gMesh around each
// test, writes into a fresh temporary directory, and captures console output for the failure
// tests. Other cases cover faces with out-of-range indices being left out, the Y-up turn, and
// console commands. Failures are checked through console text, meshExportFailures and
// meshExportLastFailure, and by making sure old files stay untouched. kMtl is the MTL body written
// every time; a texture name adds one map_Kd line after it.
constexpr char kMtl[] = "newmtl tex\r\nKa 1 1 1\r\nKd 1 1 1\r\nKs 1 1 1\r\nillum 1\r\nNs 1\r\n";

class ExportTest : public ::testing::Test {
protected:
    // Each test writes into gMesh and global state, so both are reset first; otherwise one test's
    // vertices would leak into the next file.
    void SetUp() override {
        meshClear();
        t3dReset();
    }
    // Also clearing after the test leaves gMesh empty for whatever test runs next.
    void TearDown() override { meshClear(); }

    // Each test gets its own directory, so the entry counts later on see only that test's files.
    TempDir dir;
    // Console output goes here, and take() returns the text gathered since the last take().
    ConsoleCapture console;
};

TEST_F(ExportTest, EmptyMesh) {
    const std::string name = "empty";
    const std::string base = dir.file(name);
    ASSERT_TRUE(meshExportObj(base.c_str()));
    // With no vertices only the header lines remain, and mtllib names the MTL by its base name,
    // not by the full path.
    EXPECT_EQ(TempDir::read(base + ".obj"), "mtllib " + name + ".mtl\r\ng g0\r\nusemtl tex\r\n");
    EXPECT_EQ(TempDir::read(base + ".mtl"), kMtl);
}

TEST_F(ExportTest, VerticesFacesAndTexture) {
    meshAllocVertices(3);
    meshSetVertex(0, 0, 0, 0, 0, 0);
    meshSetVertex(1, 1.5f, -0.25f, 0, 1, 0);
    meshSetVertex(2, 0, 2, -1e-7f, 0.125f, 1);
    // Indices are 0-based here but 1-based in the file: triangle (0, 1, 2) becomes "f 1/1/1 2/2/2
    // 3/3/3 ", trailing space included.
    meshAddTriangle(0, 1, 2);
    meshAddTriangle(0, 1, 3);  // names a vertex the file does not have: left out
    meshAddTriangle(-1, 0, 1); // likewise
    meshComputeNormals();
    // A texture name adds "map_Kd bark.tga" to the MTL; the OBJ's material lines stay the same.
    strcpy(gMesh.textureName, "bark.tga");
    const std::string base = dir.file("tri");
    ASSERT_TRUE(meshExportObj(base.c_str()));
    EXPECT_EQ(TempDir::read(base + ".obj"), "v 0.000000 0.000000 0.000000\r\n"
                                            "v 1.500000 -0.250000 0.000000\r\n"
                                            "v 0.000000 2.000000 -0.000000\r\n"
                                            // 1 - v: OBJ readers count v from the image's bottom
                                            "vt 0.000000 1.000000\r\n"
                                            "vt 1.000000 1.000000\r\n"
                                            "vt 0.125000 0.000000\r\n"
                                            "vn 0.000000 0.000000 1.000000\r\n"
                                            "vn 0.000000 0.000000 1.000000\r\n"
                                            "vn 0.000000 0.000000 1.000000\r\n"
                                            "mtllib tri.mtl\r\n"
                                                "g g0\r\n"
                                                "usemtl tex\r\n"
                                                "f 1/1/1 2/2/2 3/3/3 \r\n");
    EXPECT_EQ(TempDir::read(base + ".mtl"), std::string(kMtl) + "map_Kd bark.tga\r\n");
}

// Y-up, positions and normals turn as glTF's do: (x, y, z) -> (-y, z, -x).
TEST_F(ExportTest, YUpTurnsPositionsAndNormals) {
    meshAllocVertices(1);
    meshSetVertex(0, 1, 2, 3, 0, 0);
    gMesh.vertices[0].normal = Vector3{0, 0, 1};
    const std::string base = dir.file("up");
    // The true argument asks for Y-up: (1, 2, 3) becomes (-2, 3, -1), and the normal (0, 0, 1)
    // becomes (-0, 1, -0), printed with the signs on the zeros.
    ASSERT_TRUE(meshExportObj(base.c_str(), true));
    // 87 is the length of the three expected lines: 32 + 22 + 33 bytes.
    EXPECT_EQ(TempDir::read(base + ".obj").substr(0, 87), "v -2.000000 3.000000 -1.000000\r\n"
                                                          "vt 0.000000 1.000000\r\n"
                                                          "vn -0.000000 1.000000 -0.000000\r\n");
}

// An allocated vertex that was never set comes out as zeros, and with no meshComputeNormals its
// normal stays zero too; v = 0 still gives vt 1.
TEST_F(ExportTest, VerticesWithoutTrianglesHaveNoFaceLines) {
    meshAllocVertices(1);
    const std::string base = dir.file("dots");
    ASSERT_TRUE(meshExportObj(base.c_str()));
    EXPECT_EQ(TempDir::read(base + ".obj"), "v 0.000000 0.000000 0.000000\r\n"
                                            "vt 0.000000 1.000000\r\n"
                                            "vn 0.000000 0.000000 0.000000\r\n"
                                            "mtllib dots.mtl\r\ng g0\r\nusemtl tex\r\n");
}

TEST_F(ExportTest, LongBaseNamesAreKeptWhole) {
    // Over 255 bytes in all, in components short enough for the file system.
    std::string sub = dir.file(std::string(200, 'd'));
    std::filesystem::create_directory(sub);
    const std::string name(150, 'm');
    const std::string base = sub + "/" + name;
    // The full path runs past 255 bytes, but the mtllib line must still carry all 150 characters
    // of the base name.
    ASSERT_TRUE(meshExportObj(base.c_str()));
    EXPECT_EQ(TempDir::read(base + ".obj"), "mtllib " + name + ".mtl\r\ng g0\r\nusemtl tex\r\n");
    EXPECT_EQ(TempDir::read(base + ".mtl"), kMtl);
}

TEST_F(ExportTest, UncreatableFileIsReported) {
    // The subdirectories do not exist, so creating the OBJ fails with the system's error text.
    const std::string base = dir.file("missing/dir/mesh");
    EXPECT_FALSE(meshExportObj(base.c_str()));
    const std::string message =
        "meshExportObj - couldn't create " + base + ".obj: No such file or directory\n";
    EXPECT_EQ(console.take(), message);
    const int failures = meshExportFailures();
    // The savemesh console command prints the same message and adds one to the failure count; the
    // count is read after the first failure, so only this one is counted.
    conExecute(("savemesh " + base).c_str());
    EXPECT_EQ(console.take(), message);
    EXPECT_EQ(meshExportFailures(), failures + 1);
    // The recorded failure names the file that could not be created, with its .obj suffix.
    EXPECT_EQ(meshExportLastFailure().path, base + ".obj");
}

// The OBJ and its MTL land together or not at all.
TEST_F(ExportTest, ObjIsNotReplacedWhenItsMtlCannotBeWritten) {
    const std::string base = dir.file("pair");
    TempDir::write(base + ".obj", "old obj");
    // A directory with the MTL's name makes that file impossible to create, while the OBJ path
    // itself is writable.
    std::filesystem::create_directory(base + ".mtl");
    meshAllocVertices(1);
    EXPECT_FALSE(meshExportObj(base.c_str()));
    EXPECT_EQ(console.take(), "meshExportObj - couldn't create " + base + ".mtl: Is a directory\n");
    EXPECT_EQ(TempDir::read(base + ".obj"), "old obj");
    // The two entries are the old pair.obj and the pair.mtl directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2); // no temporary file left
}

// A name that would write lines of its own into a file (here a line break in the texture's
// name, set by another way than setTexture, which refuses such names) is refused: nothing is
// written, and the console says why.
TEST_F(ExportTest, NamesWithControlCharactersAreNotWritten) {
    meshAllocVertices(1);
    const std::string base = dir.file("named");
    strcpy(gMesh.textureName, "a.tga\nnewmtl x");
    EXPECT_FALSE(meshExportObj(base.c_str()));
    // Control characters are shown as \x and two hex digits, so the message stays on one line.
    EXPECT_EQ(console.take(), "meshExportObj - couldn't write " + base +
                                  ".obj: the name a.tga\\x0anewmtl x holds control characters\n");
    EXPECT_EQ(meshExportLastReason(), "the name a.tga\\x0anewmtl x holds control characters");
    gMesh.textureName[0] = 0;
    // Here the line break is in the base name, which would reach the OBJ through its mtllib line,
    // so that export is refused as well.
    EXPECT_FALSE(meshExportObj(dir.file("m\rx").c_str()));
    // Neither refused export left a file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              0);
    EXPECT_FALSE(meshSetTexture("b.tga\nend_header"));
    // Both messages come back together because the one from the second export was never taken.
    EXPECT_EQ(console.take(),
              "meshExportObj - couldn't write " + dir.file("m\rx") +
                  ".obj: the name m\\x0dx.mtl holds control characters\n"
                  "setTexture(b.tga\\x0aend_header): a texture name cannot hold control "
                  "characters\n");
    // The refused name leaves the texture name empty.
    EXPECT_EQ(gMesh.textureName[0], 0);
}

TEST_F(ExportTest, SavemeshCommandWritesBothFiles) {
    const std::string base = dir.file("cmd");
    // The mesh is empty after SetUp, so this only checks that the command creates both files.
    conExecute(("savemesh " + base).c_str());
    EXPECT_TRUE(std::filesystem::exists(base + ".obj"));
    EXPECT_TRUE(std::filesystem::exists(base + ".mtl"));
}

std::string printfText(float x) {
    char buf[512];
    // The float is widened to double, as varargs would do anyway; 512 bytes covers the widest
    // case, -FLT_MAX with six decimals.
    snprintf(buf, sizeof buf, "%f", static_cast<double>(x));
    return buf;
}

std::string ourText(float x) {
    char buf[kFixedFloatMax];
    // formatFixed6 returns the count of bytes written, so the buffer need not end in a null.
    return std::string(buf, formatFixed6(x, buf));
}

TEST(FixedFloatTest, SpecialValuesMatchPrintf) {
    // Cases take in signed zeros, values near the sixth decimal, huge and tiny magnitudes,
    // infinities, and NaNs of both signs.
    const float cases[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           0.5f,
                           0.0000005f,
                           -0.0000005f,
                           0.0000015f,
                           0.0000025f,
                           1e-7f,
                           -1e-7f,
                           123456.789f,
                           8388608.5f,
                           9.0e9f,
                           9.1e9f,
                           1e20f,
                           -3.4028235e38f,
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN()};
    for (float x : cases)
        EXPECT_EQ(ourText(x), printfText(x)) << x;
}

TEST(FixedFloatTest, RandomBitPatternsAndHalfwayValuesMatchPrintf) {
    // The fixed seed makes a failing value come back on every run.
    std::mt19937 gen(1234);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> small(-100.0f, 100.0f);
    for (int i = 0; i < 200000; ++i) {
        uint32_t b = bits(gen);
        float x;
        // Copying random bits into a float reaches every exponent, denormals, infinities and NaNs
        // included.
        memcpy(&x, &b, sizeof x);
        // ASSERT stops at the first mismatch and prints the bit pattern that caused it.
        ASSERT_EQ(ourText(x), printfText(x)) << b;
        const float y = small(gen);
        ASSERT_EQ(ourText(y), printfText(y)) << y;
        // Exact ties at the sixth decimal: k / 2^21 has a 5 in the seventh place
        // for odd k, which printf rounds half to even.
        const float tie =
            static_cast<float>(static_cast<int32_t>(b % 2000000) - 1000000) / 2097152.0f;
        ASSERT_EQ(ourText(tie), printfText(tie)) << tie;
    }
}

} // namespace
