package plexivue.render;

/**
 * The strings a job samples: the coordinates of every column and row centre at the job's
 * precision, and the fixed values. One pixel's count depends only on these, so any part of the
 * picture can be computed in any order, on any thread, with the same result.
 */
final class Samples {
  final Job job;
  final String[] xs;
  final String[] ys;
  private final String[] fixedZ;
  private final String[] fixedC;
  private final String[] fixedP;

  Samples(Job job) {
    this.job = job;
    int bits = job.precision.bits;
    xs = Job.strings(job.view.columns(bits));
    ys = Job.strings(job.view.rows(bits));
    fixedZ = Job.strings(job.z);
    fixedC = Job.strings(job.c);
    fixedP = job.p == null ? null : Job.strings(job.p);
  }

  /** Scratch strings for one thread: the varying components are written in place per pixel. */
  final class Cursor {
    private final String[] z = fixedZ.clone();
    private final String[] c = fixedC.clone();
    private final String[] varying = job.plane == Job.Plane.C ? c : z;

    int count(int row, int col) {
      varying[job.axisY] = ys[row];
      varying[job.axisX] = xs[col];
      return job.map.kernel.escape(z, c, fixedP, job.maxIterations, job.precision.bits);
    }
  }

  Cursor cursor() {
    return new Cursor();
  }
}
