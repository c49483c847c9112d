/*
 * Renders a mesh into an RGB pixel buffer without a window, through an EGL OpenGL context that has
 * no surface. The context is opened on the first render, kept in file-wide state and reused until
 * offscreenShutdown; each render makes its own framebuffer and uploaded texture, both released
 * when it returns. A render frames the camera on the mesh's drawable points (or looks from a given
 * eye to a centre), loads the matrices and the light, draws through the scene code, and reads the
 * image back with its top row first.
 */
#include "modeller/offscreen/OffscreenRender.h"

#include "engine/Texture.h"
#include "engine/gl/TextureGL.h"
#include "modeller/gl/SceneGL.h"
#include "modeller/offscreen/Framing.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace {

// The one display and context every render shares; the default values mean nothing is open, and
// offscreenShutdown resets to them. separateSpecular is passed on to sceneSetUp.
struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    bool separateSpecular = false;
};

Context gContext;

// Finds name as a whole word of a space-separated list: a match counts only at the list's start or
// after a space, and only when a space or the end follows, so a name that is a prefix of a longer
// one is not found. A null list gives false.
bool hasExtension(const char* list, const char* name) {
    const size_t n = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

// Mesa's surfaceless platform needs no display server; where it is missing, the default
// display still serves.
EGLDisplay openDisplay() {
    // Client extensions are asked of no display; EGL gives null where it has none, and
    // hasExtension then reports false.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay && hasExtension(client, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

// Returns at once while a context exists, so later renders reuse it. Each failure writes error,
// and once a display is open it is torn down through offscreenShutdown so the next call starts
// over.
bool openContext(std::string* error) {
    if (gContext.context != EGL_NO_CONTEXT) return true;
    gContext.display = openDisplay();
    if (gContext.display == EGL_NO_DISPLAY) {
        *error = "EGL: no display for offscreen rendering";
        return false;
    }
    // A context without a surface draws only into framebuffer objects, which is all a
    // render needs.
    const char* extensions = eglQueryString(gContext.display, EGL_EXTENSIONS);
    EGLConfig config = nullptr;
    // With EGL_KHR_no_config_context the context is made without a config; otherwise the first
    // config able to render desktop OpenGL is taken, and a failed choice leaves config null.
    if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(gContext.display, attributes, &config, 1, &count) || count < 1)
            config = nullptr;
    }
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
        *error = "EGL: no OpenGL context without a surface";
        offscreenShutdown();
        return false;
    }
    gContext.context = eglCreateContext(gContext.display, config, EGL_NO_CONTEXT, nullptr);
    if (gContext.context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(gContext.display, EGL_NO_SURFACE, EGL_NO_SURFACE, gContext.context)) {
        *error = "EGL: cannot make an OpenGL context";
        offscreenShutdown();
        return false;
    }
    // Read only after eglMakeCurrent, since glGetString needs a current context.
    const char* gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    gContext.separateSpecular = hasExtension(gl, "GL_EXT_separate_specular_color");
    if (!hasExtension(gl, "GL_ARB_framebuffer_object")) {
        *error = "OpenGL: no framebuffer objects";
        offscreenShutdown();
        return false;
    }
    return true;
}

// A colour and a depth buffer of the render's size, made current; released on leaving.
class Framebuffer {
public:
    // The framebuffer is bound before its renderbuffers are attached, and stays bound, so
    // complete() checks it and the draw lands in it.
    Framebuffer(int width, int height) {
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenRenderbuffers(2, renderbuffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffers_[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  renderbuffers_[1]);
    }
    // The default framebuffer is bound again before the objects are deleted.
    ~Framebuffer() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(2, renderbuffers_);
        glDeleteFramebuffers(1, &framebuffer_);
    }
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    bool complete() const {
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

private:
    GLuint framebuffer_ = 0;
    GLuint renderbuffers_[2] = {0, 0};
};

// The texture uploaded as the window uploads the mesh's: mipmapped, repeating.
class UploadedTexture {
public:
    // Only an image with pixels and 3 or 4 components is uploaded, rows of width * components
    // bytes; any other image leaves the texture unmade.
    explicit UploadedTexture(const RenderTexture& image) {
        textureInstallOpenGL(nullptr);
        if (image.pixels && (image.components == 3 || image.components == 4))
            texture_.createFromMemory(image.width, image.height,
                                      image.components == 4 ? texgl::RGBA : texgl::RGB,
                                      texgl::UNSIGNED_BYTE, image.pixels, image.components,
                                      image.width * image.components);
    }
    // Releases the texture before clearing the uploader the constructor installed.
    ~UploadedTexture() {
        texture_.release();
        textureSetUploader(nullptr);
    }
    UploadedTexture(const UploadedTexture&) = delete;
    UploadedTexture& operator=(const UploadedTexture&) = delete;

    unsigned name() const { return texture_.texName; }

private:
    Texture texture_;
};

} // namespace

// Fails with a message when no context opens, the framebuffer of this size is incomplete, or
// OpenGL reports an error; on success rgb holds width * height * 3 bytes.
bool offscreenRender(const Mesh& mesh, const RenderLook& look, const RenderCamera& camera,
                     const RenderTexture& texture, int width, int height,
                     std::vector<unsigned char>* rgb, std::string* error) {
    if (!openContext(error)) return false;
    Framebuffer framebuffer(width, height);
    if (!framebuffer.complete()) {
        *error = "OpenGL: cannot make a framebuffer of " + std::to_string(width) + "x" +
                 std::to_string(height);
        return false;
    }
    UploadedTexture uploaded(texture);

    glViewport(0, 0, width, height);
    sceneSetUp(gContext.separateSpecular);
    float projection[16], modelview[16];
    const std::vector<Vector3> points = renderPoints(mesh);
    // An explicit eye and centre take precedence over the framed view kind and its turn about +Z.
    const RenderView view =
        camera.lookAt
            ? renderLookAt(points, width, height, {camera.eye[0], camera.eye[1], camera.eye[2]},
                           {camera.centre[0], camera.centre[1], camera.centre[2]})
            : renderFrameTurned(points, width, height, RenderViewKind(camera.view), camera.turn);
    renderMatrices(view, projection, modelview);
    float light[4] = {look.lightpos[0], look.lightpos[1], look.lightpos[2], look.lightpos[3]};
    // The light is placed from the points' mean; with no points the loop adds nothing and the
    // middle stays at the origin. Example: an eye 10 from the middle puts a point light 10 up and
    // 10 left of the eye. The 1e-3 floor keeps it off the eye when the eye sits at the middle.
    if (camera.lightFromCamera) {
        // As far above and to the left as the eye is from the middle of what it sees.
        Vector3 middle = {0, 0, 0};
        for (const Vector3& p : points)
            vec3AddScaled(middle, p, 1.0f / float(points.size()), middle);
        Vector3 toMiddle;
        vec3Sub(middle, view.eye, toMiddle);
        const float distance = std::max(vec3Length(toMiddle), 1e-3f);
        Vector3 at = view.eye;
        vec3AddScaled(at, view.up, distance, at);
        vec3AddScaled(at, view.left, distance, at);
        light[0] = at.x;
        light[1] = at.y;
        light[2] = at.z;
        light[3] = 1;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview);
    glFrontFace(GL_CCW);

    glClearColor(look.bgcolor[0], look.bgcolor[1], look.bgcolor[2], look.bgcolor[3]);
    // The stencil is cleared as well, since the depth attachment is a combined depth and stencil
    // buffer.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    sceneDraw(mesh, light, {look.useTexture, uploaded.name(), look.useBlend});
    // Waits for the draw to finish before the pixels are read.
    glFinish();

    // OpenGL's rows run from the bottom up; images from the top down.
    rgb->resize(size_t(width) * size_t(height) * 3);
    const size_t row = size_t(width) * 3;
    // Rows are read tightly packed: width 5 gives 15-byte rows with no padding to a multiple of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Each image row y is read from OpenGL row height - 1 - y: with height 100, image row 0 comes
    // from row 99.
    for (int y = 0; y < height; ++y)
        glReadPixels(0, height - 1 - y, width, 1, GL_RGB, GL_UNSIGNED_BYTE,
                     rgb->data() + size_t(y) * row);
    if (glGetError() != GL_NO_ERROR) {
        *error = "OpenGL reported an error while rendering";
        return false;
    }
    return true;
}

// Unbinds the context before destroying it, then terminates the display; with nothing open it only
// resets the state, so openContext opens afresh next time.
void offscreenShutdown() {
    if (gContext.display != EGL_NO_DISPLAY) {
        eglMakeCurrent(gContext.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (gContext.context != EGL_NO_CONTEXT)
            eglDestroyContext(gContext.display, gContext.context);
        eglTerminate(gContext.display);
    }
    gContext = Context();
}
