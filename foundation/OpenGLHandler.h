// The OpenGL context of the main window's view, and the extension check that runs once at
// start. Rendering code tests an extension's flag before it uses the extension.
#pragma once

struct PlatWindow;

class OpenGLHandler {
public:
    OpenGLHandler() = default;
    ~OpenGLHandler() { release(); }
    OpenGLHandler(const OpenGLHandler&) = delete;
    OpenGLHandler& operator=(const OpenGLHandler&) = delete;

    // Makes a context with RGBA, alpha, depth and stencil for the window's view and makes it
    // current. On failure shows the failing step's message with errorBox and returns false.
    bool Init(PlatWindow* window, bool doubleBuffered);
    // Releases the context; nothing when inactive.
    void release();

    // glClear with the buffers whose flag is true (also with none).
    void clear(bool colour, bool depth, bool stencil);
    // Presents the frame: a buffer swap, or a flush when single-buffered. Nothing while
    // inactive.
    void swap();
    void setViewport(int width, int height);
    // The viewport to the view's size; nothing while inactive.
    void updateViewport();

    // True when name occurs anywhere in the driver's extension string: no word boundaries,
    // so the start of a longer name matches too. Needs a current context.
    bool hasExtension(const char* name) const;

    int getViewportWidth() const { return viewportWidth; }
    int getViewportHeight() const { return viewportHeight; }
    bool isActive() const { return active; }

private:
    bool active = false;
    bool doubleBuffered = false;
    bool hasSurface = false;
    bool hasContext = false;
    PlatWindow* window = nullptr;
    int viewportWidth = 1;
    int viewportHeight = 1;
};

// The substring rule of hasExtension over a given extension string (null holds nothing).
bool glExtensionListHas(const char* extensions, const char* name);

// The extension flags, false until loadGLExtensions finds them.
extern bool hasTextureCubeMap;
extern bool hasMultitexture;
extern bool hasDrawRangeElements;
extern bool hasPointParameters;
extern bool hasTextureEnvCombine;
extern bool hasSeparateSpecularColor;
extern bool hasCompiledVertexArray;
extern bool hasFogCoord;
extern bool hasTexgenReflection;
extern bool hasLightMaxExponent;
extern bool hasTexgenEmboss;
extern bool hasVertexArrayRange;

// The extensions' entry points, fetched only when their extension is present; an entry point
// keeps its address even when its flag stays false.
using GLProc = void (*)();
struct GLExtensionProcs {
    GLProc glMultiTexCoord2fARB, glMultiTexCoord2fvARB, glMultiTexCoord3fARB, glMultiTexCoord3fvARB,
        glActiveTextureARB, glClientActiveTextureARB;
    GLProc glDrawRangeElements;
    GLProc glPointParameterfEXT, glPointParameterfvEXT;
    GLProc glLockArraysEXT, glUnlockArraysEXT;
    GLProc glFogCoordfEXT, glFogCoordfvEXT, glFogCoorddEXT, glFogCoorddvEXT, glFogCoordPointerEXT;
    GLProc glFlushVertexArrayRangeNV, glVertexArrayRangeNV, glXAllocateMemoryNV, glXFreeMemoryNV;
};
extern GLExtensionProcs glExtensionProcs;

// Checks the twelve extensions of the current context, fetches their entry points, sets the
// flags and prints "found GL extension ..." for each flag set. Once, with a current context
// and the console in place.
void loadGLExtensions();
// The same over a given extension string and entry-point lookup.
using GLProcLookup = GLProc (*)(const char* name);
void loadGLExtensionsFrom(const char* extensions, GLProcLookup lookup);
