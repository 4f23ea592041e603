package plexivue.render;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Computes the escape counts of a job, row by row on a pool of threads. Every pixel depends
 * only on its own coordinates, so the result does not depend on the number of threads or on
 * which thread takes which row.
 */
final class Renderer {
  /** Called on the rendering caller's thread while rows complete. */
  interface Listener {
    void rowsDone(int done, int total);
  }

  private static final long REPORT_MILLIS = 200;

  private Renderer() {}

  /** Escape counts in row-major order, top row first. */
  static int[] render(Job job, int threads, Listener listener) throws InterruptedException {
    Samples samples = new Samples(job);
    int w = job.view.pixelsWide;
    int h = job.view.pixelsHigh;
    int[] counts = new int[w * h];
    AtomicInteger nextRow = new AtomicInteger();
    AtomicInteger rowsDone = new AtomicInteger();

    Runnable worker = () -> {
      Samples.Cursor cursor = samples.cursor();
      for (int row; !Thread.currentThread().isInterrupted()
          && (row = nextRow.getAndIncrement()) < h; ) {
        for (int col = 0; col < w; col++) counts[row * w + col] = cursor.count(row, col);
        rowsDone.incrementAndGet();
      }
    };

    int poolSize = Math.max(1, Math.min(threads, h));
    ExecutorService pool = Executors.newFixedThreadPool(poolSize, daemonThreads());
    try {
      List<Future<?>> workers = new ArrayList<>();
      for (int t = 0; t < poolSize; t++) workers.add(pool.submit(worker));
      for (Future<?> f : workers) {
        while (true) {
          try {
            f.get(REPORT_MILLIS, TimeUnit.MILLISECONDS);
            break;
          } catch (TimeoutException e) {
            listener.rowsDone(rowsDone.get(), h);
          }
        }
      }
      listener.rowsDone(h, h);
    } catch (ExecutionException e) {
      Throwable cause = e.getCause();
      if (cause instanceof RuntimeException) throw (RuntimeException) cause;
      if (cause instanceof Error) throw (Error) cause;
      throw new IllegalStateException(cause);
    } finally {
      pool.shutdownNow();
    }
    return counts;
  }

  // Daemon threads, so an interrupted render does not keep the JVM alive.
  private static ThreadFactory daemonThreads() {
    AtomicInteger n = new AtomicInteger();
    return r -> {
      Thread t = new Thread(r, "render-" + n.incrementAndGet());
      t.setDaemon(true);
      return t;
    };
  }
}
