import java.util.concurrent.BlockingQueue;
import java.util.concurrent.FutureTask;
import java.util.concurrent.LinkedBlockingQueue;

/**
 * The harness's GL thread, as a GL surface view has one: it owns the GL
 * context and runs, in order, the work queued onto it (queueEvent).
 */
final class GlThread extends Thread {
    private final BlockingQueue<Runnable> queue = new LinkedBlockingQueue<>();
    private volatile boolean done = false;

    GlThread() {
        super("GLThread");
        setDaemon(true);
    }

    /** Queues work, as GLSurfaceView.queueEvent does; any thread may call it. */
    void queueEvent(Runnable r) {
        queue.add(r);
    }

    /** Queues work and waits until it has run; its exception is rethrown here. */
    void call(Runnable r) {
        FutureTask<Void> task = new FutureTask<>(r, null);
        queueEvent(task);
        try {
            task.get();
        } catch (Exception e) {
            throw new IllegalStateException("GL thread work failed", e);
        }
    }

    void finish() {
        queueEvent(() -> done = true);
    }

    @Override
    public void run() {
        while (!done) {
            try {
                queue.take().run();
            } catch (InterruptedException e) {
                return;
            }
        }
    }
}
