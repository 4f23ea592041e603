package plexivue.render.compute;

import java.util.Arrays;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.Consumer;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.view.Job;

/**
 * Computes a view coarse first, then finer: pass 1 samples every 8th pixel of every 8th row
 * and paints 8×8 blocks, pass 2 every 2nd, pass 3 the rest. Every sample is a pixel centre of
 * the full-resolution picture, so a coarse pass's counts are kept by the finer ones and the
 * last pass leaves exactly the renderer's counts. When a pass completes, its blocks are
 * painted again in the colours of the counts computed so far, and the next pass paints in
 * those, so the colours change little as the picture sharpens and end as the renderer's. Rows are handed to a pool of all cores; a
 * pass is queued when the one before it has finished, so a coarse block never covers a finer
 * one.
 *
 * <p>Starting a new view abandons the one in flight at once: its queued rows are dropped, and
 * a row already running stops before its next kernel call. Only the newest frame is ever
 * painted or reported.
 */
public final class Progressive implements AutoCloseable {
  static final int[] STRIDES = {8, 2, 1};
  /** A sample not computed yet; a frame computes exactly these. */
  public static final int NOT_COMPUTED = Integer.MIN_VALUE;

  /** One view's work and its partial picture. */
  public final class Frame {
    final Job job;
    final Palette palette;
    final Colouring colouring;
    public final int w;
    public final int h;
    /** Colours painted so far, row-major; read by the display while workers write. */
    public final int[] rgb;
    private final int[] counts;
    /** Counts given at the start: the frame computes only the rest. */
    public final boolean seeded;
    private final long work;
    private final Samples samples;
    private final long generation;
    private final Consumer<Frame> onFinished;
    private final AtomicLong points = new AtomicLong();
    private final long startNanos = System.nanoTime();
    private volatile long endNanos;
    private volatile boolean finished;
    /**
     * The colours of the counts computed so far, made again when a pass completes. During the
     * first pass, those of the view before when it had the same palette, colouring and cap,
     * otherwise null: the palette's cyclic mapping.
     */
    private volatile Colouring.Lookup lookup;

    private Frame(Job job, Palette palette, Colouring colouring, int[] seed, long generation,
        Consumer<Frame> onFinished) {
      this.job = job;
      this.palette = palette;
      this.colouring = colouring;
      this.w = job.view.pixelsWide;
      this.h = job.view.pixelsHigh;
      this.rgb = new int[w * h];
      this.seeded = seed != null;
      if (seed != null) {
        if (seed.length != w * h) throw new IllegalArgumentException("seed of another size");
        this.counts = seed.clone();
      } else {
        this.counts = new int[w * h];
        Arrays.fill(counts, NOT_COMPUTED);
      }
      long n = 0;
      for (int c : counts) {
        if (c == NOT_COMPUTED) n++;
      }
      this.work = n;
      this.samples = new Samples(job);
      this.generation = generation;
      this.onFinished = onFinished;
    }

    boolean current() {
      return generation == Progressive.this.generation.get();
    }

    public boolean finished() {
      return finished;
    }

    /** The kernel calls made so far (each pixel once over all passes). */
    public long points() {
      return points.get();
    }

    /** The kernel calls the frame makes in all: the samples it was not given. */
    public long work() {
      return work;
    }

    public double seconds() {
      long end = finished ? endNanos : System.nanoTime();
      return (end - startNanos) / 1e9;
    }

    /** The counts of the full picture; only once finished. */
    public int[] counts() {
      if (!finished) throw new IllegalStateException("frame not finished");
      return counts;
    }

    private void pass(int index) {
      if (!current()) return;
      int stride = STRIDES[index];
      int anchors = (h + stride - 1) / stride;
      AtomicInteger left = new AtomicInteger(anchors);
      for (int a = 0; a < anchors; a++) {
        int row = a * stride;
        pool.execute(() -> {
          if (!current()) return;
          if (!row(row, stride)) return;
          if (left.decrementAndGet() > 0) return;
          if (current()) recolour(stride);
          if (index + 1 < STRIDES.length) {
            pass(index + 1);
          } else {
            endNanos = System.nanoTime();
            finished = true;
            if (current()) onFinished.accept(this);
          }
        });
      }
    }

    // When a pass is complete (no worker writes the counts until the next is queued): the
    // colours from the counts computed so far, and every block of this pass painted again with
    // them. After the last pass the colours are those of the whole picture.
    private void recolour(int stride) {
      Colouring.Lookup l = colouring.lookup(counts, job.maxIterations, palette);
      lookup = l;
      for (int row = 0; row < h; row += stride) {
        for (int col = 0; col < w; col += stride) {
          paint(row, col, stride, l.colour(counts[row * w + col]));
        }
      }
    }

    // Computes the anchors of one row at a stride and paints their blocks; false when the
    // frame was abandoned on the way.
    private boolean row(int row, int stride) {
      Samples.Cursor cursor = samples.cursor();
      int cap = job.maxIterations;
      for (int col = 0; col < w; col += stride) {
        int i = row * w + col;
        if (counts[i] == NOT_COMPUTED) {
          if (!current()) return false;
          counts[i] = cursor.count(row, col);
          points.incrementAndGet();
        }
        Colouring.Lookup l = lookup;
        paint(row, col, stride, l == null ? palette.colour(counts[i], cap) : l.colour(counts[i]));
      }
      return true;
    }

    // The block of a sample at a stride: stride × stride pixels from its own, cut at the edges.
    private void paint(int row, int col, int stride, int colour) {
      for (int y = row; y < Math.min(h, row + stride); y++) {
        Arrays.fill(rgb, y * w + col, y * w + Math.min(w, col + stride), colour);
      }
    }
  }

  private final AtomicLong generation = new AtomicLong();
  /** The frame started last. */
  private volatile Frame latest;
  private final ThreadPoolExecutor pool;

  public Progressive(int threads) {
    AtomicInteger n = new AtomicInteger();
    ThreadFactory factory = r -> {
      Thread t = new Thread(r, "explore-" + n.incrementAndGet());
      t.setDaemon(true);
      return t;
    };
    pool = new ThreadPoolExecutor(threads, threads, 1, TimeUnit.SECONDS,
        new LinkedBlockingQueue<>(), factory);
    // Idle workers end, so nothing stays alive between views.
    pool.allowCoreThreadTimeOut(true);
  }

  /**
   * Abandons the frame in flight and starts computing a new one.
   *
   * @param onFinished called once on a worker thread when the frame's last pass is complete,
   *     unless a newer frame was started first
   */
  public Frame start(Job job, Palette palette, Colouring colouring, Consumer<Frame> onFinished) {
    return start(job, palette, colouring, null, onFinished);
  }

  /**
   * The same, keeping the counts of seed (of the job's size) wherever they are not
   * {@link #NOT_COMPUTED}: only the rest is computed.
   */
  public Frame start(Job job, Palette palette, Colouring colouring, int[] seed,
      Consumer<Frame> onFinished) {
    long g = cancel();
    Frame before = latest;
    Frame f = new Frame(job, palette, colouring, seed, g, onFinished);
    if (before != null && before.palette == palette && before.colouring == colouring
        && before.job.maxIterations == job.maxIterations) {
      f.lookup = before.lookup;
    }
    latest = f;
    f.pass(0);
    return f;
  }

  /** Drops every queued row of the frame in flight; returns the new generation. */
  long cancel() {
    long g = generation.incrementAndGet();
    pool.getQueue().clear();
    return g;
  }

  /** Rows being computed now (each stops before its next kernel call once abandoned). */
  int busy() {
    return pool.getActiveCount();
  }

  @Override
  public void close() {
    cancel();
    pool.shutdownNow();
  }
}
