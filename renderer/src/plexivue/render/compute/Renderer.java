package plexivue.render.compute;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import plexivue.render.view.Cap;
import plexivue.render.view.Job;

/**
 * Computes the escape counts of a job, row by row on a pool of threads, by either
 * {@link Engine}; with the row engine a row is one native call. Every pixel depends only on its
 * own coordinates, so the result does not depend on the engine, the number of threads or on
 * which thread takes which row.
 */
public final class Renderer {
  /** Called on the rendering caller's thread while rows complete. */
  public interface Listener {
    void rowsDone(int done, int total);

    /** Called once before the first row, with the measure of the work done. */
    default void started(WorkEstimate work) {}
  }

  private static final long REPORT_MILLIS = 200;

  private Renderer() {}

  /** Escape counts of the job's rows in row-major order, top row first, by the row engine. */
  public static int[] render(Job job, int threads, Listener listener) throws InterruptedException {
    return render(job, threads, listener, true, Engine.ROWS, null);
  }

  /** The same, with rows copied from their mirror image where that is exact, or not. */
  public static int[] render(Job job, int threads, Listener listener, boolean mirror)
      throws InterruptedException {
    return render(job, threads, listener, mirror, Engine.ROWS, null);
  }

  /**
   * The counts by an engine, and with detail (for the job, see {@link EscapeDetail#EscapeDetail})
   * its escape detail filled too; null computes the counts alone.
   *
   * @throws IllegalArgumentException for detail with the host engine, or detail of another job
   */
  public static int[] render(Job job, int threads, Listener listener, Engine engine,
      EscapeDetail detail) throws InterruptedException {
    return render(job, threads, listener, true, engine, detail);
  }

  /** The same, mirrored or not. */
  public static int[] render(Job job, int threads, Listener listener, boolean mirror,
      Engine engine, EscapeDetail detail) throws InterruptedException {
    checkDetail(job, engine, detail);
    try (Samples samples = new Samples(job, engine)) {
      return render(samples, threads, listener, mirrored(samples, mirror), detail, null);
    }
  }

  private static MirroredRows mirrored(Samples samples, boolean mirror) {
    Job job = samples.job;
    return new MirroredRows(mirror
        ? bandSources(Mirror.sources(job, samples.rows), job.firstRow, job.rowCount) : null,
        job.rowCount);
  }

  private static void checkDetail(Job job, Engine engine, EscapeDetail detail) {
    if (detail == null) return;
    if (engine != Engine.ROWS) throw new IllegalArgumentException("escape detail needs the row engine");
    if (!detail.fits(job)) throw new IllegalArgumentException("escape detail of another job");
  }

  // With settled not null, through the states the job keeps for caps that rise, settled
  // filled as the counts are.
  private static int[] render(Samples samples, int threads, Listener listener, MirroredRows rows,
      EscapeDetail detail, byte[] settled) throws InterruptedException {
    Job job = samples.job;
    int w = job.view.pixelsWide;
    int h = job.rowCount;
    int[] counts = new int[w * h];
    AtomicInteger nextRow = new AtomicInteger();
    AtomicInteger rowsDone = new AtomicInteger();
    WorkEstimate work = new WorkEstimate(rows.computed, h, WorkEstimate.SYSTEM_CLOCK);
    listener.started(work);

    int poolSize = Math.max(1, Math.min(threads, h));
    Worker[] workers = new Worker[poolSize];
    Thread[] pool = new Thread[poolSize];
    try {
      for (int t = 0; t < poolSize; t++) {
        workers[t] = new Worker(samples, counts, detail, settled, rows, nextRow, rowsDone, work);
        pool[t] = renderThread(workers[t], t + 1);
        pool[t].start();
      }
      for (int t = 0; t < poolSize; t++) {
        while (true) {
          pool[t].join(REPORT_MILLIS);
          if (!pool[t].isAlive()) break;
          listener.rowsDone(rowsDone.get(), h);
        }
        // The join makes the worker's writes, its failure and its counts, visible here.
        Throwable cause = workers[t].failure;
        if (cause instanceof RuntimeException) throw (RuntimeException) cause;
        if (cause instanceof Error) throw (Error) cause;
        if (cause != null) throw new IllegalStateException(cause);
      }
      listener.rowsDone(h, h);
    } finally {
      for (Thread t : pool) {
        if (t != null) t.interrupt();
      }
    }
    return counts;
  }

  /**
   * A job's counts at the cap its automatic cap was raised to, the job at that cap, and which
   * samples at the cap can never escape (null when not known: the host engine).
   */
  public record Raised(Job job, int[] counts, byte[] settled) {}

  /**
   * Renders a job and raises its automatic cap from its counts ({@link Cap.Raising}), on one
   * native job whose samples at the cap keep the state of their orbits: a raise runs only the
   * passes beyond the old cap, and only for samples that can still escape. The counts, and the
   * detail when not null, are those of a render at the final cap from pass 0:
   * <ul>
   *   <li>a sample below the old cap escaped there, at any higher cap too (see
   *       {@link Cap.Raising});
   *   <li>a sample whose orbit the cycle check found repeating exactly, or whose squared norm is
   *       no number, never escapes: its count is the cap at any cap, so it takes the new cap
   *       without a pass;
   *   <li>any other sample at the cap goes on from the state its loop left at the old cap, with
   *       the passes and cycle-check comparisons the loop from pass 0 runs after the old cap's
   *       (the native {@code iterate_from}); one whose state was not kept (past the job's
   *       bound on kept states, 512 MiB) is computed again from pass 0, which gives the same.
   * </ul>
   * The raising ends as {@link Cap.Raising#next(int[], byte[])} decides, which leaves out the
   * samples proven never to escape: a view inside the set ends at its first cap once its
   * samples are seen to repeat. Mirrored rows are copied from their source rows again. With the
   * host engine, the samples at the cap are computed again from pass 0 ({@link #raise}).
   */
  public static Raised renderRaising(Job job, int threads, Listener listener, Engine engine,
      EscapeDetail detail, RaiseListener raised) throws InterruptedException {
    checkDetail(job, engine, detail);
    if (engine != Engine.ROWS) {
      int[] counts = render(job, threads, listener, engine, detail);
      return new Raised(raise(job, counts, threads, raised, engine, detail), counts, null);
    }
    try (Samples samples = new Samples(job, engine)) {
      MirroredRows rows = mirrored(samples, true);
      byte[] settled = new byte[job.view.pixelsWide * job.rowCount];
      int[] counts = render(samples, threads, listener, rows, detail, settled);
      Cap.Raising raising = new Cap.Raising(job.maxIterations);
      for (int cap; (cap = raising.next(counts, settled)) > 0; ) {
        int old = job.maxIterations;
        int n = 0;
        for (int i = 0; i < counts.length; i++) {
          if (counts[i] < old) continue;
          if (settled[i] != 0) counts[i] = cap;
          else n++;
        }
        raised.raising(old, cap, n);
        job = job.withCap(cap);
        recount(samples, cap, old, counts, settled, detail, rows, threads, raised.progress(cap));
      }
      return new Raised(job, counts, settled);
    }
  }

  /** Samples of one row a raise gives a thread at a time: short, so that no thread idles long. */
  static final int RAISE_BLOCK = 32;

  // The samples at the old cap that are not settled, at a cap, in blocks of a row's samples,
  // each block one call; a row's mirror rows are copied from it once all of its blocks are
  // done. With settled, they go on from the states the samples' job keeps; without (null),
  // they are computed again from pass 0 by samples whose job is at the cap.
  private static void recount(Samples samples, int cap, int oldCap, int[] counts,
      byte[] settled, EscapeDetail detail, MirroredRows rows, int threads, Listener listener)
      throws InterruptedException {
    int w = samples.job.view.pixelsWide;
    List<int[]> blocks = new ArrayList<>();
    List<Integer> blockRows = new ArrayList<>();
    int[] order = new int[rows.computed.length];
    int busy = 0;
    for (int row : rows.computed) {
      int[] cols = new int[w];
      int m = 0;
      for (int c = 0; c < w; c++) {
        int i = row * w + c;
        if (counts[i] >= oldCap && (settled == null || settled[i] == 0)) cols[m++] = c;
      }
      if (m == 0) continue;
      order[busy++] = row;
      for (int from = 0; from < m; from += RAISE_BLOCK) {
        blocks.add(Arrays.copyOfRange(cols, from, Math.min(m, from + RAISE_BLOCK)));
        blockRows.add(row);
      }
    }
    WorkEstimate estimate =
        new WorkEstimate(Arrays.copyOf(order, busy), samples.job.rowCount, WorkEstimate.SYSTEM_CLOCK);
    listener.started(estimate);
    // Blocks left per row: the row is done, and mirrored, when its last block is.
    AtomicInteger[] left = new AtomicInteger[samples.job.rowCount];
    for (int row : blockRows) {
      if (left[row] == null) left[row] = new AtomicInteger();
      left[row].incrementAndGet();
    }
    AtomicInteger next = new AtomicInteger();
    AtomicInteger done = new AtomicInteger();
    int total = blocks.size();
    int rowsTotal = Math.max(busy, 1);
    Throwable[] failure = new Throwable[1];
    Thread[] pool = new Thread[Math.max(1, Math.min(threads, total))];
    int stride = detail == null ? 0 : NativeRows.DETAIL_STRIDE;
    int what = detail == null ? 0 : detail.what();
    try {
      for (int t = 0; t < pool.length; t++) {
        pool[t] = renderThread(() -> {
          try {
            Samples.Block block = samples.block();
            int[] got = new int[RAISE_BLOCK];
            byte[] gotSettled = new byte[RAISE_BLOCK];
            double[] raw = detail == null ? null : new double[RAISE_BLOCK * stride];
            for (int g; !Thread.currentThread().isInterrupted() && (g = next.getAndIncrement()) < total; ) {
              int row = blockRows.get(g);
              int[] cols = blocks.get(g);
              int m = cols.length;
              if (settled == null) {
                block.compute(samples.job.firstRow + row, cols, m, got, raw, what);
              } else {
                block.computeKept(samples.job.firstRow + row, cols, m, cap, got, raw, what,
                    gotSettled);
              }
              for (int k = 0; k < m; k++) {
                int i = row * w + cols[k];
                counts[i] = got[k];
                if (settled != null) settled[i] = gotSettled[k];
                if (detail != null) detail.set(i, got[k], raw, k * stride);
              }
              if (left[row].decrementAndGet() > 0) continue;
              for (int copy : rows.copies[row]) {
                System.arraycopy(counts, row * w, counts, copy * w, w);
                if (settled != null) System.arraycopy(settled, row * w, settled, copy * w, w);
                if (detail != null) detail.mirror(row, copy);
              }
              estimate.rowDone(row);
              done.incrementAndGet();
            }
          } catch (Throwable e) {
            synchronized (failure) {
              failure[0] = e;
            }
          }
        }, t + 1);
        pool[t].start();
      }
      for (Thread t : pool) {
        while (true) {
          t.join(REPORT_MILLIS);
          if (!t.isAlive()) break;
          listener.rowsDone(done.get(), rowsTotal);
        }
      }
      listener.rowsDone(rowsTotal, rowsTotal);
    } finally {
      for (Thread t : pool) {
        if (t != null) t.interrupt();
      }
    }
    synchronized (failure) {
      if (failure[0] instanceof RuntimeException) throw (RuntimeException) failure[0];
      if (failure[0] instanceof Error) throw (Error) failure[0];
      if (failure[0] != null) throw new IllegalStateException(failure[0]);
    }
  }

  /**
   * Raises a job's automatic cap from its counts ({@link Cap.Raising}) by the row engine: at
   * each raise only the samples that reached the cap are computed again, at the higher cap,
   * into counts in place. Returns the job at the cap the raising ends on (the job itself when
   * it stays).
   */
  public static Job raise(Job job, int[] counts, int threads, RaiseListener listener)
      throws InterruptedException {
    return raise(job, counts, threads, listener, Engine.ROWS, null);
  }

  /** The same by an engine, the detail of the samples computed again updated when not null. */
  public static Job raise(Job job, int[] counts, int threads, RaiseListener listener,
      Engine engine, EscapeDetail detail) throws InterruptedException {
    checkDetail(job, engine, detail);
    Cap.Raising raising = new Cap.Raising(job.maxIterations);
    for (int cap; (cap = raising.next(counts)) > 0; ) {
      int old = job.maxIterations;
      int n = 0;
      for (int c : counts) {
        if (c >= old) n++;
      }
      listener.raising(old, cap, n);
      job = job.withCap(cap);
      try (Samples samples = new Samples(job, engine)) {
        recount(samples, cap, old, counts, null, detail, new MirroredRows(null, job.rowCount),
            threads, listener.progress(cap));
      }
    }
    return job;
  }

  /** Told of each raise of an automatic cap before its samples are computed again. */
  public interface RaiseListener {
    void raising(int from, int to, int samples);

    /** What is told of the rows of the raise to a cap while they are computed; by default nothing. */
    default Listener progress(int to) {
      return (done, total) -> {};
    }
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
   * Takes rows until none is left, computes each in one call and copies it to its mirror rows;
   * keeps what it threw. The per-render objects of this file are named classes, not lambdas:
   * the first use of a lambda spins a class at run time, about a millisecond each inside the
   * render's time.
   */
  private static final class Worker implements Runnable {
    Throwable failure;
    private final Samples samples;
    private final int[] counts;
    private final EscapeDetail detail;
    private final byte[] settled;
    private final MirroredRows rows;
    private final AtomicInteger nextRow;
    private final AtomicInteger rowsDone;
    private final WorkEstimate work;

    Worker(Samples samples, int[] counts, EscapeDetail detail, byte[] settled, MirroredRows rows,
        AtomicInteger nextRow, AtomicInteger rowsDone, WorkEstimate work) {
      this.samples = samples;
      this.counts = counts;
      this.detail = detail;
      this.settled = settled;
      this.rows = rows;
      this.nextRow = nextRow;
      this.rowsDone = rowsDone;
      this.work = work;
    }

    @Override
    public void run() {
      try {
        int w = samples.job.view.pixelsWide;
        int first = samples.job.firstRow;
        Samples.Block block = samples.block();
        int[] cols = new int[w];
        for (int col = 0; col < w; col++) cols[col] = col;
        int[] got = new int[w];
        int stride = detail == null ? 0 : NativeRows.DETAIL_STRIDE;
        double[] raw = detail == null ? null : new double[w * stride];
        byte[] gotSettled = settled == null ? null : new byte[w];
        int what = detail == null ? 0 : detail.what();
        for (int next; !Thread.currentThread().isInterrupted()
            && (next = nextRow.getAndIncrement()) < rows.computed.length; ) {
          int row = rows.computed[next];
          if (settled == null) {
            block.compute(first + row, cols, w, got, raw, what);
          } else {
            block.computeKept(first + row, cols, w, samples.job.maxIterations, got, raw, what,
                gotSettled);
            System.arraycopy(gotSettled, 0, settled, row * w, w);
            for (int copy : rows.copies[row]) System.arraycopy(gotSettled, 0, settled, copy * w, w);
          }
          System.arraycopy(got, 0, counts, row * w, w);
          if (detail != null) {
            for (int col = 0; col < w; col++) detail.set(row * w + col, got[col], raw, col * stride);
          }
          for (int copy : rows.copies[row]) {
            System.arraycopy(counts, row * w, counts, copy * w, w);
            if (detail != null) detail.mirror(row, copy);
          }
          rowsDone.addAndGet(1 + rows.copies[row].length);
          work.rowDone(row);
        }
      } catch (Throwable e) {
        failure = e;
      }
    }
  }

  // A daemon thread, so an interrupted render does not keep the JVM alive. Plain threads rather
  // than an executor, whose classes a render would otherwise load first (milliseconds); the name
  // is joined with concat: a + of strings is linked at run time on first use, as a lambda is.
  private static Thread renderThread(Runnable worker, int n) {
    Thread t = new Thread(worker, "render-".concat(Integer.toString(n)));
    t.setDaemon(true);
    return t;
  }
}
