package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.math.BigDecimal;
import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import plexivue.FractalLoops.Mandelbrot;
import plexivue.FractalLoops.MandelbrotQtn;
import plexivue.FractalLoops.Phoenix;
import plexivue.FractalLoops.PhoenixHC;
import plexivue.FractalLoops.PhoenixQtn;
import plexivue.render.picture.Options;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;

/** Tiny renders checked against direct calls of the host classes. */
class RenderTest {
  private static final int W = 32;
  private static final int H = 24;
  private static final BigDecimal STEP = new BigDecimal("0.1");

  /** The host call with all its strings spelt out, independent of the renderer's map table. */
  interface Direct {
    int call(String[] z, String[] c, String[] p, int cap, int bits);
  }

  static Stream<Arguments> views() {
    Direct mandelbrot = (z, c, p, n, b) -> Mandelbrot.compiledMandelbrot(z[0], z[1], c[0], c[1], n, b);
    Direct cube = (z, c, p, n, b) -> Mandelbrot.compiledMandelCube(z[0], z[1], c[0], c[1], n, b);
    Direct phoenix = (z, c, p, n, b) -> Phoenix.compiledPhoenix(z[0], z[1], c[0], c[1], p[0], p[1], n, b);
    Direct qtn = (z, c, p, n, b) -> MandelbrotQtn.compiledMandelbrotQtn(
        z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], n, b);
    Direct phoenixQtn = (z, c, p, n, b) -> PhoenixQtn.compiledPhoenixQtn(
        z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], p[0], p[1], p[2], p[3], n, b);
    Direct phoenixHc = (z, c, p, n, b) -> PhoenixHC.compiledPhoenixHC(
        z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], p[0], p[1], p[2], p[3], n, b);
    return Stream.of(
        // map, plane, axes, z, c, p, centre, direct call
        Arguments.of("mandelbrot", "c", "0,1", "0.1,-0.05", "0,0", null, "-0.5,0", mandelbrot),
        Arguments.of("mandelcube", "z", "0,1", "0,0", "0.4,0.3", null, "0,0.2", cube),
        Arguments.of("phoenix", "c", "0,1", "0,0", "0,0", "-0.5,0.1", "-0.5,0", phoenix),
        Arguments.of("mandelbrotqtn", "c", "0,2", "0,0,0,0", "0,0.2,0,0.1", null, "-0.5,0", qtn),
        Arguments.of("phoenixqtn", "z", "3,1", "0.1,0,0.2,0", "0.3,0.1,0,0.05", "-0.4,0,0.1,0",
            "0,0", phoenixQtn),
        Arguments.of("phoenixhc", "c", "1,3", "0,0,0,0", "0.2,0,0.1,0", "-0.5,0,0,0.1", "0,0",
            phoenixHc));
  }

  @ParameterizedTest(name = "{0} over {1}, axes {2}")
  @MethodSource("views")
  void countsEqualDirectKernelCalls(String map, String plane, String axes, String z, String c,
      String p, String centre, Direct direct) throws Exception {
    FractalMap m = FractalMap.byName(map);
    assumeTrue(m.probe() == null, () -> map + " library not built: " + m.probe());
    Job job = job(map, plane, axes, z, c, p, centre, 60, "96");
    int[] counts = Renderer.render(job, 3, (d, t) -> {});

    int[] ax = Arrays.stream(axes.split(",")).mapToInt(Integer::parseInt).toArray();
    BigDecimal cx = new BigDecimal(centre.split(",")[0]);
    BigDecimal cy = new BigDecimal(centre.split(",")[1]);
    String[] zs = pad(z, m.components);
    String[] cs = pad(c, m.components);
    String[] ps = p == null ? null : pad(p, m.components);
    String[] varying = plane.equals("c") ? cs : zs;
    int[] expected = new int[W * H];
    for (int row = 0; row < H; row++) {
      // Pixel centres: step 0.1, half a step off the centre line on either side.
      varying[ax[1]] = cy.add(STEP.multiply(new BigDecimal(11.5 - row))).toPlainString();
      for (int col = 0; col < W; col++) {
        varying[ax[0]] = cx.add(STEP.multiply(new BigDecimal(col - 15.5))).toPlainString();
        expected[row * W + col] = direct.call(zs, cs, ps, 60, 96);
      }
    }
    assertArrayEquals(expected, counts);
    assertTrue(Arrays.stream(counts).distinct().count() > 5, "a view with structure");
  }

  @Test
  void imageIsTheSameForAnyThreadCount() throws Exception {
    Job job = job("mandelbrot", "c", "0,1", "0,0", "0,0", null, "-0.7436,0.1318", 300, "auto");
    int[] one = Renderer.render(job, 1, (d, t) -> {});
    assertTrue(Arrays.stream(one).distinct().count() > 20, "a view with structure");
    for (int threads : new int[] {4, 7, 64}) {
      assertArrayEquals(one, Renderer.render(job, threads, (d, t) -> {}), threads + " threads");
    }
  }

  @Test
  void listenerSeesEveryRowAtTheEnd() throws Exception {
    Job job = job("mandelbrot", "c", "0,1", "0,0", "0,0", null, "-0.5,0", 50, "auto");
    int[] last = new int[2];
    Renderer.render(job, 2, (done, total) -> {
      assertTrue(done >= last[0] && done <= total, "monotonic and bounded");
      last[0] = done;
      last[1] = total;
    });
    assertArrayEquals(new int[] {H, H}, last);
  }

  @Test
  void aWorkersFailureReachesTheCaller() throws Exception {
    Job good = job("mandelbrotqtn", "c", "0,1", "0,0,0,0", "0,0,0,0", null, "-0.5,0", 50, "auto");
    // Two components of z for a four-component map: every worker fails building its arguments.
    BigDecimal[] shortZ = {BigDecimal.ZERO, BigDecimal.ZERO};
    Job bad = new Job(good.map, good.plane, good.axisX, good.axisY, shortZ, good.c, good.p,
        good.view, good.maxIterations, good.precision);
    assertThrows(ArrayIndexOutOfBoundsException.class, () -> Renderer.render(bad, 3, (d, t) -> {}));
  }

  @Test
  void anInterruptedCallerThrowsAndItsWorkersStop() throws Exception {
    // Bounded orbits that do not repeat (the edge of a Siegel disc) at 1000 bits: about 10 ms a
    // point, a third of a second a row, minutes for the 2000 rows, unless the workers stop.
    Job job = Options.parse(new String[] {"--centre", "-0.390540870218399,-0.586787907346969",
        "--width", "1e-9", "--size", "32x2000", "--iterations", "10000", "--precision", "1000"})
        .job;
    Thread.currentThread().interrupt();
    assertThrows(InterruptedException.class, () -> Renderer.render(job, 3, (d, t) -> {}));
    // Each worker stops after the row it is on.
    long deadline = System.nanoTime() + 30_000_000_000L;
    while (Thread.getAllStackTraces().keySet().stream()
        .anyMatch(t -> t.getName().startsWith("render-") && t.isAlive())) {
      assertTrue(System.nanoTime() < deadline, "render threads still running");
      Thread.sleep(10);
    }
  }

  private static Job job(String map, String plane, String axes, String z, String c, String p,
      String centre, int cap, String precision) throws Exception {
    String width = STEP.multiply(BigDecimal.valueOf(W)).toPlainString();
    var args = new java.util.ArrayList<>(Arrays.asList("--map", map, "--plane", plane,
        "--z", z, "--c", c, "--centre", centre, "--width", width, "--size", W + "x" + H,
        "--iterations", Integer.toString(cap), "--precision", precision));
    if (FractalMap.byName(map).components == 4) args.addAll(Arrays.asList("--axes", axes));
    if (p != null) args.addAll(Arrays.asList("--p", p));
    return Options.parse(args.toArray(new String[0])).job;
  }

  private static String[] pad(String csv, int n) {
    String[] out = new String[n];
    Arrays.fill(out, "0");
    String[] parts = csv.split(",");
    System.arraycopy(parts, 0, out, 0, parts.length);
    return out;
  }
}
