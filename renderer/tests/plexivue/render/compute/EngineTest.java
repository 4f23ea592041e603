package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import plexivue.render.picture.Options;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;

/** The row engine and the host's per-pixel calls give every pixel the same count. */
class EngineTest {
  private static final Renderer.Listener QUIET = (d, t) -> {};

  /**
   * Every map over c and over z at each arithmetic's precisions: hardware (53, 64), fixed
   * width (127, 256, 1024) and MPFR (1100). Four-component maps vary other components than 0,1
   * and fix the rest off 0, so every argument position is read.
   */
  static Stream<Arguments> views() {
    List<Arguments> out = new ArrayList<>();
    for (FractalMap map : FractalMap.values()) {
      for (String plane : new String[] {"c", "z"}) {
        for (int bits : new int[] {53, 64, 127, 256, 1024, 1100}) {
          out.add(Arguments.of(map.shortName, plane, bits));
        }
      }
    }
    return out.stream();
  }

  static Job job(String map, String plane, int bits, String... more) throws Exception {
    FractalMap m = FractalMap.byName(map);
    List<String> args = new ArrayList<>(List.of("--map", map, "--plane", plane, "--size",
        "12x9", "--iterations", "100", "--precision", Integer.toString(bits)));
    if (m.components == 4) {
      args.addAll(plane.equals("c")
          ? List.of("--axes", "0,2", "--z", "0.05,0.02,0,0.01", "--c", "0,0.1,0,0.05")
          : List.of("--axes", "3,1", "--c", "-0.2,0.3,0.1,0", "--z", "0.1,0,0.05,0"));
    }
    args.addAll(List.of(more));
    return Options.parse(args.toArray(new String[0])).job;
  }

  @ParameterizedTest(name = "{0} over {1} at {2} bits")
  @MethodSource("views")
  void bothEnginesGiveEveryPixelTheSameCount(String map, String plane, int bits)
      throws Exception {
    FractalMap m = FractalMap.byName(map);
    assumeTrue(m.probe() == null, () -> map + " library not built: " + m.probe());
    Job job = job(map, plane, bits);
    int[] host = Renderer.render(job, 2, QUIET, false, Engine.HOST, null);
    assertTrue(Arrays.stream(host).distinct().count() > 3,
        () -> "a view with structure: " + Arrays.toString(host));
    assertArrayEquals(host, Renderer.render(job, 2, QUIET, false, Engine.ROWS, null));
  }

  @Test
  void aBandOfRowsComputesTheRowsOfTheWholeGrid() throws Exception {
    Job whole = job("phoenix", "c", 127);
    int w = whole.view.pixelsWide;
    int[] all = Renderer.render(whole, 2, QUIET, false, Engine.HOST, null);
    int[] band = Renderer.render(whole.withRows(3, 4), 2, QUIET, false, Engine.ROWS, null);
    assertArrayEquals(Arrays.copyOfRange(all, 3 * w, 7 * w), band);
  }

  @Test
  void raisingTheCapRecountsTheSameByEitherEngine() throws Exception {
    // The seahorse valley at 1e-10: its automatic cap is raised, the samples at the cap computed
    // again, row by row.
    Job low = Options.parse(new String[] {"--centre",
        "-0.743643887037158704752191506114774,0.131825904205311970493132056385139", "--width",
        "1e-10", "--size", "48x36", "--iterations", "auto"}).job;
    Job[] raised = new Job[2];
    int[][] counts = new int[2][];
    for (Engine e : Engine.values()) {
      int[] c = Renderer.render(low, 3, QUIET, e, null);
      raised[e.ordinal()] = Renderer.raise(low, c, 3, (from, to, n) -> {}, e, null);
      counts[e.ordinal()] = c;
    }
    assertTrue(raised[0].maxIterations > low.maxIterations, "raised");
    assertEquals(raised[0].maxIterations, raised[1].maxIterations);
    assertArrayEquals(counts[Engine.HOST.ordinal()], counts[Engine.ROWS.ordinal()]);
    assertArrayEquals(Renderer.render(raised[0], 3, QUIET, Engine.HOST, null), counts[0],
        "the picture rendered at the raised cap");
  }

  @Test
  void detailNeedsTheRowEngineAndItsOwnJob() throws Exception {
    Job job = job("mandelbrot", "c", 53);
    assertThrows(IllegalArgumentException.class,
        () -> Renderer.render(job, 1, QUIET, Engine.HOST, new EscapeDetail(job)));
    assertThrows(IllegalArgumentException.class, () -> Renderer.render(job, 1, QUIET,
        Engine.ROWS, new EscapeDetail(job.withRows(0, 4))));
  }
}
