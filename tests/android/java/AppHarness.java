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
 *   bad-input  the table of calls the library must refuse or survive, then
 *              stop and configure called from inside the callbacks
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
    // What the callbacks do besides recording, when set (on the GL thread, inside the call).
    volatile Runnable exitHook = null;
    volatile java.util.function.Consumer<String> logHook = null;
    volatile long tick = 0;  // the harness's clock, in 1/30 s (the audio thread reads it)
    long steps = 0;  // game steps run so far (the next frame's number)
    int width = WIDTH, height = HEIGHT;
    boolean background = false;

    final AudioPuller audio = new AudioPuller();

    /**
     * The app's audio thread: pulls renderAudio while the GL thread draws, as an
     * AudioTrack writer does, and keeps for each pull the phase of the app, the
     * harness's clock and the loudest sample.
     */
    final class AudioPuller extends Thread {
        static final int BEFORE = 0, RUNNING = 1, PAUSED = 2, STOPPED = 3, UNCHECKED = 4;
        static final int FRAMES = 512;
        volatile int phase = BEFORE;
        volatile boolean done = false;
        final List<long[]> pulls = Collections.synchronizedList(new ArrayList<>());

        AudioPuller() {
            super("AudioTrack");
            setDaemon(true);
        }

        @Override
        public void run() {
            short[] pcm = new short[FRAMES];
            while (!done) {
                int p = phase;
                long t = tick;
                java.util.Arrays.fill(pcm, (short) 1);
                MellowpineLib.renderAudio(pcm, FRAMES);
                int peak = 0;
                for (short v : pcm) peak = Math.max(peak, Math.abs(v));
                // A pull that began in one phase and ended in another tells nothing.
                if (p == phase) pulls.add(new long[] {p, t, peak});
                try {
                    Thread.sleep(1);
                } catch (InterruptedException e) {
                    return;
                }
            }
        }

        /** Sets the phase and waits until two more whole pulls were made in it. */
        void enter(int p) {
            long want = count(p) + 2;
            phase = p;
            long until = System.nanoTime() + 5 * SECOND;
            while (count(p) < want && System.nanoTime() < until) Thread.onSpinWait();
        }

        long count(int p) {
            synchronized (pulls) {
                return pulls.stream().filter(x -> x[0] == p).count();
            }
        }
    }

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
                Runnable hook = exitHook;
                if (hook != null) {
                    hook.run();
                    return;
                }
                // As an activity finishes: the end comes after the current frame.
                gl.queueEvent(() -> {
                    MellowpineLib.stop();
                    stopped = true;
                });
            }

            @Override
            public void log(String tag, String text) {
                logs.add(tag + ": " + text);
                java.util.function.Consumer<String> hook = logHook;
                if (hook != null) hook.accept(text);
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
        audio.start();
        audio.enter(AudioPuller.BEFORE);
        launch(work + "/writable-android", journal);
        audio.phase = AudioPuller.RUNNING;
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
        audio.enter(AudioPuller.STOPPED);
        audio.phase = AudioPuller.UNCHECKED;
        // Pause and stop make no GL call: run on another context, they leave its names alone.
        gl.call(() -> {
            OffscreenSurface.destroy();
            check(OffscreenSurface.create(16, 16), "no EGL surface for the last checks");
            MellowpineLib.configure(content, work + "/writable-again", SERVER, 1, null);
            MellowpineLib.surfaceChanged(width, height);
            for (int i = 0; i < 30; i++) MellowpineLib.drawFrame(nanos(i));
            OffscreenSurface.destroy();  // the context goes while paused ...
            check(OffscreenSurface.create(16, 16), "no EGL surface for the last checks");
            OffscreenSurface.makeMarkers();  // ... another one, whose names are the same numbers
            MellowpineLib.pause();
            MellowpineLib.stop();
            check(OffscreenSurface.markersAlive(), "pause or stop deleted GL names");
        });
        audio.enter(AudioPuller.STOPPED);
        audio.done = true;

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
        checkAudio(lines);
    }

    static final Pattern FIRST_SOUND =
            Pattern.compile("\"frame\":(\\d+),\"ev\":\"(?:effect|music)\",(?:\"op\":\"play\"|\"file\")");
    static final Pattern MUSIC_PLAY =
            Pattern.compile("\"frame\":(\\d+),\"ev\":\"music\",\"op\":\"play\"");

    /**
     * What the audio thread heard: nothing before the first frame, while paused
     * or after stop, nothing before the game played its first sound, and the
     * main menu's music once it has started.
     */
    void checkAudio(List<String> lines) {
        long firstSound = Long.MAX_VALUE, music = -1;
        for (String l : lines) {
            Matcher m = FIRST_SOUND.matcher(l);
            if (m.find() && firstSound == Long.MAX_VALUE) firstSound = Long.parseLong(m.group(1));
            Matcher p = MUSIC_PLAY.matcher(l);
            if (p.find() && music < 0) music = Long.parseLong(p.group(1));
        }
        check(music >= 0, "the journal has no music");
        // Frame n is the step run at tick n; a pull may read the clock a step early.
        final long heardFrom = firstSound, musicFrom = music + 2;
        long[] quietIn = new long[5], loudAfterMusic = {0};
        List<long[]> pulls;
        synchronized (audio.pulls) {
            pulls = new ArrayList<>(audio.pulls);
        }
        for (long[] p : pulls) {
            int phase = (int) p[0];
            boolean loud = p[2] > 0;
            if (phase == AudioPuller.RUNNING && p[1] + 1 < heardFrom && loud)
                failures.add("the audio thread heard sound at tick " + p[1]
                        + ", before the game's first sound in frame " + heardFrom);
            if (phase != AudioPuller.RUNNING && phase != AudioPuller.UNCHECKED && loud)
                failures.add("the audio thread heard sound " + new String[] {"before the first frame",
                        "", "while paused", "after stop"}[phase]);
            if (!loud) quietIn[phase]++;
            if (phase == AudioPuller.RUNNING && p[1] >= musicFrom && p[2] > 1000) loudAfterMusic[0]++;
        }
        check(quietIn[AudioPuller.BEFORE] >= 2 && quietIn[AudioPuller.PAUSED] >= 2
                        && quietIn[AudioPuller.STOPPED] >= 4,
                "too few silent pulls before the start, while paused or after stop: "
                        + Arrays.toString(quietIn));
        check(loudAfterMusic[0] > 0, "the main menu's music was never heard (it started in frame "
                + music + ", " + pulls.size() + " pulls)");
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
                audio.enter(AudioPuller.PAUSED);
                break;
            case "foreground":
                audio.phase = AudioPuller.RUNNING;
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

    /**
     * Each row: a call the library must refuse or survive, the log line it
     * writes, then a tap on the sound button that must toggle the sound in the
     * frame the harness's clock says (the game goes on, the clock kept count).
     */
    void badInput() throws Exception {
        Files.createDirectories(Paths.get(work));
        String journal = work + "/bad-input.jsonl";
        // Before configure the callbacks are not known yet: these lines go to
        // standard error (run_bad_input.sh looks for them there).
        gl.call(() -> {
            MellowpineLib.drawFrame(0);
            MellowpineLib.touch(0, 0, 10, 10);
            MellowpineLib.backPressed();
        });
        launch(work + "/writable", journal);
        check(!Files.readAllLines(Paths.get(journal)).isEmpty(), "nothing journaled at the start");
        frames(270);  // the main menu, ready for touches
        toggleWorks("the start");

        row("a second configure", () -> MellowpineLib.configure(content, work + "/other", SERVER, 7,
                work + "/other.jsonl"), "configure ignored: the game is already configured");
        check(!Files.exists(Paths.get(work + "/other.jsonl")), "a second configure made a journal");

        for (int[] size : new int[][] {{0, 1080}, {1920, 0}, {-1920, 1080}, {Integer.MIN_VALUE, -1}})
            row("surfaceChanged " + size[0] + "x" + size[1],
                    () -> MellowpineLib.surfaceChanged(size[0], size[1]),
                    "surfaceChanged ignored: bad size " + size[0] + "x" + size[1]);

        row("a touch and the back key while paused", () -> {
            MellowpineLib.pause();
            MellowpineLib.touch(0, 0, 960, 1040);
            MellowpineLib.backPressed();
            MellowpineLib.pause();
            MellowpineLib.resume();
        }, "touch dropped: app in background", "key dropped: app in background",
                "pause ignored: already paused");
        row("resume without pause", MellowpineLib::resume, "resume ignored: not paused");

        // The same context handed back as if it were new (an app that calls
        // surfaceRecreated with a preserved context): the old objects go
        // before new ones are made, so over a hundred calls the context holds
        // as many textures as after the first (resident memory is printed: a
        // sanitizer's quarantine keeps freed memory, so it is no measure there).
        final long now = tick - 1;
        final long[] resident = new long[2];
        final int[] textures = new int[2];
        expectLines("surfaceRecreated on the same context", () -> {
            MellowpineLib.surfaceRecreated();
            MellowpineLib.drawFrame(nanos(now));  // the same time again: no step, a draw
            resident[0] = residentKb();
            textures[0] = OffscreenSurface.liveTextures();
            for (int i = 0; i < 100; i++) {
                MellowpineLib.surfaceRecreated();
                MellowpineLib.drawFrame(nanos(now));
            }
            resident[1] = residentKb();
            textures[1] = OffscreenSurface.liveTextures();
        });
        System.err.println("100 surfaceRecreated calls on one context: textures " + textures[0]
                + " to " + textures[1] + ", resident memory " + resident[0] + " KB to "
                + resident[1] + " KB");
        check(textures[0] > 0 && textures[1] == textures[0],
                "100 surfaceRecreated calls on one context: textures from " + textures[0] + " to "
                        + textures[1]);
        toggleWorks("surfaceRecreated on the same context");

        // The clock: a time before the last step restarts it with one step; the
        // same time again runs none; an hour ahead runs three and restarts.
        final long back = tick - 300;
        expectLines("time going backwards", () -> MellowpineLib.drawFrame(nanos(back)));
        tick = back + 1;
        steps += 1;
        toggleWorks("time going backwards");
        final long same = tick - 1;
        row("the same time again", () -> MellowpineLib.drawFrame(nanos(same)));
        final long hour = tick + 3600L * AndroidNDKHelper.FRAMES_PER_SECOND;
        expectLines("an hour ahead", () -> MellowpineLib.drawFrame(nanos(hour)));
        tick = hour + 1;
        steps += 3;
        toggleWorks("an hour ahead");

        // Touches the one-finger dispatch must not take: a second finger (no
        // line), unknown actions, pointer ids outside MotionEvent's, no number.
        final float tx = 960, ty = 1040;  // the sound button's pixel
        row("a second finger", () -> {
            MellowpineLib.touch(5, 1, tx, ty);
            MellowpineLib.touch(6, 1, tx, ty);
        });
        for (int action : new int[] {4, 7, 99, -1, Integer.MAX_VALUE})
            row("action " + action, () -> MellowpineLib.touch(action, 0, tx, ty),
                    "touch ignored: unknown action " + action);
        for (int id : new int[] {-1, 32, Integer.MIN_VALUE})
            row("pointer id " + id, () -> {
                MellowpineLib.touch(0, id, tx, ty);
                MellowpineLib.touch(1, id, tx, ty);
            }, "touch ignored: pointer id " + id, "touch ignored: pointer id " + id);
        row("a point that is no number", () -> MellowpineLib.touch(0, 0, Float.NaN, ty),
                "touch ignored: point nan 1040");

        // Another thread: every call is refused and changes nothing.
        row("calls from another thread", () -> {
            Thread other = new Thread(() -> {
                MellowpineLib.drawFrame(nanos(tick));
                MellowpineLib.touch(0, 0, tx, ty);
                MellowpineLib.touch(1, 0, tx, ty);
                MellowpineLib.backPressed();
                MellowpineLib.pause();
                MellowpineLib.surfaceChanged(10, 10);
                MellowpineLib.configure(content, work, SERVER, 1, null);
                MellowpineLib.stop();
                AndroidNDKHelper.handOver(BANNER_ANSWER);
            }, "other");
            other.start();
            try {
                other.join();
            } catch (InterruptedException e) {
                throw new IllegalStateException(e);
            }
        }, "drawFrame refused: not on the GL thread", "touch refused: not on the GL thread",
                "touch refused: not on the GL thread", "backPressed refused: not on the GL thread", "pause refused: not on the GL thread",
                "surfaceChanged refused: not on the GL thread",
                "configure refused: not on the GL thread", "stop refused: not on the GL thread",
                "CPPNativeCallHandler refused: not on the GL thread");
        check(!journalHas(journal, "\"ev\":\"bridge_in\""),
                "a message from another thread reached the game");
        // On the GL thread the same message is taken.
        row("a message on the GL thread", () -> AndroidNDKHelper.handOver(BANNER_ANSWER));
        check(journalHas(journal, "\"ev\":\"bridge_in\""), "the bridge took no message");

        // After stop only configure does anything.
        gl.call(MellowpineLib::stop);
        int journaled = Files.readAllLines(Paths.get(journal)).size();
        expectLines("calls after stop", () -> {
            MellowpineLib.drawFrame(nanos(tick));
            MellowpineLib.touch(0, 0, tx, ty);
            MellowpineLib.backPressed();
            MellowpineLib.surfaceChanged(1920, 1080);
            MellowpineLib.surfaceRecreated();
            MellowpineLib.pause();
            MellowpineLib.resume();
            MellowpineLib.stop();
            AndroidNDKHelper.handOver(BANNER_ANSWER);
        }, "drawFrame ignored: the game was stopped", "touch ignored: the game was stopped",
                "backPressed ignored: the game was stopped",
                "surfaceChanged ignored: the game was stopped",
                "surfaceRecreated ignored: the game was stopped",
                "pause ignored: the game was stopped", "resume ignored: the game was stopped",
                "stop ignored: the game was stopped",
                "CPPNativeCallHandler ignored: the game was stopped");
        check(Files.readAllLines(Paths.get(journal)).size() == journaled,
                "the journal grew after stop");

        // Configure starts afresh, here without content and without a writable
        // folder (a file stands where it should be): both are logged and the
        // game starts without them, as the desktop host's does.
        long starts = logs.stream().filter(l -> l.startsWith("main: ")).count();
        Path file = Paths.get(work, "a-file");
        Files.write(file, new byte[] {1});
        String missing = work + "/no-such-content";
        String fresh = work + "/fresh.jsonl";
        expectLines("configure afresh without folders", () -> {
            MellowpineLib.configure(missing, file.toString(), SERVER, 1, fresh);
            MellowpineLib.drawFrame(0);
            MellowpineLib.surfaceRecreated();
        }, "resource folder missing: " + missing, "writable folder could not be made: " + file,
                "drawFrame ignored: no surface yet", "surfaceRecreated ignored: no surface yet");
        check(logs.stream().filter(l -> l.startsWith("main: ")).count() == starts + 1,
                "configure afresh wrote no start line");
        tick = 0;
        steps = 0;
        gl.call(() -> MellowpineLib.surfaceChanged(width, height));
        frames(30);
        List<String> lines = Files.readAllLines(Paths.get(fresh));
        check(lines.stream().anyMatch(l -> l.contains("\"frame\":0,\"ev\":\"scene\",\"screen\":\"Policy\"")),
                "the fresh start did not begin with the first-start scene");
        check(lines.stream().anyMatch(l -> l.contains("\"ev\":\"scene\",\"screen\":\"Splash\"")),
                "the fresh start did not go on to the splash");
        gl.call(MellowpineLib::stop);
        fromCallbacks();
    }

    /** A fresh game on its own folder and journal, the harness's clock at zero. */
    void relaunch(String name) {
        resetClock();
        launch(work + "/writable-" + name, work + "/" + name + ".jsonl");
    }

    /**
     * Library calls made from inside the callbacks, as an activity may make
     * them: stop and configure from exitApp (the exit dialog's "yes") and stop
     * from log. Each runs once the library call the callback came from returns.
     */
    void fromCallbacks() throws IOException {
        String again = work + "/again.jsonl";
        exitHook = () -> {
            MellowpineLib.stop();
            MellowpineLib.configure(content, work + "/writable-again", SERVER, 1, again);
        };
        relaunch("exit-stops");
        frames(276);  // the main menu, its exit dialog ready
        command(new String[] {"key", "back"}, 0);
        frames(45);
        int from = logs.size();
        tap(370, 320);  // "yes"
        exitHook = null;
        check(exits.equals(List.of(0)), "exitApp calls " + exits + ", expected [0]");
        List<String> ended = Files.readAllLines(Paths.get(work + "/exit-stops.jsonl"));
        check(!ended.isEmpty() && ended.get(ended.size() - 1).contains("\"ev\":\"exit\",\"status\":0"),
                "the stopped game's journal does not end with its exit");
        synchronized (logs) {
            for (String l : logs.subList(from, logs.size()))
                check(!l.contains("refused") && !l.contains("ignored:"), "stop and configure from exitApp: " + l);
        }
        // The configure made inside the callback has set up a new game.
        resetClock();
        gl.call(() -> MellowpineLib.surfaceChanged(width, height));
        frames(30);
        check(Files.readAllLines(Paths.get(again)).stream()
                        .anyMatch(l -> l.contains("\"frame\":0,\"ev\":\"scene\",\"screen\":\"Policy\"")),
                "the game configured from exitApp did not start");
        gl.call(MellowpineLib::stop);

        // Stop from the log callback, on a line written inside a frame step.
        relaunch("log-stops");
        logHook = text -> {
            if (!text.equals("load next scene crash")) return;
            logHook = null;
            MellowpineLib.stop();
            stopped = true;
        };
        frames(300);
        check(stopped && logHook == null, "the splash's hand-over line never came");
        logHook = null;
        expectLines("a frame after a stop from log", () -> MellowpineLib.drawFrame(nanos(tick)),
                "drawFrame ignored: the game was stopped");

        // Stop, then configure again on the same context: what a game made goes
        // with its stop, so no texture of it is left on the context.
        final int[] live = new int[2];
        gl.call(() -> {
            live[0] = OffscreenSurface.liveTextures();
            for (int round = 0; round < 3; round++) {
                MellowpineLib.configure(content, work + "/writable-rounds", SERVER, 1, null);
                MellowpineLib.surfaceChanged(width, height);
                for (int i = 0; i < 30; i++) MellowpineLib.drawFrame(nanos(i));
                MellowpineLib.stop();
            }
            live[1] = OffscreenSurface.liveTextures();
        });
        check(live[1] == live[0], "stop and configure on one context: " + live[0]
                + " textures before, " + live[1] + " after three rounds");
    }

    void resetClock() {
        exits.clear();
        stopped = false;
        tick = 0;
        steps = 0;
    }

    /** This process's resident memory (VmRSS), in KB; 0 when it cannot be read. */
    static long residentKb() {
        try {
            for (String l : Files.readAllLines(Paths.get("/proc/self/status")))
                if (l.startsWith("VmRSS:")) return Long.parseLong(l.replaceAll("[^0-9]", ""));
        } catch (IOException | NumberFormatException e) {
            return 0;
        }
        return 0;
    }

    // An ad network's answer, as its SDK hands it over.
    static final String BANNER_ANSWER = "{\"calling_method_name\":\"returnFromBanner\","
            + "\"calling_method_params\":{\"bundleid\":\"100\"}}";

    static boolean journalHas(String journal, String text) {
        try {
            return Files.readAllLines(Paths.get(journal)).stream().anyMatch(l -> l.contains(text));
        } catch (IOException e) {
            return false;
        }
    }

    /** Runs `calls` on the GL thread and checks the log lines they wrote. */
    void expectLines(String name, Runnable calls, String... lines) {
        int from = logs.size();
        gl.call(calls);
        List<String> got;
        synchronized (logs) {
            got = new ArrayList<>(logs.subList(from, logs.size()));
        }
        // A configure's own lines: the start line and the one on the server.
        got.removeIf(l -> l.startsWith("main: native game configured: ")
                || l.equals("mellowpine: no http(s) promotion server (\"offline:\"): no web request"
                        + " is sent"));
        List<String> want = new ArrayList<>();
        for (String l : lines) want.add("mellowpine: " + l);
        check(got.equals(want), name + ": logged " + got + ", expected " + want);
    }

    /** One row of the table: the calls, their log lines, then the game goes on. */
    void row(String name, Runnable calls, String... lines) throws IOException {
        expectLines(name, calls, lines);
        toggleWorks(name);
    }

    static final Pattern SOUND_STATE =
            Pattern.compile("\"frame\":(\\d+),\"ev\":\"setting\",\"key\":\"soundState\"");

    /** A tap on the sound button toggles the sound in the frame of the finger's lift. */
    void toggleWorks(String after) throws IOException {
        String journal = work + "/bad-input.jsonl";
        long lift = steps + 1;
        int before = soundStates(journal).size();
        tap(TOGGLE_X, TOGGLE_Y);
        List<Long> frames = soundStates(journal);
        check(frames.size() == before + 1 && frames.get(frames.size() - 1) == lift,
                "after " + after + ": the sound button toggled in frames " + frames
                        + ", expected one more in frame " + lift);
    }

    static List<Long> soundStates(String journal) throws IOException {
        List<Long> out = new ArrayList<>();
        for (String l : Files.readAllLines(Paths.get(journal))) {
            Matcher m = SOUND_STATE.matcher(l);
            if (m.find()) out.add(Long.parseLong(m.group(1)));
        }
        return out;
    }
}
