// Headless GLES 2 through EGL on Mesa: a pbuffer of the screen size is the
// default frame buffer, so the renderer draws exactly as it does in a window.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#include "desktop/gl_context.h"
#include "engine/base/log.h"

GlContext::~GlContext() = default;

namespace {

class HeadlessGl : public GlContext {
public:
    HeadlessGl(EGLDisplay display, EGLSurface surface, EGLContext context, int w, int h)
        : display_(display), surface_(surface), context_(context), w_(w), h_(h) {}
    ~HeadlessGl() override {
        // Work still queued in the rasteriser is finished before the context goes.
        if (eglGetCurrentContext() == context_) {
            glFinish();
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display_, context_);
        eglDestroySurface(display_, surface_);
    }
    bool makeCurrent() override {
        return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
    }
    void present() override {}
    engine::Size pixelSize() const override { return {float(w_), float(h_)}; }

private:
    EGLDisplay display_;
    EGLSurface surface_;
    EGLContext context_;
    int w_, h_;
};

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// Surfaceless Mesa first (no window system needed), then the default display.
EGLDisplay openDisplay() {
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
        }
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    return EGL_NO_DISPLAY;
}

// One display for the whole process, opened with the first context and never
// terminated: terminating it unloads Mesa's driver, and the driver loaded again
// for the next context crashed 32-bit ARM runs (once-only state of the first
// copy pointing into memory no longer mapped).
EGLDisplay sharedDisplay() {
    static const EGLDisplay display = openDisplay();
    return display;
}

}  // namespace

std::unique_ptr<GlContext> createHeadlessGl(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    EGLDisplay display = sharedDisplay();
    if (display == EGL_NO_DISPLAY) {
        engine::logLine("headless GL: no EGL display");
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_STENCIL_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1 ||
        !eglBindAPI(EGL_OPENGL_ES_API)) {
        engine::logLine("headless GL: no RGBA8/D24/S8 pbuffer config");
        return nullptr;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = surface == EGL_NO_SURFACE
                             ? EGL_NO_CONTEXT
                             : eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        engine::logLine("headless GL: context creation failed (0x%x)", unsigned(eglGetError()));
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        return nullptr;
    }
    auto gl = std::make_unique<HeadlessGl>(display, surface, context, w, h);
    if (!gl->makeCurrent()) {
        engine::logLine("headless GL: make current failed");
        return nullptr;
    }
    return gl;
}
