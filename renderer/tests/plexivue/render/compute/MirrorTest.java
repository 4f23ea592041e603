package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.picture.Options;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;

/** Rows copied from their mirror image give the picture computed in full, and only there. */
class MirrorTest {
  private static final int W = 20;
  private static final int H = 16;

  @ParameterizedTest(name = "{0} over {1}, axes {2}, z {3}, c {4}, p {5}, centre {6}")
  @CsvSource(delimiter = '|', value = {
    // map                  | plane | axes | z                  | c                 | p                   | centre
    "mandelbrot             | c     | 0,1  | 0,0                | 0,0               |                     | -0.5,0",
    "mandelbrot             | c     | 0,1  | 0.1,0              | 0,0               |                     | -0.5,0.05",
    "mandelbrot             | z     | 0,1  | 0,0                | -0.8,0            |                     | 0,0",
    "mandelcube             | c     | 0,1  | 0.1,0              | 0,0               |                     | 0,0",
    "mandelcube             | c     | 1,0  | 0,0.1              | 0,0               |                     | 0.2,0",
    "phoenix                | c     | 0,1  | 0.1,0              | 0,0               | -0.5,0              | -0.5,0",
    "phoenix                | z     | 0,1  | 0,0                | 0.5667,0          | -0.5,0              | 0,0",
    "mandelbrotqtn          | c     | 0,2  | 0.1,0.1,0,0.1      | 0,0.2,0,0.1       |                     | -0.5,0",
    "mandelcubeqtn          | z     | 1,0  | 0,0,0.1,0.05       | 0,0.3,0.2,0.1     |                     | 0,0",
    "mandelcubeqtnexactbound| c     | 0,3  | 0.1,0.1,0.1,0      | 0,0.1,0.2,0       |                     | 0,0",
    "phoenixqtn             | c     | 0,1  | 0.1,0,0.2,0        | 0,0,0.1,0         | -0.5,0,0.1,0        | -0.5,0",
    "phoenixqtn             | z     | 0,1  | 0,0,0.1,0.1        | 0.3,0,0.2,0.3     | -0.5,0,0,0          | 0,0",
    "looptetra2qtn          | c     | 0,3  | 0,0.1,0,0          | 0,0.2,0.1,0       |                     | -0.5,0",
    "mandelbrothc           | z     | 2,1  | 0.1,0,0,0          | -0.1,0,0.05,0     |                     | 0,0",
    "phoenixhc              | c     | 0,2  | 0.1,0,0,0.1        | 0,0,0,0.1         | -0.5,0,0,0.05       | 0,0",
  })
  void mirroredPictureIsTheFullPicture(String map, String plane, String axes, String z,
      String c, String p, String centre) throws Exception {
    Job job = job(map, plane, axes, z, c, p, centre);
    assertNotEquals(0, Mirror.flip(job), "symmetric");
    int[] source = Mirror.sources(job, job.view.rows(job.precision.bits));
    long copied = java.util.stream.IntStream.range(0, H).filter(r -> source[r] != r).count();
    assertTrue(copied >= 5, "rows copied: " + copied);

    int[] full = Renderer.render(job, 3, (d, t) -> {}, false);
    assertTrue(Arrays.stream(full).distinct().count() > 4,
        () -> "a view with structure: " + Arrays.toString(Arrays.stream(full).distinct().toArray()));
    assertArrayEquals(full, Renderer.render(job, 3, (d, t) -> {}, true));
  }

  @ParameterizedTest(name = "{0} over {1}, axes {2}, z {3}, c {4}, p {5}")
  @CsvSource(delimiter = '|', value = {
    // a start off the real axis
    "mandelbrot             | c     | 0,1  | 0.1,0.1            | 0,0               |                     | -0.5,0",
    // the real axis runs up the picture
    "mandelbrot             | c     | 1,0  | 0,0                | 0,0               |                     | 0,-0.5",
    "mandelbrotqtn          | c     | 1,0  | 0,0,0,0            | 0,0,0.2,0         |                     | 0,-0.5",
    // p off the real axis
    "phoenix                | c     | 0,1  | 0,0                | 0,0               | -0.5,0.1            | -0.5,0",
    // component 2 of LoopTetra2 is not odd while sq1 and sq3 are not 0
    "looptetra2qtn          | c     | 0,2  | 0,0,0,0            | 0,0.3,0,0         |                     | -0.5,0",
    // one vector component of a quaternion or hypercomplex product cannot flip alone
    "phoenixqtn             | c     | 0,1  | 0,0,0,0            | 0,0,0.2,0.3       | -0.5,0.1,0,0        | -0.5,0",
    "mandelbrothc           | c     | 0,1  | 0,0,0,0            | 0,0,0.3,0.4       |                     | -0.5,0",
  })
  void notAppliedWhereThePictureIsNotSymmetric(String map, String plane, String axes, String z,
      String c, String p, String centre) throws Exception {
    Job job = job(map, plane, axes, z, c, p, centre);
    assertEquals(0, Mirror.flip(job));
    int[] source = Mirror.sources(job, job.view.rows(job.precision.bits));
    for (int r = 0; r < H; r++) assertEquals(r, source[r]);
    // And the rows at y and −y do differ, so a copy would have been wrong.
    int[] full = Renderer.render(job, 3, (d, t) -> {}, false);
    boolean differ = false;
    for (int r = 0; r < H / 2; r++) {
      differ |= !Arrays.equals(full, r * W, (r + 1) * W, full, (H - 1 - r) * W, (H - r) * W);
    }
    assertTrue(differ, "asymmetric picture");
  }

  // The sources by definition: each row above 0 copies the first row equal to its negative.
  private static int[] byLookup(BigDecimal[] rows) {
    Map<BigDecimal, Integer> index = new HashMap<>();
    for (int r = 0; r < rows.length; r++) index.putIfAbsent(rows[r].stripTrailingZeros(), r);
    int[] source = new int[rows.length];
    for (int r = 0; r < rows.length; r++) {
      Integer m = rows[r].signum() > 0 ? index.get(rows[r].negate().stripTrailingZeros()) : null;
      source[r] = m == null ? r : m;
    }
    return source;
  }

  private static BigDecimal[] decimals(String csv) {
    return Arrays.stream(csv.split(" ")).map(BigDecimal::new).toArray(BigDecimal[]::new);
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource({
    // Rows as views make them: symmetric, odd and even counts, off-centre, repeated values
    // (rows that rounding made equal), equal values written with different scales, no row
    // above or below 0.
    "3 1 -1 -3",
    "2 1 0 -1 -2",
    "0.50 0.25 0.1 0 -0.1 -0.250 -0.5 -0.75",
    "0.3 0.2 0.1 -0.1 -0.2",
    "2 1 -1.5 -3",
    "1 1 1 0.5 -0.5 -1 -1",
    "2.0 1.00 1 -1.0 -1 -2",
    "-1 -2 -3",
    "3 2 1",
    "0 0",
    "5",
  })
  void copiesTheFirstRowEqualToEachNegative(String csv) throws Exception {
    Job job = job("mandelbrot", "c", "0,1", "0,0", "0,0", null, "-0.5,0");
    BigDecimal[] rows = decimals(csv);
    assertArrayEquals(byLookup(rows), Mirror.sources(job, rows));
  }

  @Test
  void rowsInAnotherOrderAreAllComputed() throws Exception {
    Job job = job("mandelbrot", "c", "0,1", "0,0", "0,0", null, "-0.5,0");
    assertArrayEquals(new int[] {0, 1, 2, 3}, Mirror.sources(job, decimals("1 -1 2 -2")));
  }

  private static Job job(String map, String plane, String axes, String z, String c, String p,
      String centre) throws Exception {
    FractalMap m = FractalMap.byName(map);
    assumeTrue(m.probe() == null, () -> map + " library not built: " + m.probe());
    List<String> args = new ArrayList<>(Arrays.asList("--map", map, "--plane", plane,
        "--axes", axes, "--z", z, "--c", c, "--centre", centre, "--width", "2",
        "--size", W + "x" + H, "--iterations", "60", "--precision", "64"));
    if (p != null) args.addAll(Arrays.asList("--p", p));
    return Options.parse(args.toArray(new String[0])).job;
  }
}
