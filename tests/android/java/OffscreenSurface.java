/** The harness's GL surface: an off-screen EGL pbuffer current on the GL thread. */
final class OffscreenSurface {
    private OffscreenSurface() {}

    static native boolean create(int width, int height);

    static native boolean resize(int width, int height);

    static native void destroy();

    static native byte[] readPixels();
}
