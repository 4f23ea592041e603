package plexivue.render.compute;

import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.atomic.AtomicInteger;
import plexivue.render.picture.CountsFile;
import plexivue.render.picture.Options;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;

/**
 * What a user would write instead of the renderer: the Mandelbrot picture in plain Java
 * {@code double}, timed warm against the renderer's own render of the same job in the same JVM.
 *
 * <p>The job comes from the renderer's own option parser ({@link Options}), so with no options
 * it is the default view of {@code ./render}: map, plane, centre, width, size, cap and thread
 * count are the renderer's. The pixel coordinates are the renderer's sample strings
 * ({@link Samples}) parsed with {@link Double#parseDouble}, which rounds correctly to nearest,
 * as the kernels parse them at 53 bits: the two sides differ in arithmetic only. Rows are
 * handed out as the renderer hands them out: a fixed pool of threads taking the next row of a
 * spread order from one counter, either every row ("double") or the renderer's row plan with
 * the rows at −y copied from those at y ("double-mirrored").
 *
 * <p>Usage: {@code DoubleRender --results OUT.tsv [--compare COUNTS] [--rounds N]
 * [RENDER OPTIONS...]}. COUNTS is a counts file the renderer wrote for the same options
 * ({@code --counts}); every pixel of every side is compared with it. After a warm-up of every
 * side, each of N rounds (default 5) times every side once, in an order that rotates from
 * round to round. Lines of OUT.tsv: {@code round, side, points/s, seconds}; {@code differ,
 * side, pixels differing from COUNTS, pixels}; for the first differences {@code diff, side,
 * row, column, x, y, renderer's count, this side's count}.
 */
public final class DoubleRender {
  private static final long WARMUP_NS = 1_500_000_000L;
  private static final int WARMUP_RENDERS = 3;
  private static final int LISTED_DIFFERENCES = 10;

  private static final String[] SIDES = {"renderer", "double", "double-mirrored"};

  private DoubleRender() {}

  public static void main(String[] args) throws Exception {
    Path results = null;
    Path compare = null;
    int rounds = 5;
    List<String> renderArgs = new ArrayList<>();
    for (int i = 0; i < args.length; i++) {
      boolean valued = i + 1 < args.length;
      if (args[i].equals("--results") && valued) results = Paths.get(args[++i]);
      else if (args[i].equals("--compare") && valued) compare = Paths.get(args[++i]);
      else if (args[i].equals("--rounds") && valued) rounds = Integer.parseInt(args[++i]);
      else renderArgs.add(args[i]);
    }
    if (results == null || rounds < 1) {
      usage("DoubleRender --results OUT.tsv [--compare COUNTS] [--rounds N] [RENDER OPTIONS...]");
    }
    Options options = Options.parse(renderArgs.toArray(new String[0]));
    Job job = options.job;
    if (options.batch != null || job.map != FractalMap.MANDELBROT) {
      usage("one picture of the mandelbrot map only");
    }
    String unavailable = job.map.probe();
    if (unavailable != null) usage("the renderer's kernel is not available: " + unavailable);
    int threads = options.threads;

    CountsFile.Contents reference = null;
    if (compare != null) {
      reference = CountsFile.read(compare);
      if (!reference.parameters().equals(options.saved.parameters())) {
        usage(compare + " holds the counts of another picture: " + reference.parameters());
      }
    }

    List<String> lines = new ArrayList<>();
    if (job.precision.bits != 53) {
      System.err.println("DoubleRender: the renderer works at " + job.precision.bits
          + " bits, so its counts need not be those of double");
    }
    long points = (long) job.view.pixelsWide * job.rowCount;
    int[][] last = Rounds.time(SIDES, points, rounds, WARMUP_RENDERS, WARMUP_NS,
        side -> render(side, job, threads), lines);
    if (reference != null) {
      for (int s = 0; s < SIDES.length; s++) differences(SIDES[s], job, reference.counts(), last[s], lines);
    }
    try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(results, StandardCharsets.UTF_8))) {
      for (String line : lines) out.println(line);
    }
    for (String line : lines) System.out.println(line);
  }

  private static void usage(String message) {
    System.err.println("DoubleRender: " + message);
    System.exit(2);
  }

  private static int[] render(String side, Job job, int threads) throws InterruptedException {
    switch (side) {
      case "renderer":
        return Renderer.render(job, threads, (done, total) -> {});
      case "double":
        return renderDouble(job, threads, false);
      default:
        return renderDouble(job, threads, true);
    }
  }

  private static void differences(String side, Job job, int[] expected, int[] got,
      List<String> lines) {
    int w = job.view.pixelsWide;
    Samples samples = new Samples(job, Engine.HOST);
    int differ = 0;
    for (int i = 0; i < expected.length; i++) {
      if (expected[i] == got[i]) continue;
      if (differ++ < LISTED_DIFFERENCES) {
        lines.add("diff\t" + side + "\t" + i / w + "\t" + i % w + "\t" + samples.xs[i % w] + "\t"
            + samples.ys[i / w] + "\t" + expected[i] + "\t" + got[i]);
      }
    }
    lines.add("differ\t" + side + "\t" + differ + "\t" + expected.length);
  }

  /**
   * The job's counts in double, row by row on a pool of threads as {@link Renderer#render}
   * does it, with or without copying the mirrored rows.
   */
  static int[] renderDouble(Job job, int threads, boolean mirror) throws InterruptedException {
    Samples samples = new Samples(job, Engine.HOST);
    double[] xs = parse(samples.xs);
    double[] ys = parse(samples.ys);
    double[] fixedZ = parse(Job.strings(job.z));
    double[] fixedC = parse(Job.strings(job.c));
    boolean cPlane = job.plane == Job.Plane.C;
    int w = job.view.pixelsWide;
    int first = job.firstRow;
    int h = job.rowCount;
    int cap = job.maxIterations;
    int[] counts = new int[w * h];

    int[] source = new int[h];
    for (int r = 0; r < h; r++) source[r] = r;
    if (mirror) {
      source = Renderer.bandSources(Mirror.sources(job, job.view.rows(job.precision.bits)),
          first, h);
    }
    // The rows to compute, and for each row the rows that copy it.
    int[] computed = new int[h];
    int n = 0;
    int[][] copies = new int[h][0];
    for (int r = 0; r < h; r++) {
      if (source[r] == r) {
        computed[n++] = r;
      } else {
        int[] list = copies[source[r]];
        list = Arrays.copyOf(list, list.length + 1);
        list[list.length - 1] = r;
        copies[source[r]] = list;
      }
    }
    computed = Arrays.copyOf(computed, n);
    WorkEstimate.spread(computed);
    final int[] rows = computed;

    AtomicInteger nextRow = new AtomicInteger();
    Runnable worker = () -> {
      double[] z = fixedZ.clone();
      double[] c = fixedC.clone();
      double[] varying = cPlane ? c : z;
      for (int next; (next = nextRow.getAndIncrement()) < rows.length; ) {
        int row = rows[next];
        varying[job.axisY] = ys[first + row];
        for (int col = 0; col < w; col++) {
          varying[job.axisX] = xs[col];
          counts[row * w + col] = count(z[0], z[1], c[0], c[1], cap);
        }
        for (int copy : copies[row]) System.arraycopy(counts, row * w, counts, copy * w, w);
      }
    };
    int poolSize = Math.max(1, Math.min(threads, h));
    ExecutorService pool = Executors.newFixedThreadPool(poolSize);
    try {
      List<Future<?>> workers = new ArrayList<>();
      for (int t = 0; t < poolSize; t++) workers.add(pool.submit(worker));
      for (Future<?> f : workers) f.get();
    } catch (ExecutionException e) {
      throw new IllegalStateException(e.getCause());
    } finally {
      pool.shutdownNow();
    }
    return counts;
  }

  private static double[] parse(String[] decimals) {
    double[] out = new double[decimals.length];
    for (int i = 0; i < decimals.length; i++) out[i] = Double.parseDouble(decimals[i]);
    return out;
  }

  /**
   * The escape count of z ← z² + c in double, operation for operation as the Mandelbrot kernel
   * computes it (frame/kernel_bases.hpp, frame/bounds.hpp, kernels/complex/mandelbrot.hpp):
   * the same escape bound, the same strict test, the same step, passes 0 to cap. Java rounds
   * every double operation to nearest and never fuses a multiply and an add, so each line is
   * the kernel's operation rounded as MPFR rounds it at 53 bits while no value leaves the
   * normal range. Exact cycle detection changes no count, so there is none here.
   */
  static int count(double zRe, double zIm, double cRe, double cIm, int cap) {
    if (cap < 0) return cap;
    // B = ((1 + sqrt(1 + 4|c|)) / 2)², |c| = sqrt(cRe² + cIm²).
    double b = cRe * cRe;
    double t = cIm * cIm;
    b = b + t;
    b = Math.sqrt(b);
    t = 4 * b;
    t = 1 + t;
    t = Math.sqrt(t);
    t = 1 + t;
    t = t * 0.5;
    b = t * t;
    // No squared norm exceeds an infinite or NaN bound.
    if (!Double.isFinite(b)) return cap;
    for (int pass = 0; ; ++pass) {
      double sqRe = zRe * zRe;
      double sqIm = zIm * zIm;
      double norm = sqRe + sqIm;
      if (norm > b) return pass;
      // A NaN norm stays NaN and never escapes.
      if (!Double.isFinite(norm)) return cap;
      double wRe = sqRe - sqIm; // re = (sqRe − sqIm) + cRe
      wRe = wRe + cRe;
      zIm = zRe * zIm; // im = ((zRe·zIm)·2) + cIm, the doubling exact
      zIm = zIm * 2;
      zIm = zIm + cIm;
      zRe = wRe;
      if (pass == cap) return cap;
    }
  }
}
