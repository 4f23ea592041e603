package plexivue.render;

import java.io.PrintStream;
import java.util.Locale;
import java.util.function.LongSupplier;

/**
 * The progress line on standard error: percent, rows done, elapsed time and time left. On a
 * terminal one line is rewritten in place; otherwise a plain line is printed at every tenth.
 */
final class Progress implements Renderer.Listener {
  private final PrintStream err;
  private final boolean inPlace;
  private final LongSupplier nanoClock;
  private final long start;
  private int lastTenth = 0;
  private int lastWidth = 0;
  private boolean finished;

  Progress(PrintStream err, boolean inPlace, LongSupplier nanoClock) {
    this.err = err;
    this.inPlace = inPlace;
    this.nanoClock = nanoClock;
    this.start = nanoClock.getAsLong();
  }

  double elapsedSeconds() {
    return (nanoClock.getAsLong() - start) / 1e9;
  }

  @Override
  public void rowsDone(int done, int total) {
    if (finished) return;
    String line = line(done, total, elapsedSeconds());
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
    String left = done == 0 ? "?" : seconds(elapsed * (total - done) / done);
    return String.format(Locale.ROOT, "%3d%%  rows %d/%d  elapsed %s  left %s",
        (int) (100L * done / total), done, total, seconds(elapsed), left);
  }

  static String seconds(double s) {
    if (s < 60) return String.format(Locale.ROOT, "%.1fs", s);
    long whole = Math.round(s);
    if (whole < 3600) return String.format(Locale.ROOT, "%dm%02ds", whole / 60, whole % 60);
    return String.format(Locale.ROOT, "%dh%02dm", whole / 3600, whole / 60 % 60);
  }
}
