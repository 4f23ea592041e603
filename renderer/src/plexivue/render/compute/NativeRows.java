package plexivue.render.compute;

import plexivue.FractalLoops.NativeLibrary;

/**
 * The row engine's native entries, in its own library (tag {@code rowengine}), loaded and
 * checked as the kernels' libraries are. A job is the strings of one picture, parsed once when
 * it is opened; blocks of its pixels are then computed on any thread, until it is closed. This
 * class compiles on its own: the build generates the library's JNI header from it.
 */
final class NativeRows {
  static {
    NativeLibrary.load("rowengine");
  }

  /** Doubles of escape detail per pixel. */
  static final int DETAIL_STRIDE = detailStride();
  /** What a block's detail holds beyond the continuation: the derivative, the period. */
  static final int DERIVATIVE = 1;
  static final int PERIOD = 2;

  private NativeRows() {}

  static native int detailStride();

  /**
   * Opens a job: the kernel of a library tag, its string arguments in argument order (the
   * entries at {@code across} and {@code up} are not read), and the strings of the columns and
   * rows, which set parameters {@code across} and {@code up}.
   *
   * @return the job's number, for {@link #compute} and {@link #close}
   * @throws IllegalArgumentException for an unknown tag, a wrong number of arguments, or
   *     parameters that are not two components of z or of c
   */
  static native long open(String tag, String[] arguments, int across, int up, String[] columns,
      String[] rows, int precisionBits);

  /**
   * Computes pixels (rows[i], cols[i]) for i &lt; n into counts[i], and with a detail array,
   * its {@link #DETAIL_STRIDE} doubles of escape detail from detail[i * DETAIL_STRIDE], with
   * the derivative.
   *
   * @throws IllegalStateException when the job is not open
   * @throws IndexOutOfBoundsException for a pixel outside the job
   */
  static void compute(long job, int[] rows, int[] cols, int n, int maxIterations, int[] counts,
      double[] detail) {
    computeBlock(job, rows, cols, n, maxIterations, counts, detail, DERIVATIVE);
  }

  /**
   * The same, the detail holding what {@code what} asks for ({@link #DERIVATIVE},
   * {@link #PERIOD}): without the derivative its doubles 6 to 10 are NaN; with the period,
   * double 1 of a sample at the cap is the period the cycle check found (0: none).
   */
  static native void computeBlock(long job, int[] rows, int[] cols, int n, int maxIterations,
      int[] counts, double[] detail, int what);

  /**
   * The same, for caps that rise (a raise of an automatic cap): a pixel that reaches the cap
   * keeps its orbit's state in the job, and a later call for it at a higher cap, with the same
   * {@code what}, goes on from there; the counts and detail are those of a call from pass 0.
   * settled[i] is set to 1 where the count is the cap and the orbit can never escape (it
   * repeats exactly): the cap at any cap.
   */
  static native void computeKept(long job, int[] rows, int[] cols, int n, int maxIterations,
      int[] counts, double[] detail, int what, byte[] settled);

  /** Closes a job; closing one that is not open does nothing. */
  static native void close(long job);
}
