package com.dezuzad.Mellowpine;

/**
 * The native game, as the app's GL surface view drives it. Every native method
 * is called on the GL thread (the renderer's callbacks, and events handed to it
 * with queueEvent); a call from any other thread is refused and logged.
 *
 * The exception: renderAudio (and audioSampleRate) may be called from any
 * thread, the app's audio thread, one thread at a time.
 *
 * Order: configure once, then surfaceChanged (the first call starts the game),
 * drawFrame for every frame, touch / backPressed / pause / resume as they come,
 * surfaceRecreated when the GL context was lost and a new one is current, and
 * stop when the activity ends. After stop only configure does anything (it
 * starts afresh).
 */
public final class MellowpineLib {
    /** What the game asks of the app; set one before configure. */
    public interface Host {
        /** Opens a link (store pages "market://...", the privacy page). */
        void openUrl(String url);

        /** The game's orderly end ("yes" in the exit dialog) with its status. */
        void exitApp(int status);

        /** One line of the game's log (tag "main" for the start, "mellowpine" otherwise). */
        void log(String tag, String text);
    }

    private static volatile Host host;

    private MellowpineLib() {}

    public static void setHost(Host h) {
        host = h;
    }

    /**
     * Sets the game up: content root (the unpacked assets), the writable folder
     * (settings, downloads, the photo), the publisher's server ("" sends no web
     * request), the seed of the game's random choices, and a journal file of
     * every game event (null for none). Callbacks are looked up here.
     */
    public static native void configure(String contentDir, String writableDir, String promoServer,
            int seed, String journalPath);

    /** The surface's size in pixels; the first call starts the game. */
    public static native void surfaceChanged(int widthPx, int heightPx);

    /** The GL context was lost and a new one is current: the game rebuilds its GL objects. */
    public static native void surfaceRecreated();

    /** Runs the game's 1/30 s steps due at this time (System.nanoTime()), then draws. */
    public static native void drawFrame(long nanos);

    /** One MotionEvent action (0 down, 1 up, 2 move, 3 cancel; 5, 6 other fingers), pixels from the top left. */
    public static native void touch(int action, int pointerId, float xPx, float yPx);

    public static native void pause();

    public static native void resume();

    public static native void backPressed();

    public static native void stop();

    /**
     * Fills pcm[0 .. frames) with the game's next mono 16-bit samples at
     * audioSampleRate(): silence before the game's first frame, while paused
     * and after stop. The one call made off the GL thread: the audio thread
     * that writes an AudioTrack calls it. A frames past the array's end fills
     * the array.
     */
    public static native void renderAudio(short[] pcm, int frames);

    /** The rate of renderAudio's samples, in Hz (22,050). */
    public static native int audioSampleRate();

    // Called by the library, on the GL thread.

    static void openUrl(String url) {
        Host h = host;
        if (h != null) h.openUrl(url);
    }

    static void exitApp(int status) {
        Host h = host;
        if (h != null) h.exitApp(status);
    }

    static void log(String tag, String text) {
        Host h = host;
        if (h != null) {
            h.log(tag, text);
        } else {
            System.err.println(tag + ": " + text);
        }
    }
}
