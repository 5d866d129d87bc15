import com.dezuzad.Mellowpine.MellowpineLib;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;

/**
 * The app's UI thread as far as touches go: it receives motion events and posts
 * each onto the GL thread's queue, never calling the library itself.
 */
final class TouchThread extends Thread {
    private final GlThread gl;
    private final BlockingQueue<Runnable> inbox = new LinkedBlockingQueue<>();

    TouchThread(GlThread gl) {
        super("UIThread");
        this.gl = gl;
        setDaemon(true);
    }

    /** One motion event; returns once the UI thread has posted it to the GL thread. */
    void post(int action, int pointerId, float x, float y) {
        CountDownLatch posted = new CountDownLatch(1);
        inbox.add(() -> {
            gl.queueEvent(() -> MellowpineLib.touch(action, pointerId, x, y));
            posted.countDown();
        });
        try {
            posted.await();
        } catch (InterruptedException e) {
            throw new IllegalStateException(e);
        }
    }

    @Override
    public void run() {
        try {
            while (true) inbox.take().run();
        } catch (InterruptedException e) {
            // the harness is done
        }
    }
}
