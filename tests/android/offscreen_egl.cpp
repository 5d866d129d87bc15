// The JVM harness's stand-in for the app's GL surface view: an off-screen EGL
// pbuffer and GLES 2 context made current on the calling (GL) thread, which can
// be resized, lost and made anew, and read back. A test library of its own,
// never linked into libmellowpine.so.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <jni.h>

#include <cstring>

namespace {

EGLDisplay gDisplay = EGL_NO_DISPLAY;
EGLConfig gConfig = nullptr;
EGLSurface gSurface = EGL_NO_SURFACE;
EGLContext gContext = EGL_NO_CONTEXT;
int gWidth = 0, gHeight = 0;

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// One display for the process, never terminated (Mesa's driver stays loaded).
bool openDisplay() {
    if (gDisplay != EGL_NO_DISPLAY) return true;
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) gDisplay = d;
        }
    }
    if (gDisplay == EGL_NO_DISPLAY) {
        EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) gDisplay = d;
    }
    if (gDisplay == EGL_NO_DISPLAY) return false;
    // The app's surface attributes: RGBA 8 each, depth 24, stencil 8.
    const EGLint attribs[] = {EGL_SURFACE_TYPE,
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
    EGLint count = 0;
    return eglChooseConfig(gDisplay, attribs, &gConfig, 1, &count) && count > 0 &&
           eglBindAPI(EGL_OPENGL_ES_API);
}

EGLSurface makeSurface(int w, int h) {
    const EGLint attribs[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    return eglCreatePbufferSurface(gDisplay, gConfig, attribs);
}

void release() {
    if (gDisplay == EGL_NO_DISPLAY) return;
    if (gContext != EGL_NO_CONTEXT) {
        glFinish();
        eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(gDisplay, gContext);
    }
    if (gSurface != EGL_NO_SURFACE) eglDestroySurface(gDisplay, gSurface);
    gContext = EGL_NO_CONTEXT;
    gSurface = EGL_NO_SURFACE;
}

}  // namespace

extern "C" {

// A new surface and context of w x h pixels, current on this thread.
JNIEXPORT jboolean JNICALL Java_OffscreenSurface_create(JNIEnv*, jclass, jint w, jint h) {
    if (!openDisplay() || w < 1 || h < 1) return JNI_FALSE;
    release();
    gSurface = makeSurface(w, h);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    if (gSurface != EGL_NO_SURFACE)
        gContext = eglCreateContext(gDisplay, gConfig, EGL_NO_CONTEXT, contextAttribs);
    if (gContext == EGL_NO_CONTEXT || !eglMakeCurrent(gDisplay, gSurface, gSurface, gContext)) {
        release();
        return JNI_FALSE;
    }
    gWidth = w;
    gHeight = h;
    return JNI_TRUE;
}

// The same context on a surface of a new size (a rotated or resized view).
JNIEXPORT jboolean JNICALL Java_OffscreenSurface_resize(JNIEnv*, jclass, jint w, jint h) {
    if (gContext == EGL_NO_CONTEXT || w < 1 || h < 1) return JNI_FALSE;
    EGLSurface next = makeSurface(w, h);
    if (next == EGL_NO_SURFACE || !eglMakeCurrent(gDisplay, next, next, gContext)) {
        if (next != EGL_NO_SURFACE) eglDestroySurface(gDisplay, next);
        return JNI_FALSE;
    }
    eglDestroySurface(gDisplay, gSurface);
    gSurface = next;
    gWidth = w;
    gHeight = h;
    return JNI_TRUE;
}

// The context and surface are gone, as when the app loses its EGL context.
JNIEXPORT void JNICALL Java_OffscreenSurface_destroy(JNIEnv*, jclass) {
    release();
}

// Makes `count` textures on the current context (names the app's own code
// would hold); markersAlive() says whether they all still exist.
GLuint gMarkers[64];
GLsizei gMarkerCount = 0;

JNIEXPORT void JNICALL Java_OffscreenSurface_makeMarkers(JNIEnv*, jclass) {
    gMarkerCount = 64;
    glGenTextures(gMarkerCount, gMarkers);
    for (GLsizei i = 0; i < gMarkerCount; ++i) {
        glBindTexture(GL_TEXTURE_2D, gMarkers[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
}

JNIEXPORT jboolean JNICALL Java_OffscreenSurface_markersAlive(JNIEnv*, jclass) {
    for (GLsizei i = 0; i < gMarkerCount; ++i)
        if (!glIsTexture(gMarkers[i])) return JNI_FALSE;
    return gMarkerCount > 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_OffscreenSurface_liveTextures(JNIEnv*, jclass) {
    jint n = 0;
    for (GLuint name = 1; name <= 65536; ++name) n += glIsTexture(name) ? 1 : 0;
    return n;
}

// The surface's pixels, bottom row first, RGBA.
JNIEXPORT jbyteArray JNICALL Java_OffscreenSurface_readPixels(JNIEnv* env, jclass) {
    if (gContext == EGL_NO_CONTEXT) return nullptr;
    const jsize size = jsize(gWidth) * jsize(gHeight) * 4;
    jbyteArray out = env->NewByteArray(size);
    if (!out) return nullptr;
    jbyte* px = env->GetByteArrayElements(out, nullptr);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gWidth, gHeight, GL_RGBA, GL_UNSIGNED_BYTE, px);
    env->ReleaseByteArrayElements(out, px, 0);
    return out;
}

}  // extern "C"
