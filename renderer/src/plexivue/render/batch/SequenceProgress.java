package plexivue.render.batch;

import java.io.PrintStream;
import java.util.Locale;
import java.util.function.LongSupplier;
import plexivue.render.compute.Progress;
import plexivue.render.view.Job;

/**
 * The lines around each frame of a sequence: before it, its width, precision and share of
 * the work; after it, its time, the frames done and an estimate for the rest.
 *
 * <p>A frame's work is estimated as its points times (1 + its 64-bit limbs): the cost of an
 * MPFR operation grows with the limbs, plus a fixed cost per call. Iteration counts are not
 * known in advance, so the estimate for the rest scales the time taken so far by the work
 * left, and improves as frames complete.
 */
final class SequenceProgress {
  private final PrintStream out;
  private final LongSupplier nanoClock;
  private final long start;
  private double total;
  private double done;
  private int frames;
  private int finished;
  private long frameStart;
  private double current;

  SequenceProgress(PrintStream out, LongSupplier nanoClock) {
    this.out = out;
    this.nanoClock = nanoClock;
    this.start = nanoClock.getAsLong();
  }

  static double work(Job job) {
    long points = (long) job.view.pixelsWide * job.rowCount;
    return points * (1.0 + (job.precision.bits + 63) / 64);
  }

  /** Counts a frame that this run will render. */
  void plan(Job job) {
    total += work(job);
    frames++;
  }

  String starting(String label, Job job) {
    current = work(job);
    frameStart = nanoClock.getAsLong();
    return String.format(Locale.ROOT, "%s: width %s, precision %d bits, %.1f%% of the work",
        label, job.view.width.toString(), job.precision.bits, 100.0 * current / total);
  }

  String finished(String label) {
    long now = nanoClock.getAsLong();
    done += current;
    finished++;
    double elapsed = (now - start) / 1e9;
    String left = finished == frames ? "none left"
        : "about " + Progress.seconds(elapsed * (total - done) / done) + " left";
    return String.format(Locale.ROOT, "%s done in %s; %d of %d frames, %s", label,
        Progress.seconds((now - frameStart) / 1e9), finished, frames, left);
  }
}
