package plexivue.render.compute;

import java.util.Arrays;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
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
 * a row already running stops before its next block of at most {@value #BLOCK} samples (one
 * native call with the row engine). Only the newest frame is ever painted or reported. A
 * frame's row-engine job is closed when the frame has finished or been abandoned and its last
 * running row has stopped.
 */
public final class Progressive implements AutoCloseable {
  static final int[] STRIDES = {8, 2, 1};
  /** Samples a row computes between two looks at whether its frame is still current. */
  static final int BLOCK = 64;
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
    final Samples samples;
    private final long generation;
    private final Consumer<Frame> onFinished;
    /**
     * Holders of the samples' native job: the frame itself until it is finished or abandoned,
     * and each row while it runs; the last to let go closes it.
     */
    private final AtomicInteger holds = new AtomicInteger(1);
    private final AtomicBoolean lettingGo = new AtomicBoolean();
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
      this.samples = new Samples(job, engine);
      this.generation = generation;
      this.onFinished = onFinished;
    }

    boolean current() {
      return generation == Progressive.this.generation.get();
    }

    // A row's hold on the samples; false once they are closed.
    private boolean hold() {
      for (int n; (n = holds.get()) > 0; ) {
        if (holds.compareAndSet(n, n + 1)) return true;
      }
      return false;
    }

    private void release() {
      if (holds.decrementAndGet() == 0) samples.close();
    }

    /** The frame's own hold, given up once: it is finished or abandoned. */
    void letGo() {
      if (lettingGo.compareAndSet(false, true)) release();
    }

    public boolean finished() {
      return finished;
    }

    /** The samples computed so far (each pixel once over all passes). */
    public long points() {
      return points.get();
    }

    /** The samples the frame computes in all: those it was not given. */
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
          if (!current() || !hold()) return;
          try {
            if (!row(row, stride)) return;
            if (left.decrementAndGet() > 0) return;
            if (current()) recolour(stride);
            if (index + 1 < STRIDES.length) {
              pass(index + 1);
            } else {
              endNanos = System.nanoTime();
              finished = true;
              letGo();
              if (current()) onFinished.accept(this);
            }
          } finally {
            release();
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

    // Computes the anchors of one row at a stride, those not yet computed in blocks, and
    // paints their blocks; false when the frame was abandoned on the way.
    private boolean row(int row, int stride) {
      Samples.Block block = samples.block();
      int[] cols = new int[BLOCK];
      int[] got = new int[BLOCK];
      int n = 0;
      int painted = 0;
      for (int col = 0; col < w; col += stride) {
        if (counts[row * w + col] != NOT_COMPUTED) continue;
        cols[n++] = col;
        if (n < BLOCK) continue;
        if (!compute(block, row, cols, n, got)) return false;
        painted = paintAnchors(row, painted, col + stride, stride);
        n = 0;
      }
      if (n > 0 && !compute(block, row, cols, n, got)) return false;
      paintAnchors(row, painted, w, stride);
      return true;
    }

    private boolean compute(Samples.Block block, int row, int[] cols, int n, int[] got) {
      if (!current()) return false;
      block.compute(row, cols, n, got, null);
      for (int k = 0; k < n; k++) counts[row * w + cols[k]] = got[k];
      points.addAndGet(n);
      return true;
    }

    // Paints the blocks of a row's anchors from column from up to to; returns to.
    private int paintAnchors(int row, int from, int to, int stride) {
      int cap = job.maxIterations;
      Colouring.Lookup l = lookup;
      for (int col = from; col < to; col += stride) {
        int c = counts[row * w + col];
        paint(row, col, stride, l == null ? palette.colour(c, cap) : l.colour(c));
      }
      return to;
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
  private final Engine engine;

  /** Passes on a pool of threads, by the row engine. */
  public Progressive(int threads) {
    this(threads, Engine.ROWS);
  }

  /** Passes on a pool of threads, by an engine. */
  public Progressive(int threads, Engine engine) {
    this.engine = engine;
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
    if (before != null) before.letGo();
    f.pass(0);
    return f;
  }

  /** Drops every queued row of the frame in flight; returns the new generation. */
  long cancel() {
    long g = generation.incrementAndGet();
    pool.getQueue().clear();
    return g;
  }

  /** Rows being computed now (each stops before its next block once abandoned). */
  int busy() {
    return pool.getActiveCount();
  }

  @Override
  public void close() {
    cancel();
    Frame last = latest;
    if (last != null) last.letGo();
    pool.shutdownNow();
  }
}
