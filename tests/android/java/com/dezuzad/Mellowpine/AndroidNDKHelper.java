package com.dezuzad.Mellowpine;

import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The app's bridge class as the JVM harness plays it: records every message the
 * game sends and answers as the ad network would, in game time: the banner
 * height 0.5 s after "loadAdMobBanner", the interstitial closed 3 s after
 * "loadAdMobInterstitial". Answers are handed to the game on the GL thread
 * before the frame they fall due in.
 */
public final class AndroidNDKHelper {
    public static final int FRAMES_PER_SECOND = 30;
    public static final int BANNER_HEIGHT = 100;
    public static final double BANNER_DELAY = 0.5;
    public static final double INTERSTITIAL_DELAY = 3.0;

    private static final Pattern NAME = Pattern.compile("\"calling_method_name\":\"([^\"]*)\"");
    private static final List<String> received = new ArrayList<>();
    private static final List<Object[]> pending = new ArrayList<>();  // {due frame, text}
    private static long frame = 0;  // game steps run so far

    private AndroidNDKHelper() {}

    /** Called by the game, on the GL thread. */
    public static synchronized void RecieveCppMessage(String json) {
        received.add(json);
        Matcher m = NAME.matcher(json);
        String name = m.find() ? m.group(1) : "";
        if (name.equals("loadAdMobBanner")) {
            answerLater(BANNER_DELAY, "{\"calling_method_name\":\"returnFromBanner\","
                    + "\"calling_method_params\":{\"bundleid\":\"" + BANNER_HEIGHT + "\"}}");
        } else if (name.equals("loadAdMobInterstitial")) {
            answerLater(INTERSTITIAL_DELAY, "{\"calling_method_name\":\"onCloseReturn\"}");
        }
    }

    private static void answerLater(double seconds, String text) {
        pending.add(new Object[] {frame + Math.round(seconds * FRAMES_PER_SECOND), text});
    }

    /** On the GL thread before each frame: hands over the answers due by `stepsRun`. */
    public static void deliverDue(long stepsRun) {
        List<String> due = new ArrayList<>();
        synchronized (AndroidNDKHelper.class) {
            frame = stepsRun;
            for (Iterator<Object[]> it = pending.iterator(); it.hasNext();) {
                Object[] p = it.next();
                if ((Long) p[0] <= stepsRun) {
                    due.add((String) p[1]);
                    it.remove();
                }
            }
        }
        // An answer may make the game send more: those are queued for later.
        for (String text : due) CPPNativeCallHandler(text);
    }

    public static synchronized List<String> received() {
        return new ArrayList<>(received);
    }

    public static synchronized void reset() {
        received.clear();
        pending.clear();
        frame = 0;
    }

    /** Hands one message to the game at once, on the calling thread (as an SDK callback would). */
    public static void handOver(String json) {
        CPPNativeCallHandler(json);
    }

    private static native void CPPNativeCallHandler(String json);
}
