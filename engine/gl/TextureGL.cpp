/*
 * Connects the engine's texture loading to OpenGL. A file-local uploader forwards each
 * TextureUploader request to the matching GL or GLU call with the same arguments.
 * textureInstallOpenGL gives the engine that single instance, along with the cube-map flag
 * pointer. The engine passes its own texgl enumerants, which the compile-time check below ties to
 * the OpenGL values, so they reach GL unchanged.
 */
#include "engine/gl/TextureGL.h"

#include "engine/Texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_TEXTURE_CUBE_MAP_ARB
// GL headers that lack the cube-map names get them here, so the compile-time check can still
// compare them.
#define GL_TEXTURE_CUBE_MAP_ARB 0x8513
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB 0x8515
#endif

// Every texgl constant must equal its OpenGL counterpart, because the uploader hands them to GL
// without translation; a mismatch stops the build instead of uploading with wrong enumerants.
static_assert(texgl::TEXTURE_2D == GL_TEXTURE_2D && texgl::RGB == GL_RGB &&
                  texgl::RGBA == GL_RGBA && texgl::UNSIGNED_BYTE == GL_UNSIGNED_BYTE &&
                  texgl::BITMAP == GL_BITMAP && texgl::LUMINANCE_ALPHA == GL_LUMINANCE_ALPHA &&
                  texgl::UNPACK_ALIGNMENT == GL_UNPACK_ALIGNMENT &&
                  texgl::TEXTURE_WRAP_T == GL_TEXTURE_WRAP_T &&
                  texgl::TEXTURE_MIN_FILTER == GL_TEXTURE_MIN_FILTER &&
                  texgl::LINEAR_MIPMAP_LINEAR == GL_LINEAR_MIPMAP_LINEAR &&
                  texgl::REPEAT == GL_REPEAT && texgl::CLAMP_TO_EDGE == GL_CLAMP_TO_EDGE &&
                  texgl::TEXTURE_CUBE_MAP_ARB == GL_TEXTURE_CUBE_MAP_ARB &&
                  texgl::TEXTURE_CUBE_MAP_POSITIVE_X_ARB == GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB,
              "texture enumerants differ from the OpenGL headers");

namespace {

class GLUploader final : public TextureUploader {
public:
    const bool* cubeMapFlag = nullptr;

    // The flag is read through the pointer on every call, so a flag set after installation still
    // counts; a null pointer means no cube maps.
    bool hasCubeMap() override { return cubeMapFlag && *cubeMapFlag; }
    void enable(unsigned cap) override { glEnable(cap); }
    void disable(unsigned cap) override { glDisable(cap); }
    void pixelStore(unsigned pname, int param) override { glPixelStorei(pname, param); }
    unsigned genTexture() override {
        GLuint name = 0;
        glGenTextures(1, &name);
        return name;
    }
    void deleteTexture(unsigned name) override { glDeleteTextures(1, &name); }
    void bindTexture(unsigned target, unsigned name) override { glBindTexture(target, name); }
    void texParameter(unsigned target, unsigned pname, int param) override {
        glTexParameteri(target, pname, param);
    }
    void texImage2D(unsigned target, int level, int internalComponents, int width, int height,
                    int border, unsigned format, unsigned type, const void* pixels) override {
        glTexImage2D(target, level, internalComponents, width, height, border, format, type,
                     pixels);
    }
    void texSubImage2D(unsigned target, int level, int x, int y, int width, int height,
                       unsigned format, unsigned type, const void* pixels) override {
        glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
    }
    int build2DMipmaps(unsigned target, int components, int width, int height, unsigned format,
                       unsigned type, const void* pixels) override {
        // GLU's result is returned unchanged, 0 on success and an error code otherwise.
        return gluBuild2DMipmaps(target, components, width, height, format, type, pixels);
    }
};

// One instance for the whole process; installing again only swaps its flag pointer.
GLUploader gGLUploader;

} // namespace

void textureInstallOpenGL(const bool* hasCubeMap) {
    gGLUploader.cubeMapFlag = hasCubeMap;
    textureSetUploader(&gGLUploader);
}
