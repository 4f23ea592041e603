package plexivue.render.compute;

import java.util.List;
import java.util.Locale;

/** The timing of the renderer's benchmarks: sides of one job warmed up, then timed in turns. */
final class Rounds {
  /** Renders one job as one side does it. */
  interface Side {
    int[] render(String side) throws InterruptedException;
  }

  private Rounds() {}

  /**
   * Runs every side until each has run {@code warmupRenders} times and {@code warmupNs} have
   * passed, so that the JIT has compiled the loops; then {@code rounds} rounds, each timing
   * every side once in an order that rotates from round to round. Adds a line {@code round,
   * side, points/s, seconds} per timing; returns each side's counts of its last round.
   */
  static int[][] time(String[] sides, long points, int rounds, int warmupRenders, long warmupNs,
      Side side, List<String> lines) throws InterruptedException {
    long warmStart = System.nanoTime();
    for (int n = 0; n < warmupRenders || System.nanoTime() - warmStart < warmupNs; n++) {
      for (String s : sides) side.render(s);
    }
    int[][] last = new int[sides.length][];
    for (int round = 1; round <= rounds; round++) {
      for (int k = 0; k < sides.length; k++) {
        int s = (k + round) % sides.length;
        long t0 = System.nanoTime();
        last[s] = side.render(sides[s]);
        double seconds = (System.nanoTime() - t0) / 1e9;
        lines.add(String.format(Locale.ROOT, "%d\t%s\t%.0f\t%.6f", round, sides[s],
            points / seconds, seconds));
      }
    }
    return last;
  }
}
