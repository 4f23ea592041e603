package plexivue.render.compute;

import java.util.Arrays;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.RejectedExecutionException;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.Consumer;
import plexivue.render.view.Job;

/**
 * Computes a view coarse first, then finer: pass 1 samples every 8th pixel of every 8th row
 * and paints 8×8 blocks, pass 2 every 2nd, pass 3 the rest. Every sample is a pixel centre of
 * the full-resolution picture, so a coarse pass's counts are kept by the finer ones and the
 * last pass leaves exactly the renderer's counts. With the row engine each sample's escape
 * detail is computed with it, the derivative and the period included, so that any colouring
 * of the finished frame is made from what it holds without iterating again.
 *
 * <p>A frame's colours come from its {@link Painter}. When a pass completes, its blocks are
 * painted again in colours made from the samples computed so far, and the next pass paints in
 * those, so the colours change little as the picture sharpens and end as the painter's
 * colours of the whole grid. Rows are handed to a pool of all cores; a pass is queued when the
 * one before it has finished, so a coarse block never covers a finer one.
 *
 * <p>Starting a new view abandons the one in flight at once: its queued rows are dropped, and
 * a row already running stops before its next block of at most {@value #BLOCK} samples (one
 * native call with the row engine). Only the newest frame is ever painted or reported. A
 * frame's row-engine job, with the states its samples at the cap keep there (at most the
 * row engine's bound of 512 MiB), is closed when the frame has been replaced by a newer one
 * (other than the raise of its cap, which shares it) or abandoned, and its last running row
 * has stopped.
 */
public final class Progressive implements AutoCloseable {
  static final int[] STRIDES = {8, 2, 1};
  /** Samples a row computes between two looks at whether its frame is still current. */
  static final int BLOCK = 64;
  /** A sample not computed yet; a frame computes exactly these. */
  public static final int NOT_COMPUTED = Integer.MIN_VALUE;

  /**
   * How a frame's samples become colours. Equal painters make equal colours of equal samples:
   * a frame started with a painter equal to the frame before's, at the same cap, paints its
   * first pass in the colours that frame had.
   */
  public interface Painter {
    /**
     * The colours of a frame's samples, made from those computed so far: the others are
     * {@link #NOT_COMPUTED} in counts and NaN in the detail, which is null with the host
     * engine. The arrays change after the call; the colours must not keep what they hold.
     */
    Colours colours(int[] counts, int cap, EscapeDetail detail);

    /** The colour of a count in the first pass when there are no colours made yet. */
    int first(int count, int cap);
  }

  /** Colours made by a painter; any thread may use them. */
  public interface Colours {
    /** The colour of sample i of a frame (row-major) from its counts and detail. */
    int colour(int[] counts, EscapeDetail detail, int i);
  }

  /** Colours with the painter that made them. */
  private record Made(Painter painter, Colours colours) {}

  /** One view's work and its partial picture. */
  public final class Frame {
    final Job job;
    public final int w;
    public final int h;
    /** Colours painted so far, row-major; read by the display while workers write. */
    public final int[] rgb;
    private final int[] counts;
    /** The samples' escape detail with the row engine; null with the host engine. */
    private final EscapeDetail detail;
    /** Counts given at the start: the frame computes only the rest. */
    public final boolean seeded;
    /**
     * With the row engine, 1 for the samples at the cap whose orbits can never escape (seen to
     * repeat exactly); null with the host engine.
     */
    private final byte[] settled;
    /** The native job, shared with the frames that raise this one's cap. */
    private final Shared shared;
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
     * Taken to paint rgb: rows paint their blocks, a completed pass repaints, a new painter
     * repaints, one at a time, so no painting covers a newer one with older colours.
     */
    private final Object painting = new Object();
    private Painter painter;
    /**
     * The colours rows paint in: made again when a pass completes or the painter changes.
     * During the first pass, those of the frame before when they fit, otherwise null: the
     * painter's first colours.
     */
    private Made made;
    /** The pass running (or the last one, once finished) and the last one completed, or -1. */
    private int pass;
    private int completed = -1;

    private Frame(Job job, Painter painter, int[] seed, EscapeDetail seedDetail,
        byte[] seedSettled, Shared shared, long generation, Consumer<Frame> onFinished) {
      this.job = job;
      this.painter = painter;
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
      this.detail = engine == Engine.ROWS ? new EscapeDetail(job, true, true) : null;
      if (seedDetail != null) {
        if (seed == null || detail == null) {
          throw new IllegalArgumentException("seed detail needs a seed and the row engine");
        }
        if (!seedDetail.fits(job) || !seedDetail.derivative || !seedDetail.periods) {
          throw new IllegalArgumentException("seed detail is not a frame's detail of the job");
        }
        // Those of the samples computed again are overwritten with the rest of their detail.
        copy(seedDetail, detail);
      }
      this.settled = engine == Engine.ROWS ? new byte[w * h] : null;
      if (seedSettled != null && settled != null) {
        // Samples seen to repeat at the lower cap are at the cap at any cap: not computed.
        for (int i = 0; i < counts.length; i++) {
          if (seedSettled[i] != 0 && counts[i] == NOT_COMPUTED) {
            counts[i] = job.maxIterations;
            settled[i] = 1;
          }
        }
      }
      long n = 0;
      for (int c : counts) {
        if (c == NOT_COMPUTED) n++;
      }
      this.work = n;
      this.shared = shared != null ? shared : new Shared(new Samples(job, engine));
      this.samples = this.shared.samples;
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
      if (holds.decrementAndGet() == 0) shared.leave();
    }

    /** The frame's own hold, given up once: it is finished or abandoned. */
    void letGo() {
      if (lettingGo.compareAndSet(false, true)) release();
    }

    public Job job() {
      return job;
    }

    /**
     * Which samples at the cap can never escape (1: seen to repeat exactly), for the raising
     * of the cap ({@link plexivue.render.view.Cap.Raising#next(int[], byte[])}); only once
     * finished. Null with the host engine.
     */
    public byte[] settled() {
      if (!finished) throw new IllegalStateException("frame not finished");
      return settled;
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

    /**
     * The escape detail of the full picture, with the derivative and the periods; only once
     * finished. Null with the host engine.
     */
    public EscapeDetail detail() {
      if (!finished) throw new IllegalStateException("frame not finished");
      return detail;
    }

    /**
     * Paints from now on with another painter: what is painted already is painted again at
     * once in its colours of the samples computed so far, and the rows still to come paint in
     * them, so a frame in flight and a finished one both show the new painter's colours.
     */
    public void paintWith(Painter p) {
      synchronized (painting) {
        painter = p;
        boolean any = seeded || points.get() > 0;
        made = any ? new Made(p, p.colours(counts, job.maxIterations, detail)) : null;
        // The blocks of the last completed pass cover the picture; over them, the finer
        // samples of the pass running that are there so far.
        if (completed >= 0) paintAll(STRIDES[completed], false);
        if (pass > completed) paintAll(STRIDES[pass], true);
      }
    }

    private void pass(int index) {
      if (!current()) return;
      synchronized (painting) {
        pass = index;
      }
      int stride = STRIDES[index];
      int anchors = (h + stride - 1) / stride;
      AtomicInteger left = new AtomicInteger(anchors);
      for (int a = 0; a < anchors; a++) {
        int row = a * stride;
        if (!queue(row, stride, index, left)) return;
      }
    }

    // Queues one row of a pass; false when the pool no longer takes work: closing shut it
    // down after this frame's last check that it is current, and the frame is abandoned.
    private boolean queue(int row, int stride, int index, AtomicInteger left) {
      try {
        pool.execute(() -> {
          if (!current() || !hold()) return;
          try {
            if (!row(row, stride)) return;
            if (left.decrementAndGet() > 0) return;
            if (current()) recolour(index);
            if (index + 1 < STRIDES.length) {
              pass(index + 1);
            } else {
              endNanos = System.nanoTime();
              finished = true;
              // The frame keeps its native job, and the states its samples at the cap left
              // there, while it is the latest: a raise of its cap goes on from them. The next
              // frame started, or closing, lets go of it.
              if (current()) onFinished.accept(this);
              else letGo();
            }
          } finally {
            release();
          }
        });
        return true;
      } catch (RejectedExecutionException e) {
        if (!pool.isShutdown()) throw e;
        return false;
      }
    }

    // When a pass is complete (no worker writes the counts until the next is queued): the
    // colours from the samples computed so far, and every block of this pass painted again
    // with them. After the last pass the colours are those of the whole picture.
    private void recolour(int index) {
      synchronized (painting) {
        made = new Made(painter, painter.colours(counts, job.maxIterations, detail));
        completed = index;
        paintAll(STRIDES[index], false);
      }
    }

    // Every sample at a stride in the colours made, each a block; only those computed so far
    // when partial (the pass running), all of them otherwise. Holds the painting lock.
    private void paintAll(int stride, boolean partial) {
      for (int row = 0; row < h; row += stride) {
        for (int col = 0; col < w; col += stride) {
          int i = row * w + col;
          if (partial && counts[i] == NOT_COMPUTED) continue;
          paint(row, col, stride, colour(i));
        }
      }
    }

    private int colour(int i) {
      Made m = made;
      return m == null ? painter.first(counts[i], job.maxIterations)
          : m.colours().colour(counts, detail, i);
    }

    // Computes the anchors of one row at a stride, those not yet computed in blocks, and
    // paints their blocks; false when the frame was abandoned on the way.
    private boolean row(int row, int stride) {
      Samples.Block block = samples.block();
      int[] cols = new int[BLOCK];
      int[] got = new int[BLOCK];
      double[] raw = detail == null ? null : new double[BLOCK * NativeRows.DETAIL_STRIDE];
      int n = 0;
      int painted = 0;
      for (int col = 0; col < w; col += stride) {
        if (counts[row * w + col] != NOT_COMPUTED) continue;
        cols[n++] = col;
        if (n < BLOCK) continue;
        if (!compute(block, row, cols, n, got, raw)) return false;
        painted = paintAnchors(row, painted, col + stride, stride);
        n = 0;
      }
      if (n > 0 && !compute(block, row, cols, n, got, raw)) return false;
      paintAnchors(row, painted, w, stride);
      return true;
    }

    private boolean compute(Samples.Block block, int row, int[] cols, int n, int[] got,
        double[] raw) {
      if (!current()) return false;
      int what = detail == null ? 0 : detail.what();
      if (settled == null) {
        block.compute(row, cols, n, got, raw, what);
      } else {
        // Through the states the job keeps, so that a raise of the cap goes on from them.
        byte[] gotSettled = new byte[n];
        block.computeKept(row, cols, n, job.maxIterations, got, raw, what, gotSettled);
        for (int k = 0; k < n; k++) settled[row * w + cols[k]] = gotSettled[k];
      }
      for (int k = 0; k < n; k++) {
        int i = row * w + cols[k];
        // The detail first: a sample whose count is there has its detail too.
        if (detail != null) detail.set(i, got[k], raw, k * NativeRows.DETAIL_STRIDE);
        counts[i] = got[k];
      }
      points.addAndGet(n);
      return true;
    }

    // Paints the blocks of a row's anchors from column from up to to; returns to.
    private int paintAnchors(int row, int from, int to, int stride) {
      synchronized (painting) {
        for (int col = from; col < to; col += stride) {
          paint(row, col, stride, colour(row * w + col));
        }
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

  /** Every sample's detail of one frame into another's, for the same job's rows. */
  private static void copy(EscapeDetail from, EscapeDetail to) {
    int n = to.continuous.length;
    System.arraycopy(from.continuous, 0, to.continuous, 0, n);
    System.arraycopy(from.distance, 0, to.distance, 0, n);
    System.arraycopy(from.normalX, 0, to.normalX, 0, n);
    System.arraycopy(from.normalY, 0, to.normalY, 0, n);
    System.arraycopy(from.period, 0, to.period, 0, n);
  }

  /** A native job shared by a frame and the frames that raise its cap: the last closes it. */
  private static final class Shared {
    final Samples samples;
    private final AtomicInteger users = new AtomicInteger(1);

    Shared(Samples samples) {
      this.samples = samples;
    }

    /** Another frame's use; false once closed. */
    boolean join() {
      for (int n; (n = users.get()) > 0; ) {
        if (users.compareAndSet(n, n + 1)) return true;
      }
      return false;
    }

    void leave() {
      if (users.decrementAndGet() == 0) samples.close();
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

  /** Whether frames compute the escape detail (the row engine) or counts alone. */
  public boolean detail() {
    return engine == Engine.ROWS;
  }

  /**
   * Abandons the frame in flight and starts computing a new one.
   *
   * @param onFinished called once on a worker thread when the frame's last pass is complete,
   *     unless a newer frame was started first
   */
  public Frame start(Job job, Painter painter, Consumer<Frame> onFinished) {
    return start(job, painter, null, null, onFinished);
  }

  /**
   * The same, keeping the counts of seed (of the job's size) wherever they are not
   * {@link #NOT_COMPUTED}, and the detail of seedDetail (a finished frame's of the same rows,
   * or null) for all of them: only the rest is computed.
   */
  public Frame start(Job job, Painter painter, int[] seed, EscapeDetail seedDetail,
      Consumer<Frame> onFinished) {
    return start(job, painter, seed, seedDetail, null, null, onFinished);
  }

  /**
   * Abandons the frame in flight and raises the cap of a finished frame: a frame of the same
   * view at the higher cap that keeps the counts and detail of the samples below the old cap,
   * gives the samples seen to repeat the new cap without a pass, and makes the others go on
   * from the states their orbits reached at the old cap (in the finished frame's native job,
   * which the two share). Its counts and detail are those of a frame computed at the higher
   * cap from pass 0 ({@link Renderer#renderRaising} gives the argument). With the host engine,
   * the samples at the cap are computed again from pass 0.
   */
  public Frame raise(Frame from, int cap, Painter painter, Consumer<Frame> onFinished) {
    if (!from.finished) throw new IllegalArgumentException("the frame to raise is not finished");
    int oldCap = from.job.maxIterations;
    if (cap <= oldCap) throw new IllegalArgumentException("a raise goes up: " + oldCap + " to " + cap);
    int[] seed = plexivue.render.view.Cap.Raising.kept(from.counts, oldCap, NOT_COMPUTED);
    Shared shared = from.settled != null && from.shared.join() ? from.shared : null;
    return start(from.job.withCap(cap), painter, seed, from.detail, from.settled, shared,
        onFinished);
  }

  private Frame start(Job job, Painter painter, int[] seed, EscapeDetail seedDetail,
      byte[] seedSettled, Shared shared, Consumer<Frame> onFinished) {
    long g = cancel();
    Frame before = latest;
    Frame f = new Frame(job, painter, seed, seedDetail, shared == null ? null : seedSettled,
        shared, g, onFinished);
    if (before != null && before.job.maxIterations == job.maxIterations) {
      Made kept;
      synchronized (before.painting) {
        kept = before.made;
      }
      if (kept != null && kept.painter().equals(painter)) f.made = kept;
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
