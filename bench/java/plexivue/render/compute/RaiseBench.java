package plexivue.render.compute;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import plexivue.render.picture.Options;
import plexivue.render.view.Job;

/**
 * The automatic cap against a render at the cap it ends on: one view (render options with
 * {@code --iterations auto}), in one warm JVM, three sides timed in rotating rounds:
 * <ul>
 *   <li>{@code auto}: the render and its raises as ./render makes them, the orbits at the cap
 *       going on from their kept states ({@link Renderer#renderRaising});
 *   <li>{@code direct}: one render at the cap {@code auto} ends on;
 *   <li>{@code from-zero}: the render and its raises with every sample at the cap computed
 *       again from pass 0 ({@link Renderer#raise}), as raises were made before.
 * </ul>
 * The counts of {@code auto} and {@code direct} must be the same (and {@code from-zero}'s where
 * it ends on the same cap). Writes to the results file, tab-separated: {@code cap START END
 * FROMZERO}, then {@code round side points/s seconds} per timing.
 *
 * <p>Usage: {@code RaiseBench --results OUT.tsv [--rounds N] RENDER OPTIONS...}
 */
public final class RaiseBench {
  private static final Renderer.Listener QUIET = (done, total) -> {};
  private static final Renderer.RaiseListener SILENT = (from, to, n) -> {};

  private RaiseBench() {}

  public static void main(String[] args) throws Exception {
    Path results = null;
    int rounds = 5;
    List<String> options = new ArrayList<>(Arrays.asList(args));
    while (!options.isEmpty() && options.get(0).startsWith("--") && List.of("--results", "--rounds").contains(options.get(0))) {
      String name = options.remove(0);
      String value = options.remove(0);
      if (name.equals("--results")) results = Path.of(value);
      else rounds = Integer.parseInt(value);
    }
    if (results == null) {
      System.err.println("usage: RaiseBench --results OUT.tsv [--rounds N] RENDER OPTIONS...");
      System.exit(2);
    }
    Options o = Options.parse(options.toArray(new String[0]));
    if (!o.capRaises) throw new IllegalArgumentException("the view needs --iterations auto");
    int threads = o.threads;
    Job start = o.job;
    Renderer.Raised auto = Renderer.renderRaising(start, threads, QUIET, Engine.ROWS, null, SILENT);
    Job end = auto.job();
    int[] fromZeroCounts = Renderer.render(start, threads, QUIET);
    Job fromZeroEnd = Renderer.raise(start, fromZeroCounts, threads, SILENT);
    List<String> lines = new ArrayList<>();
    lines.add("cap\t" + start.maxIterations + "\t" + end.maxIterations + "\t" + fromZeroEnd.maxIterations);
    String[] sides = {"auto", "direct", "from-zero"};
    Rounds.Side side = name -> {
      switch (name) {
        case "auto":
          return Renderer.renderRaising(start, threads, QUIET, Engine.ROWS, null, SILENT).counts();
        case "direct":
          return Renderer.render(end, threads, QUIET);
        default:
          int[] counts = Renderer.render(start, threads, QUIET);
          Renderer.raise(start, counts, threads, SILENT);
          return counts;
      }
    };
    long points = (long) start.view.pixelsWide * start.rowCount;
    int[][] last = Rounds.time(sides, points, rounds, 1, 0, side, lines);
    if (!Arrays.equals(last[0], last[1])) throw new IllegalStateException("auto and direct counts differ");
    if (fromZeroEnd.maxIterations == end.maxIterations && !Arrays.equals(last[0], last[2])) {
      throw new IllegalStateException("auto and from-zero counts differ");
    }
    try {
      Files.write(results, lines);
    } catch (IOException e) {
      throw new IllegalStateException(e);
    }
  }
}
