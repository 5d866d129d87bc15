package com.dezuzad.Mellowpine;

/** An app's class without the callbacks: the library must do without them. */
public final class MellowpineLib {
    private MellowpineLib() {}

    public static native void configure(String contentDir, String writableDir, String promoServer,
            int seed, String journalPath);

    public static native void surfaceChanged(int widthPx, int heightPx);

    public static native void drawFrame(long nanos);

    public static native void touch(int action, int pointerId, float xPx, float yPx);

    public static native void stop();
}
