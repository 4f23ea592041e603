package plexivue.render.compute;

import plexivue.render.view.Job;

/**
 * The strings a job samples: the coordinates of every column and row centre at the job's
 * precision, and the fixed values. One pixel's count depends only on these, so any part of the
 * picture can be computed in any order, on any thread, with the same result.
 */
final class Samples {
  final Job job;
  final String[] xs;
  final String[] ys;
  /** The rows' second coordinates, of which {@link #ys} are the strings. */
  final java.math.BigDecimal[] rows;
  private final String[] fixedZ;
  private final String[] fixedC;
  private final String[] fixedP;

  Samples(Job job) {
    this.job = job;
    int bits = job.precision.bits;
    xs = Job.strings(job.view.columns(bits));
    rows = job.view.rows(bits);
    ys = Job.strings(rows);
    fixedZ = Job.strings(job.z);
    fixedC = Job.strings(job.c);
    fixedP = job.p == null ? null : Job.strings(job.p);
  }

  /**
   * Scratch arguments for one thread, in the kernel's argument order: the fixed values, with the
   * two varying components written in place per pixel.
   */
  final class Cursor {
    private final String[] arguments = job.map.arguments(fixedZ, fixedC, fixedP);
    private final int first = job.plane == Job.Plane.C ? job.map.components : 0;
    private final int across = first + job.axisX;
    private final int up = first + job.axisY;

    int count(int row, int col) {
      arguments[up] = ys[row];
      arguments[across] = xs[col];
      return job.map.run(arguments, job.maxIterations, job.precision.bits);
    }
  }

  Cursor cursor() {
    return new Cursor();
  }
}
