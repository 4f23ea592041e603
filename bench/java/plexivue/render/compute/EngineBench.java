package plexivue.render.compute;

import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import plexivue.render.picture.Options;
import plexivue.render.view.Job;

/**
 * The renderer's two engines on one job, warm, in one JVM: the host path (one kernel call a
 * pixel through the host classes), the row engine with counts alone, and the row engine with
 * the escape detail. The job comes from the renderer's own option parser ({@link Options}), so
 * with no options it is the default view of {@code ./render}; the renderer's rows, mirror and
 * thread pool are the same on every side.
 *
 * <p>Usage: {@code EngineBench --results OUT.tsv [--rounds N] [RENDER OPTIONS...]}. After a
 * warm-up of every side, each of N rounds (default 5) times every side once, in an order that
 * rotates from round to round. Lines of OUT.tsv: {@code round, side, points/s, seconds}, then
 * {@code differ, side, pixels whose count differs from the host path's, pixels}.
 */
public final class EngineBench {
  private static final long WARMUP_NS = 1_500_000_000L;
  private static final int WARMUP_RENDERS = 2;
  private static final String[] SIDES = {"host", "rows", "rows-detail"};

  private EngineBench() {}

  public static void main(String[] args) throws Exception {
    Path results = null;
    int rounds = 5;
    List<String> renderArgs = new ArrayList<>();
    for (int i = 0; i < args.length; i++) {
      boolean valued = i + 1 < args.length;
      if (args[i].equals("--results") && valued) results = Paths.get(args[++i]);
      else if (args[i].equals("--rounds") && valued) rounds = Integer.parseInt(args[++i]);
      else renderArgs.add(args[i]);
    }
    if (results == null || rounds < 1) {
      System.err.println("usage: EngineBench --results OUT.tsv [--rounds N] [RENDER OPTIONS...]");
      System.exit(2);
    }
    Options options = Options.parse(renderArgs.toArray(new String[0]));
    Job job = options.job;
    String unavailable = job.map.probe();
    if (unavailable != null) {
      System.err.println("EngineBench: the kernel is not available: " + unavailable);
      System.exit(2);
    }
    int threads = options.threads;
    List<String> lines = new ArrayList<>();
    long points = (long) job.view.pixelsWide * job.rowCount;
    int[][] last = Rounds.time(SIDES, points, rounds, WARMUP_RENDERS, WARMUP_NS,
        side -> render(side, job, threads), lines);
    for (int s = 1; s < SIDES.length; s++) {
      int differ = 0;
      for (int i = 0; i < last[0].length; i++) {
        if (last[0][i] != last[s][i]) differ++;
      }
      lines.add("differ\t" + SIDES[s] + "\t" + differ + "\t" + last[0].length);
    }
    try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(results, StandardCharsets.UTF_8))) {
      for (String line : lines) out.println(line);
    }
    for (String line : lines) System.out.println(line);
  }

  private static int[] render(String side, Job job, int threads) throws InterruptedException {
    Renderer.Listener quiet = (done, total) -> {};
    switch (side) {
      case "host":
        return Renderer.render(job, threads, quiet, true, Engine.HOST, null);
      case "rows":
        return Renderer.render(job, threads, quiet, true, Engine.ROWS, null);
      default:
        return Renderer.render(job, threads, quiet, true, Engine.ROWS, new EscapeDetail(job));
    }
  }
}
