package plexivue.render.compute;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferInt;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.AbstractList;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import javax.imageio.ImageIO;
import plexivue.render.picture.Options;
import plexivue.render.picture.Pictures;
import plexivue.render.picture.SavedView;
import plexivue.render.view.Job;

/**
 * What each colouring costs, warm, in one JVM: a picture as {@code ./render} makes it (the
 * counts by the row engine with the escape detail that colouring needs, the automatic cap
 * raised as the renderer raises it, then {@link Pictures#image}), without writing the file, for
 * histogram, cyclic, smooth, distance, shaded and smooth with {@code --interior period}. The
 * detail is the renderer's choice: none for histogram and cyclic, the continuous count for
 * smooth, with the derivative for distance and shaded, with the periods for the interior by
 * period. Each side's job comes from the renderer's option parser ({@link Options}) with the
 * given options and that side's colouring, so with no options it is the default view.
 *
 * <p>Usage: {@code ColouringBench --results OUT.tsv [--rounds N] [--shipped PREFIX] [RENDER
 * OPTIONS...]}. After a warm-up of every side, each of N rounds (default 5) times every side
 * once, in an order that rotates from round to round. Every timed picture is compared with its
 * side's first (of the warm-up) when Rounds records its time, outside the timing, and the heap
 * is collected then, so that no side pays for another's garbage; with PREFIX, each side's
 * first picture also with PREFIXSIDE.png, which {@code ./render} wrote for the same options.
 * Lines of OUT.tsv:
 * <ul>
 *   <li>{@code round, side, points/s, seconds}: a timing, render and picture;
 *   <li>{@code picture, round, side, seconds}: the share of it taken by {@link Pictures#image};
 *   <li>{@code same, side, timed pictures differing from the side's first, timed pictures};
 *   <li>{@code counts, side, counts differing from histogram's, samples};
 *   <li>{@code shipped, side, yes|no}: the picture the same as PREFIXSIDE.png (with PREFIX);
 *   <li>{@code job, WxH, bits, cap the picture ends on}.
 * </ul>
 */
public final class ColouringBench {
  private static final long WARMUP_NS = 3_000_000_000L;
  private static final int WARMUP_RENDERS = 2;
  /** Each side's name and the options that choose its colouring. */
  private static final String[][] SIDES = {
    {"histogram", "--colouring", "histogram"},
    {"cyclic", "--colouring", "cyclic"},
    {"smooth", "--colouring", "smooth"},
    {"distance", "--colouring", "distance"},
    {"shaded", "--colouring", "shaded"},
    {"period", "--colouring", "smooth", "--interior", "period"},
  };

  /**
   * One colouring: its options, its first picture, the counts and final cap of its last
   * render, and its timed pictures, those differing from the first.
   */
  private static final class Side {
    final String name;
    final Options options;
    int[] first;
    int[] counts;
    int cap;
    int pictures;
    int differing;

    Side(String name, Options options) {
      this.name = name;
      this.options = options;
    }
  }

  private final Side[] sides;
  private final int threads;
  /** The last render's picture, side and picture time, until its timing is recorded. */
  private int[] latest;
  private Side latestSide;
  private long latestPictureNs;

  private ColouringBench(Side[] sides, int threads) {
    this.sides = sides;
    this.threads = threads;
  }

  public static void main(String[] args) throws Exception {
    Path results = null;
    String shipped = null;
    int rounds = 5;
    List<String> renderArgs = new ArrayList<>();
    for (int i = 0; i < args.length; i++) {
      boolean valued = i + 1 < args.length;
      if (args[i].equals("--results") && valued) results = Paths.get(args[++i]);
      else if (args[i].equals("--rounds") && valued) rounds = Integer.parseInt(args[++i]);
      else if (args[i].equals("--shipped") && valued) shipped = args[++i];
      else renderArgs.add(args[i]);
    }
    if (results == null || rounds < 1) {
      System.err.println("usage: ColouringBench --results OUT.tsv [--rounds N] [--shipped PREFIX] "
          + "[RENDER OPTIONS...]");
      System.exit(2);
    }
    Side[] sides = new Side[SIDES.length];
    String[] names = new String[SIDES.length];
    for (int s = 0; s < SIDES.length; s++) {
      List<String> a = new ArrayList<>(renderArgs);
      a.addAll(Arrays.asList(SIDES[s]).subList(1, SIDES[s].length));
      names[s] = SIDES[s][0];
      sides[s] = new Side(names[s], Options.parse(a.toArray(new String[0])));
    }
    Options first = sides[0].options;
    String unavailable = first.job.map.probe();
    if (unavailable == null) unavailable = Engine.ROWS.probe();
    if (unavailable != null) {
      System.err.println("ColouringBench: cannot compute here: " + unavailable);
      System.exit(2);
    }
    ColouringBench bench = new ColouringBench(sides, first.threads);
    Job job = first.job;
    long points = (long) job.view.pixelsWide * job.rowCount;
    List<String> lines = bench.new Timings();
    Rounds.time(names, points, rounds, WARMUP_RENDERS, WARMUP_NS, bench::render, lines);

    for (Side s : sides) {
      lines.add("same\t" + s.name + "\t" + s.differing + "\t" + s.pictures);
      int differ = 0;
      for (int i = 0; i < s.counts.length; i++) {
        if (s.counts[i] != sides[0].counts[i]) differ++;
      }
      lines.add("counts\t" + s.name + "\t" + differ + "\t" + s.counts.length);
      if (shipped != null) {
        boolean same = sameAs(s.first, Paths.get(shipped + s.name + ".png"));
        lines.add("shipped\t" + s.name + "\t" + (same ? "yes" : "no"));
      }
    }
    lines.add("job\t" + job.view.pixelsWide + "x" + job.view.pixelsHigh + "\t"
        + job.precision.bits + "\t" + sides[0].cap);
    try (PrintWriter out =
        new PrintWriter(Files.newBufferedWriter(results, StandardCharsets.UTF_8))) {
      for (String line : lines) out.println(line);
    }
    for (String line : lines) System.out.println(line);
  }

  /** One side's picture as ./render makes it; returns its pixels, 0xRRGGBB. */
  private int[] render(String name) throws InterruptedException {
    Side s = side(name);
    Options o = s.options;
    Job job = o.job;
    EscapeDetail detail = o.saved.colouring.detailFor(job);
    Renderer.Listener quiet = (done, total) -> {};
    int[] counts;
    SavedView view = o.saved;
    if (o.capRaises) {
      Renderer.Raised raised = Renderer.renderRaising(job, threads, quiet, Engine.ROWS, detail,
          (from, to, n) -> {});
      counts = raised.counts();
      if (raised.job() != job) {
        view = new SavedView(raised.job(), view.aa, view.capAuto, view.palette, view.colouring);
      }
    } else {
      counts = Renderer.render(job, threads, quiet, Engine.ROWS, detail);
    }
    long t0 = System.nanoTime();
    BufferedImage image = Pictures.image(view, counts, detail);
    long pictureNs = System.nanoTime() - t0;
    // The image's own pixels, not a copy, so that nothing is added to the time.
    int[] pixels = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
    s.counts = counts;
    s.cap = view.job.maxIterations;
    if (s.first == null) s.first = pixels;
    // Checked when Rounds records its timing; a warm-up render's is not.
    latest = pixels;
    latestSide = s;
    latestPictureNs = pictureNs;
    return pixels;
  }

  private Side side(String name) {
    for (Side s : sides) {
      if (s.name.equals(name)) return s;
    }
    throw new IllegalArgumentException(name);
  }

  /**
   * The lines of the results. Rounds adds a timing after the render it times has returned: the
   * picture of that render is checked then, its picture time recorded and the heap collected,
   * all outside the timing.
   */
  private final class Timings extends AbstractList<String> {
    private final List<String> lines = new ArrayList<>();

    @Override
    public String get(int i) {
      return lines.get(i);
    }

    @Override
    public int size() {
      return lines.size();
    }

    @Override
    public void add(int i, String line) {
      lines.add(i, line);
      String[] f = line.split("\t");
      if (f.length != 4 || !f[0].matches("[0-9]+")) return;
      Side s = latestSide;
      if (!s.name.equals(f[1])) throw new IllegalStateException(line + " after " + s.name);
      lines.add(String.format(Locale.ROOT, "picture\t%s\t%s\t%.6f", f[0], s.name,
          latestPictureNs / 1e9));
      s.pictures++;
      if (!Arrays.equals(latest, s.first)) s.differing++;
      // Each side's garbage collected before the next is timed, so that none pays for another's.
      latest = null;
      System.gc();
    }
  }

  /** Whether the pixels are those of the PNG. */
  private static boolean sameAs(int[] pixels, Path png) throws java.io.IOException {
    if (!Files.exists(png)) return false;
    BufferedImage image = ImageIO.read(png.toFile());
    int w = image.getWidth();
    int h = image.getHeight();
    if ((long) w * h != pixels.length) return false;
    int[] rgb = image.getRGB(0, 0, w, h, null, 0, w);
    for (int i = 0; i < rgb.length; i++) {
      if ((rgb[i] & 0xFFFFFF) != pixels[i]) return false;
    }
    return true;
  }
}
