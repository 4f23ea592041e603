package plexivue.render.compute;

import java.io.PrintStream;
import java.util.Locale;
import java.util.function.LongSupplier;

/**
 * The progress line on standard error: percent, rows done, elapsed time and time left, the
 * time left from the time the rows done took. On a terminal one line is rewritten in place;
 * otherwise a plain line is printed at every tenth.
 */
public final class Progress implements Renderer.Listener {
  private final PrintStream err;
  private final boolean inPlace;
  private final LongSupplier nanoClock;
  private final long start;
  private int lastTenth = 0;
  private int lastWidth = 0;
  private boolean finished;
  private volatile WorkEstimate work;
  private volatile int lastDone;
  private volatile int lastTotal;

  /** Pictures with at least this many pixels take long enough to encode to say so. */
  static final long LARGE = 4_000_000;

  public Progress(PrintStream err, boolean inPlace, LongSupplier nanoClock) {
    this.err = err;
    this.inPlace = inPlace;
    this.nanoClock = nanoClock;
    this.start = nanoClock.getAsLong();
  }

  public double elapsedSeconds() {
    return (nanoClock.getAsLong() - start) / 1e9;
  }

  @Override
  public void started(WorkEstimate work) {
    this.work = work;
  }

  @Override
  public synchronized void rowsDone(int done, int total) {
    lastDone = done;
    lastTotal = total;
    if (finished) return;
    WorkEstimate w = work;
    double fraction = done == total ? 1 : w != null ? w.fractionDone() : (double) done / total;
    String line = line(done, total, elapsedSeconds(), fraction);
    if (inPlace) {
      int pad = Math.max(0, lastWidth - line.length());
      err.print("\r" + line + " ".repeat(pad));
      lastWidth = line.length();
      if (done == total) err.println();
    } else {
      int tenth = (int) (10L * done / total);
      if (tenth > lastTenth) {
        err.println(line);
        lastTenth = tenth;
      }
    }
    if (done == total) finished = true;
    err.flush();
  }

  static String line(int done, int total, double elapsed) {
    return line(done, total, elapsed, (double) done / total);
  }

  /** The line with the time left from the share of the work done (0 when unknown). */
  static String line(int done, int total, double elapsed, double workDone) {
    String left = workDone <= 0 ? "?" : seconds(elapsed * (1 - workDone) / workDone);
    return Text.padded(new StringBuilder(), 100L * done / total, 3).append("%  rows ").append(done)
        .append('/').append(total).append("  elapsed ").append(seconds(elapsed))
        .append("  left ").append(left).toString();
  }

  /** Says that a large picture is being encoded and written, which can take a while. */
  public synchronized void writing(int pixelsWide, int pixelsHigh, String where) {
    if ((long) pixelsWide * pixelsHigh < LARGE) return;
    err.printf(Locale.ROOT, "writing the %dx%d picture to %s%n", pixelsWide, pixelsHigh, where);
    err.flush();
  }

  /** Where the render stands, for a message when it is stopped. */
  String status() {
    int total = lastTotal;
    if (total == 0) return "before the first row";
    return String.format(Locale.ROOT, "at %d%% (%d of %d rows, after %s)",
        (int) (100L * lastDone / total), lastDone, total, seconds(elapsedSeconds()));
  }

  /** Ends an unfinished line rewritten in place, so that a message can follow. */
  synchronized void breakLine() {
    if (inPlace && lastWidth > 0 && !finished) err.println();
  }

  public static String seconds(double s) {
    StringBuilder b = new StringBuilder();
    if (s < 60) return b.append(Text.fixed(s, 1)).append('s').toString();
    long whole = Math.round(s);
    if (whole < 3600) {
      return Text.twoDigits(b.append(whole / 60).append('m'), whole % 60).append('s').toString();
    }
    return Text.twoDigits(b.append(whole / 3600).append('h'), whole / 60 % 60).append('m')
        .toString();
  }
}
