/*
 * Wraps the GL context of one window and loads the optional GL extensions. Init() walks five
 * platform steps in a fixed order: surface, choose format, set format, create context, make
 * current. It sets hasSurface, hasContext and active only after their steps succeed, so release(),
 * which the destructor also calls, undoes only what was made. loadGLExtensionsFrom() first fetches
 * the entry points of each extension it finds and then checks them. A flag is set only when its
 * extension is listed and its required entry points are all non-null.
 */
#include "foundation/OpenGLHandler.h"

#include "engine/Console.h"
#include "foundation/ErrorBox.h"
#include "platform/Platform.h"

#include <GL/gl.h>

#include <cstring>

// Stops at the first failing step and leaves what was made so far. The destructor's release()
// cleans it up.
bool OpenGLHandler::Init(PlatWindow* surface, bool wantDoubleBuffer) {
    window = surface;
    doubleBuffered = wantDoubleBuffer;
    if (!platGLHasSurface(window)) {
        errorBox("OpenGLHandler::Init() : GetDC() failed");
        return false;
    }
    hasSurface = true;
    if (!platGLChooseFormat(window, doubleBuffered)) {
        errorBox("OpenGLHandler::Init() : ChoosePixelFormat() failed");
        return false;
    }
    if (!platGLSetFormat(window, doubleBuffered)) {
        errorBox("OpenGLHandler::Init() : SetPixelFormat() failed");
        return false;
    }
    if (!platGLCreateContext(window)) {
        errorBox("OpenGLHandler::Init() : wglCreateContext() failed");
        return false;
    }
    hasContext = true;
    if (!platGLMakeCurrent(window)) {
        errorBox("OpenGLHandler::Init() : wglMakeCurrent() failed");
        return false;
    }
    // active goes true only once the context is current, so swap() and updateViewport() do nothing
    // before that. The first viewport then matches the view's size.
    active = true;
    updateViewport();
    return true;
}

void OpenGLHandler::release() {
    // A context made but never made current is released too.
    if (active || hasContext) platGLRelease(window);
    active = false;
    hasContext = false;
    hasSurface = false;
}

void OpenGLHandler::clear(bool colour, bool depth, bool stencil) {
    // With all three flags false the mask is 0, and glClear clears nothing. Colour and depth give
    // GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT.
    GLbitfield mask = 0;
    if (colour) mask |= GL_COLOR_BUFFER_BIT;
    if (depth) mask |= GL_DEPTH_BUFFER_BIT;
    if (stencil) mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

void OpenGLHandler::swap() {
    if (!active) return;
    if (doubleBuffered)
        platGLSwap(window);
    else
        glFlush();
}

void OpenGLHandler::setViewport(int width, int height) {
    // The cached size is what the getters report. It starts at 1 x 1 until a viewport is set.
    viewportWidth = width;
    viewportHeight = height;
    glViewport(0, 0, width, height);
}

void OpenGLHandler::updateViewport() {
    int width = 0, height = 0;
    // When the size cannot be read, the viewport keeps its previous size.
    if (active && platClientSize(window, &width, &height)) setViewport(width, height);
}

bool OpenGLHandler::hasExtension(const char* name) const {
    // A null extension string, which glGetString gives without a current context, counts as having
    // no extensions.
    return glExtensionListHas(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

bool glExtensionListHas(const char* extensions, const char* name) {
    // This is a plain substring match: "GL_EXT_fog" is found inside "GL_EXT_fog_coord".
    return extensions && name && std::strstr(extensions, name) != nullptr;
}

// ---------------------------------------------------------------------------
// Extensions

bool hasTextureCubeMap = false;
bool hasMultitexture = false;
bool hasDrawRangeElements = false;
bool hasPointParameters = false;
bool hasTextureEnvCombine = false;
bool hasSeparateSpecularColor = false;
bool hasCompiledVertexArray = false;
bool hasFogCoord = false;
bool hasTexgenReflection = false;
bool hasLightMaxExponent = false;
bool hasTexgenEmboss = false;
bool hasVertexArrayRange = false;

// The entry points start zeroed, so the slots of absent extensions stay null.
GLExtensionProcs glExtensionProcs = {};

namespace {

// Names resolve against the context current at the time of the call.
GLProc lookupCurrent(const char* name) {
    return reinterpret_cast<GLProc>(platGLProcAddress(name));
}

// Sets flag when the extension is present and every entry point in required was found.
void check(const char* extensions, const char* name, bool& flag,
           std::initializer_list<GLProc> required = {}) {
    // A missing extension leaves the flag unchanged and prints nothing.
    if (!glExtensionListHas(extensions, name)) return;
    // An empty list means presence in the string alone sets the flag.
    for (GLProc p : required)
        if (!p) return;
    flag = true;
    conPrintf("found GL extension %s\n", name);
}

} // namespace

void loadGLExtensions() {
    // The current context's extension string and the platform's lookup feed the testable core.
    loadGLExtensionsFrom(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), lookupCurrent);
}

void loadGLExtensionsFrom(const char* ext, GLProcLookup lookup) {
    GLExtensionProcs& p = glExtensionProcs;
    auto fetch = [&](const char* extension,
                     std::initializer_list<std::pair<GLProc*, const char*>> procs) {
        // The slots of an extension that is not listed are left untouched.
        if (!glExtensionListHas(ext, extension)) return;
        for (const auto& [slot, name] : procs)
            *slot = lookup(name);
    };

    // Either the ARB or the EXT name sets the one flag, and the message always names the ARB
    // extension.
    if (glExtensionListHas(ext, "GL_ARB_texture_cube_map") ||
        glExtensionListHas(ext, "GL_EXT_texture_cube_map")) {
        hasTextureCubeMap = true;
        conPrintf("found GL extension GL_ARB_texture_cube_map\n");
    }

    // fetch must run before check, because check reads the slots it fills.
    fetch("GL_ARB_multitexture", {{&p.glMultiTexCoord2fARB, "glMultiTexCoord2fARB"},
                                  {&p.glMultiTexCoord2fvARB, "glMultiTexCoord2fvARB"},
                                  {&p.glMultiTexCoord3fARB, "glMultiTexCoord3fARB"},
                                  {&p.glMultiTexCoord3fvARB, "glMultiTexCoord3fvARB"},
                                  {&p.glActiveTextureARB, "glActiveTextureARB"},
                                  {&p.glClientActiveTextureARB, "glClientActiveTextureARB"}});
    // The two 3f entry points are fetched but not required, so they may be null while the flag is
    // true.
    check(ext, "GL_ARB_multitexture", hasMultitexture,
          {p.glMultiTexCoord2fARB, p.glMultiTexCoord2fvARB, p.glActiveTextureARB,
           p.glClientActiveTextureARB});

    fetch("GL_EXT_draw_range_elements", {{&p.glDrawRangeElements, "glDrawRangeElements"}});
    check(ext, "GL_EXT_draw_range_elements", hasDrawRangeElements, {p.glDrawRangeElements});

    fetch("GL_EXT_point_parameters", {{&p.glPointParameterfEXT, "glPointParameterfEXT"},
                                      {&p.glPointParameterfvEXT, "glPointParameterfvEXT"}});
    check(ext, "GL_EXT_point_parameters", hasPointParameters,
          {p.glPointParameterfEXT, p.glPointParameterfvEXT});

    // These extensions bring no entry points, so presence alone decides.
    check(ext, "GL_ARB_texture_env_combine", hasTextureEnvCombine);
    check(ext, "GL_EXT_separate_specular_color", hasSeparateSpecularColor);

    fetch("GL_EXT_compiled_vertex_array",
          {{&p.glLockArraysEXT, "glLockArraysEXT"}, {&p.glUnlockArraysEXT, "glUnlockArraysEXT"}});
    check(ext, "GL_EXT_compiled_vertex_array", hasCompiledVertexArray,
          {p.glLockArraysEXT, p.glUnlockArraysEXT});

    fetch("GL_EXT_fog_coord", {{&p.glFogCoordfEXT, "glFogCoordfEXT"},
                               {&p.glFogCoordfvEXT, "glFogCoordfvEXT"},
                               {&p.glFogCoorddEXT, "glFogCoorddEXT"},
                               {&p.glFogCoorddvEXT, "glFogCoorddvEXT"},
                               {&p.glFogCoordPointerEXT, "glFogCoordPointerEXT"}});
    check(ext, "GL_EXT_fog_coord", hasFogCoord,
          {p.glFogCoordfEXT, p.glFogCoordfvEXT, p.glFogCoorddEXT, p.glFogCoorddvEXT,
           p.glFogCoordPointerEXT});

    check(ext, "GL_NV_texgen_reflection", hasTexgenReflection);
    check(ext, "GL_NV_light_max_exponent", hasLightMaxExponent);
    check(ext, "GL_NV_texgen_emboss", hasTexgenEmboss);

    // The memory functions of this extension belong to the window system's GL binding.
    fetch("GL_NV_vertex_array_range", {{&p.glFlushVertexArrayRangeNV, "glFlushVertexArrayRangeNV"},
                                       {&p.glVertexArrayRangeNV, "glVertexArrayRangeNV"},
                                       {&p.glXAllocateMemoryNV, "glXAllocateMemoryNV"},
                                       {&p.glXFreeMemoryNV, "glXFreeMemoryNV"}});
    // All four entry points, including the two window-system memory functions, must resolve for
    // the flag.
    check(ext, "GL_NV_vertex_array_range", hasVertexArrayRange,
          {p.glFlushVertexArrayRangeNV, p.glVertexArrayRangeNV, p.glXAllocateMemoryNV,
           p.glXFreeMemoryNV});
}
