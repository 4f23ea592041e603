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

    /** Called once before the first row, with the measure of the work done. */
    default void started(WorkEstimate work) {}
  }

  private static final long REPORT_MILLIS = 200;

  private Renderer() {}

  /** Escape counts of the job's rows in row-major order, top row first. */
  static int[] render(Job job, int threads, Listener listener) throws InterruptedException {
    return render(job, threads, listener, true);
  }

  /** The same, with rows copied from their mirror image where that is exact, or not. */
  static int[] render(Job job, int threads, Listener listener, boolean mirror)
      throws InterruptedException {
    Samples samples = new Samples(job);
    int w = job.view.pixelsWide;
    int first = job.firstRow;
    int h = job.rowCount;
    int[] counts = new int[w * h];
    MirroredRows rows = new MirroredRows(
        mirror ? bandSources(Mirror.sources(job, samples.rows), first, h)
            : null, h);
    AtomicInteger nextRow = new AtomicInteger();
    AtomicInteger rowsDone = new AtomicInteger();
    WorkEstimate work = new WorkEstimate(rows.computed, h, WorkEstimate.SYSTEM_CLOCK);
    listener.started(work);

    Runnable worker = new Worker(samples, counts, w, first, rows, nextRow, rowsDone, work);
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

  /**
   * The mirror sources of a band's rows, counted from the band's first row: a row whose
   * source lies outside the band is computed itself, which gives the same counts.
   */
  static int[] bandSources(int[] source, int first, int h) {
    int[] local = new int[h];
    for (int r = 0; r < h; r++) {
      int s = source[first + r] - first;
      local[r] = s >= 0 && s < h ? s : r;
    }
    return local;
  }

  /** The rows to compute, and for each row the rows that copy it. */
  private static final class MirroredRows {
    final int[] computed;
    final int[][] copies;

    MirroredRows(int[] source, int h) {
      int[] count = new int[h];
      int n = 0;
      for (int r = 0; r < h; r++) {
        if (source == null || source[r] == r) n++;
        else count[source[r]]++;
      }
      computed = new int[n];
      copies = new int[h][];
      for (int r = 0; r < h; r++) copies[r] = new int[count[r]];
      n = 0;
      int[] filled = new int[h];
      for (int r = 0; r < h; r++) {
        if (source == null || source[r] == r) computed[n++] = r;
        else copies[source[r]][filled[source[r]]++] = r;
      }
      // Spread over the picture, so that the rows done sample it for the estimate of time left.
      WorkEstimate.spread(computed);
    }
  }

  /**
   * Takes rows until none is left, computes each and copies it to its mirror rows. The per-render
   * objects of this file are named classes, not lambdas: the first use of a lambda spins a class
   * at run time, about a millisecond each inside the render's time.
   */
  private static final class Worker implements Runnable {
    private final Samples samples;
    private final int[] counts;
    private final int w;
    private final int first;
    private final MirroredRows rows;
    private final AtomicInteger nextRow;
    private final AtomicInteger rowsDone;
    private final WorkEstimate work;

    Worker(Samples samples, int[] counts, int w, int first, MirroredRows rows,
        AtomicInteger nextRow, AtomicInteger rowsDone, WorkEstimate work) {
      this.samples = samples;
      this.counts = counts;
      this.w = w;
      this.first = first;
      this.rows = rows;
      this.nextRow = nextRow;
      this.rowsDone = rowsDone;
      this.work = work;
    }

    @Override
    public void run() {
      Samples.Cursor cursor = samples.cursor();
      for (int next; !Thread.currentThread().isInterrupted()
          && (next = nextRow.getAndIncrement()) < rows.computed.length; ) {
        int row = rows.computed[next];
        for (int col = 0; col < w; col++) counts[row * w + col] = cursor.count(first + row, col);
        for (int copy : rows.copies[row]) System.arraycopy(counts, row * w, counts, copy * w, w);
        rowsDone.addAndGet(1 + rows.copies[row].length);
        work.rowDone(row);
      }
    }
  }

  // Daemon threads, so an interrupted render does not keep the JVM alive. The name is joined
  // with concat: a + of strings is linked at run time on first use, as a lambda is.
  private static ThreadFactory daemonThreads() {
    return new ThreadFactory() {
      private final AtomicInteger n = new AtomicInteger();

      @Override
      public Thread newThread(Runnable r) {
        Thread t = new Thread(r, "render-".concat(Integer.toString(n.incrementAndGet())));
        t.setDaemon(true);
        return t;
      }
    };
  }
}
