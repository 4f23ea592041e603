package plexivue.render.explorer;

import java.math.BigDecimal;
import plexivue.render.compute.Progress;
import plexivue.render.compute.Progressive;
import plexivue.render.compute.Text;
import plexivue.render.view.Cap;
import plexivue.render.view.Job;

/**
 * The explorer's line of what the view computes: the map and plane (and c over z), the
 * precision, the cap and how it was chosen, how far the picture is, and the last message.
 */
final class Summary {
  /** The characters each component of c keeps in the line (all are in its tooltip). */
  static final int C_KEEP = 12;

  private Summary() {}

  /**
   * The line for a job, the raising of its automatic cap (or null), its frame in progress (or
   * null), whether the view's picture is done, the seconds since the view was asked for (up
   * to then), the samples its frames computed, and a message (or null).
   */
  static String of(Job job, Cap.Raising raising, Progressive.Frame f, boolean done,
      double seconds, long points, String message) {
    StringBuilder s = new StringBuilder();
    s.append(job.map.shortName).append(job.plane == Job.Plane.C ? " over c" : " over z");
    if (job.plane == Job.Plane.Z) {
      s.append(", c ");
      for (int i = 0; i < job.c.length; i++) {
        if (i > 0) s.append(", ");
        s.append(StatusLine.shorten(job.c[i].toString(), C_KEEP));
      }
    }
    s.append("  |  ").append(job.precision.bits).append(" bits")
        .append(job.precision.automatic ? " (auto)" : "")
        .append("  |  cap ").append(job.maxIterations);
    if (raising != null) {
      s.append(raising.start == job.maxIterations ? " (auto)"
          : " (auto, raised from " + raising.start + ")");
    }
    if (f != null) {
      long total = Math.max(1, f.work());
      if (f.seeded && !f.finished()) s.append("  |  raising: ").append(total).append(" at the cap");
      s.append("  |  ").append(done ? "done" : (100 * f.points() / total) + "%")
          .append(' ').append(Progress.seconds(seconds));
      if (seconds > 0) s.append(", ").append(Text.rate(points, seconds)).append(" points/s");
    }
    if (message != null) s.append("  |  ").append(message);
    return s.toString();
  }

  /** Every component of a vector, comma-separated. */
  static String vector(BigDecimal[] v) {
    StringBuilder s = new StringBuilder();
    for (BigDecimal x : v) {
      if (s.length() > 0) s.append(", ");
      s.append(x);
    }
    return s.toString();
  }
}
