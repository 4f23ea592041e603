package plexivue.render.compute;

import java.lang.ref.Cleaner;
import java.lang.ref.Reference;
import java.util.Arrays;
import plexivue.render.view.Job;

/**
 * The strings a job samples: the coordinates of every column and row centre at the job's
 * precision, and the fixed values. One pixel's count depends only on these, so any part of the
 * picture can be computed in any order, on any thread, with the same result.
 *
 * <p>With the row engine the strings are handed to one native job, opened here and parsed
 * there once; {@link #close} closes it. A Samples left unclosed is closed when it becomes
 * unreachable.
 */
final class Samples implements AutoCloseable {
  final Job job;
  final String[] xs;
  final String[] ys;
  /** The rows' second coordinates, of which {@link #ys} are the strings. */
  final java.math.BigDecimal[] rows;
  private final String[] fixedZ;
  private final String[] fixedC;
  private final String[] fixedP;
  /** The arguments' indices the columns and the rows set. */
  private final int across;
  private final int up;
  /** The row engine's job number; 0 with the host engine. */
  private final long nativeJob;
  private final Cleaner.Cleanable closer;

  Samples(Job job, Engine engine) {
    this.job = job;
    int bits = job.precision.bits;
    xs = Job.strings(job.view.columns(bits));
    rows = job.view.rows(bits);
    ys = Job.strings(rows);
    fixedZ = Job.strings(job.z);
    fixedC = Job.strings(job.c);
    fixedP = job.p == null ? null : Job.strings(job.p);
    int first = job.plane == Job.Plane.C ? job.map.components : 0;
    across = first + job.axisX;
    up = first + job.axisY;
    if (engine == Engine.ROWS) {
      nativeJob = NativeRows.open(job.map.shortName, job.map.arguments(fixedZ, fixedC, fixedP),
          across, up, xs, ys, bits);
      closer = Closer.CLEANER.register(this, new Closer(nativeJob));
    } else {
      nativeJob = 0;
      closer = null;
    }
  }

  /** Closes the native job; blocks running on it finish first. Closing again does nothing. */
  @Override
  public void close() {
    if (closer != null) closer.clean();
  }

  /** The native job's number, for tests; 0 with the host engine. */
  long nativeJob() {
    return nativeJob;
  }

  /** Closes a job by its number alone: it must not hold the Samples, or it would keep it. */
  private static final class Closer implements Runnable {
    static final Cleaner CLEANER = Cleaner.create();
    private final long job;

    Closer(long job) {
      this.job = job;
    }

    @Override
    public void run() {
      NativeRows.close(job);
    }
  }

  /**
   * Scratch arguments for one thread, in the kernel's argument order: the fixed values, with the
   * two varying components written in place per pixel.
   */
  final class Cursor {
    private final String[] arguments = job.map.arguments(fixedZ, fixedC, fixedP);

    int count(int row, int col) {
      arguments[up] = ys[row];
      arguments[across] = xs[col];
      return job.map.run(arguments, job.maxIterations, job.precision.bits);
    }
  }

  Cursor cursor() {
    return new Cursor();
  }

  /**
   * Computes columns of one row for one thread: with the row engine in one native call, with
   * the host engine one kernel call each. Rows are those of the view's grid.
   */
  final class Block {
    private final Cursor cursor = nativeJob == 0 ? new Cursor() : null;
    /** The row, repeated: the native call takes a row for every pixel. */
    private int[] rowIndices = new int[0];
    private int filledRow = -1;

    /**
     * Pixels (row, cols[i]) for i &lt; n: their counts into counts[i] and, when detail is not
     * null, their {@link NativeRows#DETAIL_STRIDE} doubles of escape detail from
     * detail[i * DETAIL_STRIDE] (the row engine only).
     */
    void compute(int row, int[] cols, int n, int[] counts, double[] detail) {
      compute(row, cols, n, counts, detail, NativeRows.DERIVATIVE);
    }

    /** The same, the detail holding what {@code what} asks for ({@link NativeRows#computeBlock}). */
    void compute(int row, int[] cols, int n, int[] counts, double[] detail, int what) {
      if (cursor != null) {
        if (detail != null) throw new IllegalStateException("escape detail needs the row engine");
        for (int i = 0; i < n; i++) counts[i] = cursor.count(row, cols[i]);
        return;
      }
      fill(row, n);
      NativeRows.computeBlock(nativeJob, rowIndices, cols, n, job.maxIterations, counts, detail,
          what);
      // The Samples, and so its job, stays open until the call has returned.
      Reference.reachabilityFence(Samples.this);
    }

    /**
     * The same at a cap of its own, through the states the job keeps for caps that rise
     * ({@link NativeRows#computeKept}): settled[i] is 1 where the orbit can never escape. The
     * row engine only.
     */
    void computeKept(int row, int[] cols, int n, int cap, int[] counts, double[] detail, int what,
        byte[] settled) {
      if (nativeJob == 0) throw new IllegalStateException("kept states need the row engine");
      fill(row, n);
      NativeRows.computeKept(nativeJob, rowIndices, cols, n, cap, counts, detail, what, settled);
      Reference.reachabilityFence(Samples.this);
    }

    private void fill(int row, int n) {
      if (rowIndices.length < n) {
        rowIndices = new int[n];
        filledRow = -1;
      }
      if (filledRow != row) {
        Arrays.fill(rowIndices, row);
        filledRow = row;
      }
    }
  }

  Block block() {
    return new Block();
  }

  /** Whether the samples keep the states of pixels at the cap between caps (the row engine). */
  boolean keeps() {
    return nativeJob != 0;
  }
}
