package plexivue.render.colour;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import plexivue.render.compute.Engine;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.compute.Renderer;
import plexivue.render.picture.Options;
import plexivue.render.picture.SavedView;

/** The colourings of the escape detail on views the row engine computes. */
class DetailColouringTest {
  private static final Renderer.Listener QUIET = (d, t) -> {};

  /** A deep view with structure: near a Misiurewicz point, its centre from the views folder. */
  static String misiurewicz() throws Exception {
    // The centre is given here to 120 digits: enough below width 1e-100.
    return "-0.17589070597346185703667655342935740387113086812159017521971291563577182222632052910935556553517157561540610482691813,"
        + "1.0866248318613787132876919775624678048963225666092523356308196813877242161683126010281659335261171301728282340755004598";
  }

  private record Rendered(SavedView view, int[] counts, EscapeDetail detail) {}

  private static Rendered render(String... args) throws Exception {
    SavedView view = Options.parse(args).saved;
    EscapeDetail detail = new EscapeDetail(view.job, true, false);
    int[] counts = Renderer.render(view.job, 4, QUIET, Engine.ROWS, detail);
    return new Rendered(view, counts, detail);
  }

  /**
   * Hard edges: the share of neighbouring escaping samples (across and down, counts at most
   * one apart: away from where the orbit is chaotic from one sample to the next) whose places
   * on the histogram differ by nine tenths of one count's step there or more (the mean of the
   * two counts' steps, which is exactly what the histogram colouring jumps by at a band edge).
   * Every pair across a band edge of the histogram colouring has one; the smooth colouring has
   * one only where the continuous count itself changes by about a whole step.
   */
  private static double hardEdges(Rendered r, Colouring c, int[] pairs) {
    Colouring.Lookup l = c.lookup(r.counts, r.view.job.maxIterations, r.view.palette);
    int w = r.view.job.view.pixelsWide;
    int cap = r.view.job.maxIterations;
    long hard = 0;
    long all = 0;
    for (int i = 0; i < r.counts.length; i++) {
      for (int j : new int[] {i % w + 1 < w ? i + 1 : -1, i + w < r.counts.length ? i + w : -1}) {
        if (j < 0 || r.counts[i] < 0 || r.counts[i] >= cap || r.counts[j] < 0 || r.counts[j] >= cap
            || Math.abs(r.counts[i] - r.counts[j]) > 1) {
          continue;
        }
        all++;
        double step = (l.step(r.counts[i]) + l.step(r.counts[j])) / 2;
        if (Math.abs(l.share(r.counts, r.detail, i) - l.share(r.counts, r.detail, j)) >= 0.9 * step) {
          hard++;
        }
      }
    }
    pairs[0] = (int) all;
    return (double) hard / all;
  }

  @Test
  void theSmoothColouringHasNoBandsWhereTheHistogramHasThem() throws Exception {
    Rendered r = render("--centre", misiurewicz(), "--width", "1e-50", "--iterations", "auto",
        "--size", "320x240");
    int[] pairs = new int[1];
    double histogram = hardEdges(r, r.view.colouring.with(Colouring.Method.HISTOGRAM), pairs);
    double smooth = hardEdges(r, r.view.colouring.with(Colouring.Method.SMOOTH), pairs);
    assertTrue(pairs[0] > 100_000, "neighbouring escaping pairs: " + pairs[0]);
    String both = "histogram " + histogram + ", smooth " + smooth + " of neighbours across a hard edge";
    System.out.println(both);
    // What is left of the smooth colouring's jumps lies next to the filaments, where bands are
    // narrower than a pixel.
    assertTrue(histogram > 0.05, both);
    assertTrue(smooth < 0.02 && smooth < histogram / 4, both);
  }

  /**
   * Lines of the distance colouring, at several depths about a Misiurewicz point (where the
   * view looks alike at every depth): the share of escaping samples on a line, and the median
   * length of a run of line samples along a row, in pixels.
   */
  @Test
  void distanceLinesKeepTheirThicknessInPixelsAtAnyDepth() throws Exception {
    List<double[]> measured = new ArrayList<>();
    for (String width : new String[] {"1e-3", "1e-10", "1e-30", "1e-100"}) {
      Rendered r = render("--centre", misiurewicz(), "--width", width, "--iterations", "auto",
          "--size", "240x180", "--colouring", "distance");
      double line = r.view.colouring.line.doubleValue();
      int w = r.view.job.view.pixelsWide;
      int cap = r.view.job.maxIterations;
      int escaping = 0;
      int onLine = 0;
      List<Integer> runs = new ArrayList<>();
      int run = 0;
      for (int i = 0; i < r.counts.length; i++) {
        boolean escaped = r.counts[i] >= 0 && r.counts[i] < cap;
        boolean lined = escaped && r.detail.distance[i] < line;
        if (escaped) escaping++;
        if (lined) onLine++;
        if (lined) run++;
        if ((!lined || i % w == w - 1) && run > 0) {
          runs.add(run);
          run = 0;
        }
      }
      int[] sorted = runs.stream().mapToInt(Integer::intValue).sorted().toArray();
      measured.add(new double[] {(double) onLine / escaping, sorted.length == 0 ? 0 : sorted[sorted.length / 2]});
    }
    double least = measured.stream().mapToDouble(m -> m[0]).min().orElseThrow();
    double most = measured.stream().mapToDouble(m -> m[0]).max().orElseThrow();
    String all = Arrays.deepToString(measured.toArray());
    System.out.println("share of samples on a line, median run by depth: " + all);
    assertTrue(least > 0.01 && most < 1.5 * least, "share of samples on a line by depth: " + all);
    for (double[] m : measured) assertTrue(m[1] >= 1 && m[1] <= 6, "median run: " + all);
  }
}
