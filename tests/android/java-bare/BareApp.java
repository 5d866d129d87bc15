import com.dezuzad.Mellowpine.MellowpineLib;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.List;

/**
 * The game driven through a MellowpineLib class that has none of the
 * callbacks: the log goes to standard error (run_bare.sh looks there), the
 * store link finds no openUrl, and the game goes on.
 *
 * usage: BareApp LIBRARY EGL_LIBRARY CONTENT_DIR WORK_DIR
 */
public final class BareApp {
    public static void main(String[] args) throws Exception {
        System.exit(run(args));
    }

    public static int run(String[] args) throws Exception {
        System.load(args[0]);
        System.load(args[1]);
        String journal = args[3] + "/bare.jsonl";
        if (!OffscreenSurface.create(240, 135)) return 2;
        MellowpineLib.configure(args[2], args[3] + "/writable", "offline:", 1, journal);
        MellowpineLib.surfaceChanged(1920, 1080);
        long n = 0;
        for (; n < 276; n++) MellowpineLib.drawFrame(n * 1_000_000_000L / 30);
        MellowpineLib.touch(0, 0, 78 * 2f, (640 - 478) * 1.6875f);  // "more fun": a store link
        MellowpineLib.drawFrame(n++ * 1_000_000_000L / 30);
        MellowpineLib.touch(1, 0, 78 * 2f, (640 - 478) * 1.6875f);
        for (int i = 0; i < 30; i++) MellowpineLib.drawFrame(n++ * 1_000_000_000L / 30);
        MellowpineLib.stop();
        List<String> lines = Files.readAllLines(Paths.get(journal));
        boolean linked = lines.stream().anyMatch(
                l -> l.contains("\"ev\":\"url\",\"url\":\"market://search?q=pub:zumkits+Studio\""));
        if (!linked) System.err.println("FAIL: the store link was not journaled");
        return linked ? 0 : 1;
    }
}
