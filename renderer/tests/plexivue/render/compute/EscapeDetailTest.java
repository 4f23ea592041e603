package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.EnumSource;
import plexivue.render.picture.Options;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;

/** The continuous count, distance estimate and normals the row engine's detail gives. */
class EscapeDetailTest {
  private static final Renderer.Listener QUIET = (d, t) -> {};

  private static Job job(String... args) throws Exception {
    return Options.parse(args).job;
  }

  private static int[] render(Job job, EscapeDetail detail) throws Exception {
    return Renderer.render(job, 2, QUIET, Engine.ROWS, detail);
  }

  /**
   * The Mandelbrot orbit of c in doubles, from 0 until |z| > 2^24, with its derivative in c:
   * n + 1 − log2(log2|z| / L), L = log2 of the escape radius or 1 where that is below 2,
   * |z| ln|z| / |dz| and the direction of z·conj(dz). c must escape.
   */
  private static double[] orbit(double cr, double ci) {
    double zr = 0;
    double zi = 0;
    double dr = 0;
    double di = 0;
    int n = 0;
    double radius = (1 + Math.sqrt(1 + 4 * Math.hypot(cr, ci))) / 2;
    while (zr * zr + zi * zi <= 0x1p48) {
      if (n == 100_000) throw new IllegalArgumentException(cr + "+" + ci + "i does not escape");
      double ndr = 2 * (zr * dr - zi * di) + 1;
      double ndi = 2 * (zr * di + zi * dr);
      double nzr = zr * zr - zi * zi + cr;
      zi = 2 * zr * zi + ci;
      zr = nzr;
      dr = ndr;
      di = ndi;
      n++;
    }
    double z = Math.hypot(zr, zi);
    double log2z = Math.log(z) / Math.log(2);
    double gx = zr * dr + zi * di;
    double gy = zi * dr - zr * di;
    double g = Math.hypot(gx, gy);
    double normaliser = Math.max(1, Math.log(radius) / Math.log(2));
    return new double[] {n + 1 - Math.log(log2z / normaliser) / Math.log(2),
        z * Math.log(z) / Math.hypot(dr, di),
        gx / g, gy / g};
  }

  static java.util.stream.Stream<String[]> referencePoints() {
    return Arrays.stream(ContinuousReference.POINTS);
  }

  /**
   * The continuous count of points of every map on both planes against the reference computed
   * from each map's definition at 200 digits (tests/engine/continuous_reference.py), on the
   * hardware, fixed-width and MPFR paths, with the derivative and without it.
   */
  @ParameterizedTest(name = "{0}")
  @org.junit.jupiter.params.provider.MethodSource("referencePoints")
  void theContinuousCountIsTheReferences(String options, String n, String nu, String narrow)
      throws Exception {
    for (String bits : new String[] {"53", "64", "256", "1100"}) {
      if (bits.length() == 2 && !Boolean.parseBoolean(narrow)) continue;
      List<String> args = new ArrayList<>(Arrays.asList(options.split(" ")));
      args.addAll(List.of("--size", "1x1", "--width", "1e-3", "--iterations", "1000",
          "--precision", bits));
      Job job = job(args.toArray(new String[0]));
      for (boolean derivative : new boolean[] {true, false}) {
        EscapeDetail d = new EscapeDetail(job, derivative, false);
        assertEquals(Integer.parseInt(n), render(job, d)[0], bits + " bits");
        assertEquals(Double.parseDouble(nu), d.continuous[0], 1e-9,
            bits + " bits, derivative " + derivative);
      }
    }
  }

  @ParameterizedTest(name = "c = {0} + {1}i")
  @CsvSource({"0.3, 0", "-2.1, 0", "0.5, 0.5", "-0.75, 0.12", "-1.25, 0.3", "-1.9, 0.0005"})
  void detailIsThatOfTheOrbitComputedApart(double cr, double ci) throws Exception {
    // One pixel, centred on c; its spacing 1e-3 divides the distance.
    Job job = job("--size", "1x1", "--centre", cr + "," + ci, "--width", "0.001",
        "--iterations", "1000", "--precision", "53");
    EscapeDetail d = new EscapeDetail(job);
    int n = render(job, d)[0];
    double[] expected = orbit(cr, ci);
    assertEquals(expected[0], d.continuous[0], 1e-9, "continuous count, N = " + n);
    // Near the count: the escape radius normalises it.
    assertTrue(d.continuous[0] > n - 1 && d.continuous[0] < n + 3, "ν = " + d.continuous[0] + ", N = " + n);
    assertEquals(expected[1] / 1e-3, d.distance[0], 1e-5 * expected[1] / 1e-3, "distance");
    assertEquals(expected[2], d.normalX[0], 1e-6);
    assertEquals(expected[3], d.normalY[0], 1e-6);
  }

  @ParameterizedTest(name = "{0} {1} along {2}")
  @CsvSource(delimiter = '|', value = {
    // map                  | options                   | centre of the line, width
    "mandelbrot             | --plane c                 | -1.8,0.6 --width 0.6",
    "mandelbrot             | --plane z                 | 1,0.5 --width 1",
    "mandelcube             | --plane c                 | 0.9,0.6 --width 0.4",
    "mandelcubeqtnexactbound| --axes 0,2                | 0,1.4 --width 1",
    "phoenix                | --plane c                 | -1.8,0.6 --width 0.6",
    "mandelbrothc           | --axes 1,3                | 1,0.5 --width 1",
  })
  void theContinuousCountHasNoStepWhereTheCountHasOne(String map, String options, String line)
      throws Exception {
    List<String> args = new ArrayList<>(List.of("--map", map, "--size", "2000x1",
        "--iterations", "200"));
    args.addAll(Arrays.asList(options.split(" ")));
    args.add("--centre");
    args.addAll(Arrays.asList(line.split(" ")));
    Job job = job(args.toArray(new String[0]));
    EscapeDetail d = new EscapeDetail(job);
    int[] counts = render(job, d);
    int edges = 0;
    for (int i = 0; i + 1 < counts.length; i++) {
      assertTrue(counts[i] < 200 && Double.isFinite(d.continuous[i]), "pixel " + i + " escapes");
      if (counts[i + 1] != counts[i]) {
        assertEquals(1, Math.abs(counts[i + 1] - counts[i]), "neighbours " + i);
        edges++;
      }
      // Neighbours 1/2000 of the line apart: neither a step of the count nor one of the passes
      // the detail ran on (where the degree shows) may show.
      assertEquals(d.continuous[i], d.continuous[i + 1], 0.05, "between pixels " + i + ", "
          + (i + 1) + " of counts " + counts[i] + ", " + counts[i + 1]);
    }
    assertTrue(Double.isFinite(d.continuous[counts.length - 1]));
    assertTrue(edges >= 2, "band edges crossed: " + edges);
  }

  /**
   * Near the set the estimate lies within a factor of two of the distance (Koebe's theorem);
   * beyond the tip −2 the distance is exactly |c| − 2, and a point beside the antenna [−2, 0.25]
   * is at most its distance from it.
   */
  @ParameterizedTest(name = "c = {0}")
  @CsvSource(delimiter = '|', value = {
    // c            | distance to the set at least, at most, in pixels of 0.01
    "-1.9,0.0005    | 0    | 0.05",
    "-2.01,0        | 1    | 1",
    "-2.1,0         | 10   | 10",
    "-2.5,0         | 50   | 50",
  })
  void theDistanceEstimateIsTheDistanceInPixelsWithinAFactorOfTwo(String c, double least,
      double most) throws Exception {
    Job job = job("--size", "1x1", "--centre", c, "--width", "0.01", "--iterations", "10000");
    EscapeDetail d = new EscapeDetail(job);
    render(job, d);
    // 2.2: the factor of two, with room for the orbit's finite escape.
    assertTrue(d.distance[0] > least / 2.2 && d.distance[0] < most * 2.2,
        d.distance[0] + " pixels");
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "--map mandelbrot --centre 0.45,0.5",
    "--map mandelbrot --axes 1,0 --centre 0.5,0.45",
    "--map mandelcube --plane z --centre 0.8,0.7",
    "--map phoenix --centre 0.6,0.8",
    "--map mandelbrothc --axes 1,3 --centre 0.5,0.6",
    "--map phoenixhc --axes 1,2 --centre 0.6,0.8",
    "--map phoenixhc --plane z --axes 2,0 --centre 0.7,0.8",
  })
  void theNormalPointsDownTheSlopeOfTheContinuousCount(String view) throws Exception {
    List<String> args = new ArrayList<>(Arrays.asList(view.split(" ")));
    args.addAll(List.of("--size", "16x12", "--width", "0.02", "--iterations", "500"));
    Job job = job(args.toArray(new String[0]));
    EscapeDetail d = new EscapeDetail(job);
    render(job, d);
    int w = 16;
    for (int r = 1; r < 11; r++) {
      for (int c = 1; c < 15; c++) {
        int i = r * w + c;
        // Central differences, x across and y up the picture.
        double gx = d.continuous[i + 1] - d.continuous[i - 1];
        double gy = d.continuous[i - w] - d.continuous[i + w];
        double cos = -(gx * d.normalX[i] + gy * d.normalY[i]) / Math.hypot(gx, gy);
        assertTrue(cos > 0.999, "pixel " + c + "," + r + ": " + cos);
      }
    }
  }

  @ParameterizedTest
  @EnumSource(FractalMap.class)
  void detailChangesNoCountAndIsThereExactlyWhereASampleEscaped(FractalMap map)
      throws Exception {
    Job job = job("--map", map.shortName, "--size", "24x18", "--iterations", "60");
    EscapeDetail d = new EscapeDetail(job);
    int[] counts = render(job, d);
    assertArrayEquals(Renderer.render(job, 2, QUIET, Engine.ROWS, null), counts);
    boolean directed = map.components == 2 || map == FractalMap.MANDELBROT_HC
        || map == FractalMap.PHOENIX_HC;
    int escaped = 0;
    for (int i = 0; i < counts.length; i++) {
      boolean escapes = counts[i] >= 0 && counts[i] < job.maxIterations;
      assertEquals(escapes, !Double.isNaN(d.continuous[i]), "pixel " + i + ", count " + counts[i]);
      assertEquals(escapes, d.distance[i] > 0, "pixel " + i);
      if (escapes && directed) {
        escaped++;
        assertEquals(1, Math.hypot(d.normalX[i], d.normalY[i]), 1e-6, "pixel " + i);
      } else {
        assertTrue(Float.isNaN(d.normalX[i]) && Float.isNaN(d.normalY[i]), "pixel " + i);
      }
    }
    assertTrue(!directed || escaped > 100, "escaped: " + escaped);
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "--map mandelbrot --centre -0.5,0",
    "--map mandelbrot --plane z --c -0.8,0",
    "--map mandelcube --axes 1,0 --z 0,0.1 --centre 0.2,0",
    "--map phoenix --plane z --c 0.5667,0 --p -0.5,0",
    "--map mandelbrothc --plane z --axes 2,1 --z 0.1,0,0,0 --c -0.1,0,0.05,0",
    "--map mandelbrotqtn --axes 0,2 --c 0,0.2,0,0.1 --centre -0.5,0",
  })
  void mirroredRowsGetTheDetailTheyWouldComputeThemselves(String view) throws Exception {
    List<String> args = new ArrayList<>(Arrays.asList(view.split(" ")));
    args.addAll(List.of("--size", "20x16", "--iterations", "80"));
    Job job = job(args.toArray(new String[0]));
    assertTrue(Mirror.flip(job) != 0, "symmetric");
    EscapeDetail full = new EscapeDetail(job);
    EscapeDetail mirrored = new EscapeDetail(job);
    Renderer.render(job, 2, QUIET, false, Engine.ROWS, full);
    Renderer.render(job, 2, QUIET, true, Engine.ROWS, mirrored);
    assertArrayEquals(full.continuous, mirrored.continuous);
    assertArrayEquals(full.distance, mirrored.distance);
    assertArrayEquals(full.normalX, mirrored.normalX);
    assertArrayEquals(full.normalY, mirrored.normalY);
  }

  @org.junit.jupiter.api.Test
  void raisingTheCapUpdatesTheDetailOfTheSamplesComputedAgain() throws Exception {
    // The seahorse valley at 1e-10: its automatic cap is raised, the samples at the cap computed
    // again, row by row.
    Job low = Options.parse(new String[] {"--centre",
        "-0.743643887037158704752191506114774,0.131825904205311970493132056385139", "--width",
        "1e-10", "--size", "48x36", "--iterations", "auto"}).job;
    EscapeDetail d = new EscapeDetail(low);
    int[] counts = render(low, d);
    Job raised = Renderer.raise(low, counts, 2, (from, to, n) -> {}, Engine.ROWS, d);
    assertTrue(raised.maxIterations > low.maxIterations, "raised");
    EscapeDetail direct = new EscapeDetail(raised);
    assertArrayEquals(render(raised, direct), counts);
    assertArrayEquals(direct.continuous, d.continuous);
    assertArrayEquals(direct.distance, d.distance);
    assertArrayEquals(direct.normalY, d.normalY);
  }
}
