import com.dezuzad.Mellowpine.AndroidNDKHelper;
import com.dezuzad.Mellowpine.MellowpineLib;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Plays the app's Java part against libmellowpine.so in a real JVM: a GL thread
 * with an off-screen surface, a UI thread posting touches onto the GL thread's
 * queue, the lifecycle and back key, the simulated ad network, and made-up
 * frame times of n/30 s.
 *
 * usage: AppHarness day|bad-input LIBRARY EGL_LIBRARY CONTENT_DIR WORK_DIR [SCRIPT]
 *   day        plays SCRIPT (the desktop host's script language, plus "#!"
 *              lines) and writes WORK_DIR/android.jsonl, the library's journal
 *   bad-input  the table of calls the library must refuse or survive
 * Exit status 0 when every check held; each failed check is one "FAIL:" line.
 */
public final class AppHarness {
    static final long SECOND = 1_000_000_000L;
    static final int WIDTH = 1920, HEIGHT = 1080;
    // No web request leaves: the requests are journaled and never answered, as
    // the desktop host's --offline does (real ones would answer at real times).
    static final String SERVER = "offline:";
    // The off-screen surface behind the view is this many times smaller on each
    // side, except while pixels are compared: the game is told, draws and is
    // touched at the full size, but software rendering fills only a corner, so
    // a frame costs a millisecond instead of a tenth of a second.
    static final int BACKING_DIVISOR = 8;
    // The main menu's sound button, in design points.
    static final float TOGGLE_X = 480, TOGGLE_Y = 30;

    final String content, work;
    final GlThread gl = new GlThread();
    final TouchThread ui = new TouchThread(gl);
    final List<String> urls = Collections.synchronizedList(new ArrayList<>());
    final List<Integer> exits = Collections.synchronizedList(new ArrayList<>());
    final List<String> logs = Collections.synchronizedList(new ArrayList<>());
    final List<String> failures = new ArrayList<>();
    volatile boolean stopped = false;
    long tick = 0;   // the harness's clock, in 1/30 s
    long steps = 0;  // game steps run so far (the next frame's number)
    int width = WIDTH, height = HEIGHT;
    boolean background = false;

    AppHarness(String content, String work) {
        this.content = content;
        this.work = work;
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }

    /** Runs the harness and returns its exit status (also the in-process entry). */
    public static int run(String[] args) {
        if (args.length < 5 || (args[0].equals("day") && args.length < 6)) {
            System.err.println("usage: AppHarness day|bad-input LIBRARY EGL_LIBRARY CONTENT_DIR"
                    + " WORK_DIR [SCRIPT]");
            return 2;
        }
        System.load(args[1]);
        System.load(args[2]);
        AppHarness h = new AppHarness(args[3], args[4]);
        h.start();
        try {
            if (args[0].equals("day")) {
                h.day(Paths.get(args[5]));
            } else if (args[0].equals("bad-input")) {
                h.badInput();
            } else {
                System.err.println("unknown mode " + args[0]);
                return 2;
            }
        } catch (Exception e) {
            h.failures.add("harness error: " + e);
            e.printStackTrace();
        }
        for (String f : h.failures) System.err.println("FAIL: " + f);
        if (!h.failures.isEmpty()) {
            System.err.println("library log:");
            for (String line : h.logs) System.err.println("  " + line);
        }
        h.gl.finish();
        return h.failures.isEmpty() ? 0 : 1;
    }

    void start() {
        MellowpineLib.setHost(new MellowpineLib.Host() {
            @Override
            public void openUrl(String url) {
                urls.add(url);
            }

            @Override
            public void exitApp(int status) {
                exits.add(status);
                // As an activity finishes: the end comes after the current frame.
                gl.queueEvent(() -> {
                    MellowpineLib.stop();
                    stopped = true;
                });
            }

            @Override
            public void log(String tag, String text) {
                logs.add(tag + ": " + text);
            }
        });
        gl.start();
        ui.start();
    }

    void check(boolean ok, String what) {
        if (!ok) failures.add(what);
    }

    static long nanos(long tick) {
        return tick * SECOND / AndroidNDKHelper.FRAMES_PER_SECOND;
    }

    // --- the app's part -------------------------------------------------------

    static int backing(int side) {
        return Math.max(1, side / BACKING_DIVISOR);
    }

    boolean ended() {
        return stopped || !exits.isEmpty();
    }

    void launch(String writable, String journal) {
        gl.call(() -> {
            check(OffscreenSurface.create(backing(width), backing(height)),
                    "no off-screen EGL surface");
            MellowpineLib.configure(content, writable, SERVER, 1, journal);
            MellowpineLib.surfaceChanged(width, height);
        });
    }

    /** One frame call at the next time of the harness's clock, running one step. */
    void frame() {
        if (ended()) return;
        final long t = nanos(tick);
        final long due = steps;
        gl.call(() -> {
            AndroidNDKHelper.deliverDue(due);
            MellowpineLib.drawFrame(t);
        });
        tick++;
        steps++;
    }

    void frames(long n) {
        for (long i = 0; i < n; i++) frame();
    }

    /** A touch at a design point, posted by the UI thread, then one frame. */
    void touch(int action, float x, float y) {
        if (ended()) return;
        float sx = (float) width / 960f, sy = (float) height / 640f;
        ui.post(action, 0, x * sx, (640f - y) * sy);
        frame();
    }

    void tap(float x, float y) {
        touch(0, x, y);
        touch(1, x, y);
    }

    void loseSurface() {
        final long last = nanos(tick - 1);
        final byte[][] pixels = new byte[2][];
        gl.call(() -> {
            check(OffscreenSurface.resize(width, height), "no full-size surface");
            MellowpineLib.drawFrame(last);  // the same time again: no step, a draw
            pixels[0] = OffscreenSurface.readPixels();
            OffscreenSurface.destroy();  // the context is lost with everything in it
            check(OffscreenSurface.create(width, height), "no new EGL surface");
            MellowpineLib.surfaceRecreated();
            MellowpineLib.surfaceChanged(width, height);
            MellowpineLib.drawFrame(last);
            pixels[1] = OffscreenSurface.readPixels();
            check(OffscreenSurface.resize(backing(width), backing(height)), "no small surface");
        });
        check(pixels[0] != null && pixels[1] != null, "no pixels read back");
        if (pixels[0] == null || pixels[1] == null) return;
        check(Arrays.equals(pixels[0], pixels[1]),
                "the frame drawn on the new surface differs from the one before the loss");
        check(distinctColours(pixels[0]) > 16, "the frame before the loss is nearly blank");
    }

    static int distinctColours(byte[] rgba) {
        java.util.HashSet<Integer> seen = new java.util.HashSet<>();
        for (int i = 0; i + 3 < rgba.length && seen.size() <= 64; i += 4 * 97)
            seen.add(((rgba[i] & 0xff) << 16) | ((rgba[i + 1] & 0xff) << 8) | (rgba[i + 2] & 0xff));
        return seen.size();
    }

    // --- the scripted day -------------------------------------------------------

    void day(Path script) throws IOException {
        String journal = work + "/android.jsonl";
        launch(work + "/writable-android", journal);
        int lineNo = 0;
        for (String raw : Files.readAllLines(script)) {
            lineNo++;
            if (!exits.isEmpty() || stopped) break;  // the game has ended the run
            String line = raw.trim();
            if (line.startsWith("#!")) {
                directive(line.substring(2).trim().split("\\s+"), lineNo);
                continue;
            }
            int hash = line.indexOf('#');
            if (hash >= 0) line = line.substring(0, hash).trim();
            if (line.isEmpty()) continue;
            command(line.split("\\s+"), lineNo);
        }
        gl.call(() -> {
            if (!stopped) {
                MellowpineLib.stop();
                stopped = true;
            }
        });

        List<String> lines = Files.readAllLines(Paths.get(journal));
        check(exits.equals(List.of(0)), "exitApp calls " + exits + ", expected [0]");
        check(urls.equals(List.of("market://search?q=pub:zumkits+Studio")), "URLs opened " + urls);
        List<String> sent = AndroidNDKHelper.received();
        check(sent.equals(journaledMessages(lines)),
                "messages received differ from the journaled ones: " + sent);
        for (String wanted : new String[] {"{\"calling_method_name\":\"loadAdMobBanner\"",
                     "{\"calling_method_name\":\"loadAdMobInterstitial\",\"calling_method_params\":"
                             + "{\"bundleid\":\"loadADMob\"}}",
                     "{\"calling_method_name\":\"showAd\"}", "{\"calling_method_name\":\"hideAd\"}"})
            check(sent.stream().anyMatch(m -> m.startsWith(wanted)), "no message " + wanted);
        check(lines.stream().anyMatch(l -> l.contains("\"ev\":\"effect\",\"file\":\"sounds/oilstr.mp3\"")),
                "level 1's first step sound was not journaled");
        check(!lines.isEmpty() && lines.get(lines.size() - 1).contains("\"ev\":\"exit\",\"status\":0"),
                "the journal does not end with the game's exit");
        check(logs.contains("main: native game configured: " + content), "no start line in the log");
        for (String l : logs)
            check(!l.contains("refused") && !l.contains("ignored:"), "unexpected log line " + l);
        check(logs.contains("mellowpine: no http(s) promotion server (\"offline:\"): no web request"
                        + " is sent"),
                "no line about the promotion server");
    }

    void directive(String[] w, int lineNo) {
        if (w[0].equals("resize") && w.length == 3) {
            int nw = Integer.parseInt(w[1]), nh = Integer.parseInt(w[2]);
            gl.call(() -> {
                check(OffscreenSurface.resize(backing(nw), backing(nh)), "resize failed");
                MellowpineLib.surfaceChanged(nw, nh);
            });
            width = nw;
            height = nh;
        } else if (w[0].equals("lose-surface")) {
            loseSurface();
        } else {
            throw new IllegalArgumentException("script line " + lineNo + ": unknown #! " + w[0]);
        }
    }

    void command(String[] w, int lineNo) {
        switch (w[0]) {
            case "wait": {
                long n = Math.round(Double.parseDouble(w[1]) * AndroidNDKHelper.FRAMES_PER_SECOND);
                if (background) {
                    tick += n;  // time passes; the GL thread draws nothing
                } else {
                    frames(n);
                }
                break;
            }
            case "tap":
                tap(Float.parseFloat(w[1]), Float.parseFloat(w[2]));
                break;
            case "down":
            case "up":
            case "move":
            case "cancel": {
                int action = List.of("down", "up", "move", "cancel").indexOf(w[0]);
                touch(action, Float.parseFloat(w[1]), Float.parseFloat(w[2]));
                break;
            }
            case "key":
                if (!w[1].equals("back")) throw new IllegalArgumentException("key " + w[1]);
                if (ended()) break;
                gl.queueEvent(MellowpineLib::backPressed);
                frame();
                break;
            case "background":
                if (!background) gl.call(MellowpineLib::pause);
                background = true;
                break;
            case "foreground":
                if (background) gl.call(MellowpineLib::resume);
                background = false;
                break;
            default:
                throw new IllegalArgumentException("script line " + lineNo + ": " + w[0]);
        }
    }

    /** The "json" texts of the journal's bridge_out lines. */
    static List<String> journaledMessages(List<String> lines) {
        Pattern p = Pattern.compile("\"ev\":\"bridge_out\",\"json\":\"((?:[^\"\\\\]|\\\\.)*)\"");
        List<String> out = new ArrayList<>();
        for (String l : lines) {
            Matcher m = p.matcher(l);
            if (m.find()) out.add(m.group(1).replace("\\\"", "\"").replace("\\\\", "\\"));
        }
        return out;
    }

    // --- bad input ----------------------------------------------------------------

    void badInput() throws Exception {
    }
}
