package plexivue.render.explorer;

import plexivue.render.compute.Progress;
import plexivue.render.compute.Progressive;
import plexivue.render.compute.Text;
import plexivue.render.view.Cap;
import plexivue.render.view.Job;

/**
 * The explorer's line of what the view computes: the map and plane, the precision, the cap and
 * how it was chosen, how far the picture is, and the last message.
 */
final class Summary {
  private Summary() {}

  /**
   * The line for a job, the raising of its automatic cap (or null), its frame in progress (or
   * null) and a message (or null).
   */
  static String of(Job job, Cap.Raising raising, Progressive.Frame f, String message) {
    StringBuilder s = new StringBuilder();
    s.append(job.map.shortName).append(job.plane == Job.Plane.C ? " over c" : " over z")
        .append("  |  ").append(job.precision.bits).append(" bits")
        .append(job.precision.automatic ? " (auto)" : "")
        .append("  |  cap ").append(job.maxIterations);
    if (raising != null) {
      s.append(raising.start == job.maxIterations ? " (auto)"
          : " (auto, raised from " + raising.start + ")");
    }
    if (f != null) {
      long total = Math.max(1, f.work());
      double seconds = f.seconds();
      if (f.seeded && !f.finished()) s.append("  |  raising: ").append(total).append(" at the cap");
      s.append("  |  ").append(f.finished() ? "done" : (100 * f.points() / total) + "%")
          .append(' ').append(Progress.seconds(seconds));
      if (seconds > 0) s.append(", ").append(Text.rate(f.points(), seconds)).append(" points/s");
    }
    if (message != null) s.append("  |  ").append(message);
    return s.toString();
  }
}
