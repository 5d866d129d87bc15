package com.dezuzad.Mellowpine;

import java.util.ArrayList;
import java.util.List;

/**
 * Test stand-in for the app's Java part: records every message the native
 * side sends and hands messages to the native entry point.
 */
public class AndroidNDKHelper {
    private static final List<String> received = new ArrayList<>();
    // When set, the next received message is answered with this text at once.
    private static String replyOnce = null;
    // When set, the next received message throws (a failing Java part).
    private static boolean throwOnce = false;

    public static void loadLibrary(String path) { System.load(path); }

    public static void RecieveCppMessage(String json) {
        received.add(json);
        if (throwOnce) {
            throwOnce = false;
            throw new IllegalStateException("receiver failed");
        }
        String reply = replyOnce;
        replyOnce = null;
        if (reply != null)
            CPPNativeCallHandler(reply);
    }

    public static void send(String json) { CPPNativeCallHandler(json); }

    public static void setReplyOnce(String json) { replyOnce = json; }

    public static void setThrowOnce() { throwOnce = true; }

    public static int receivedCount() { return received.size(); }

    public static String received(int index) { return received.get(index); }

    public static void clear() {
        received.clear();
        replyOnce = null;
        throwOnce = false;
    }

    private static native void CPPNativeCallHandler(String json);
}
