/** The harness's GL surface: an off-screen EGL pbuffer current on the GL thread. */
final class OffscreenSurface {
    private OffscreenSurface() {}

    static native boolean create(int width, int height);

    static native boolean resize(int width, int height);

    static native void destroy();

    static native byte[] readPixels();

    /** Textures of the app's own on the current context, to see that nobody deletes them. */
    static native void makeMarkers();

    static native boolean markersAlive();

    /** How many of the texture names 1 ... 65536 name a texture on the current context. */
    static native int liveTextures();
}
