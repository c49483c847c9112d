// errorBox's cut and sink, requestQuit, and the extension check's substring rule.
#include "NullFixture.h"
#include "foundation/OpenGLHandler.h"

#include "engine/Console.h"

#include <string>

using ErrorBoxTest = NullPlatformTest;

// Of 2000 characters, only the first 1023 reach the sink.
TEST_F(ErrorBoxTest, TextIsCutTo1023Characters) {
    const std::string long2000(2000, 'x');
    errorBox("%s", long2000.c_str());
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_EQ(errorBoxes()[0], std::string(1023, 'x'));
}

TEST_F(ErrorBoxTest, DefaultSinkIsThePlatformsBox) {
    // A null sink restores the default, which hands the formatted text to the platform's message
    // box.
    errorBoxSetSink(nullptr);
    errorBox("Could not change video mode to %dx%dx%d", 800, 600, 0);
    EXPECT_EQ(nullPlatformMessageBoxes(),
              (std::vector<std::string>{"Could not change video mode to 800x600x0"}));
}

// A second request leaves quitRequested at 1, so it acts as a flag rather than a counter.
TEST_F(ErrorBoxTest, QuitRequestsAreOneWay) {
    requestQuit();
    requestQuit();
    EXPECT_EQ(quitRequested, 1);
}

struct ExtensionCase {
    const char* list;
    const char* name;
    bool found;
};
class HasExtension : public ::testing::TestWithParam<ExtensionCase> {};

// Plain substring search: "GL_EXT_fog" is found inside "GL_EXT_fog_coord", while a name longer
// than every entry, an empty list and a null list all give false.
TEST_P(HasExtension, MatchesAnywhereWithoutWordBoundaries) {
    EXPECT_EQ(glExtensionListHas(GetParam().list, GetParam().name), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HasExtension,
    ::testing::Values(ExtensionCase{"GL_EXT_fog_coord GL_ARB_multitexture", "GL_EXT_fog", true},
                      ExtensionCase{"GL_EXT_fog_coord", "GL_EXT_fog_coord", true},
                      ExtensionCase{"GL_ARB_multitexture", "ARB_multi", true},
                      ExtensionCase{"GL_EXT_fog_coord", "GL_EXT_fog_coords", false},
                      ExtensionCase{"", "GL_EXT_fog", false},
                      ExtensionCase{nullptr, "GL_EXT_fog", false}));

namespace {
std::string printed;
// Returns its own address, so every entry point looks present; noProc returns null, so none is.
GLProc anyProc(const char*) {
    return reinterpret_cast<GLProc>(&anyProc);
}
GLProc noProc(const char*) {
    return nullptr;
}
} // namespace

// With noProc, cube map needs no entry points and is flagged, while multitexture and fog coord are
// rejected for lack of functions. The EXT cube map name is reported under its ARB name.
TEST(GLExtensions, FlagsNeedTheirEntryPointsAndPrintOneLineEach) {
    conSetOutputHook([](const char* text, void*) { printed += text; }, nullptr);
    printed.clear();
    loadGLExtensionsFrom("GL_EXT_texture_cube_map GL_ARB_multitexture GL_EXT_fog_coord", noProc);
    EXPECT_TRUE(hasTextureCubeMap);
    EXPECT_FALSE(hasMultitexture); // present, but its functions are missing
    EXPECT_FALSE(hasFogCoord);
    EXPECT_EQ(printed, "found GL extension GL_ARB_texture_cube_map\n");

    printed.clear();
    loadGLExtensionsFrom("GL_ARB_multitexture GL_EXT_separate_specular_color", anyProc);
    EXPECT_TRUE(hasMultitexture);
    EXPECT_TRUE(hasSeparateSpecularColor);
    EXPECT_FALSE(hasVertexArrayRange);
    EXPECT_EQ(printed, "found GL extension GL_ARB_multitexture\n"
                       "found GL extension GL_EXT_separate_specular_color\n");
    // Entry points are fetched only for extensions in the list.
    EXPECT_NE(glExtensionProcs.glActiveTextureARB, nullptr);
    EXPECT_EQ(glExtensionProcs.glLockArraysEXT, nullptr); // not present: not fetched

    printed.clear();
    loadGLExtensionsFrom("", anyProc);
    EXPECT_EQ(printed, "");
    // Clears the hook so console output in later tests no longer goes into printed.
    conSetOutputHook(nullptr, nullptr);
}
