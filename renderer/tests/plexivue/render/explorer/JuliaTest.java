package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.math.BigDecimal;
import java.util.Map;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.picture.Options;
import plexivue.render.view.Job;

/** The Julia set of a point: the z plane, with c the point on every component. */
class JuliaTest {
  @ParameterizedTest(name = "{0} {1}")
  @CsvSource(delimiter = '|', value = {
    // map | settings over c | c of the point (x = 1e-40, y = -0.5)
    "mandelbrot    | --c 7,7                         | 1E-40,-0.5",
    "phoenix       | --p -0.5,0.1                    | 1E-40,-0.5",
    "mandelbrotqtn | --axes 0,2 --c 0,0.25,9,0.125   | 1E-40,0.25,-0.5,0.125",
    "phoenixhc     | --axes 3,1 --c 0.5,0,0,0        | 0.5,-0.5,0,1E-40",
  })
  void theZPlaneOfTheSameMapAtThePoint(String map, String over, String expected)
      throws Exception {
    String[] words = ("--map " + map + " " + over).split(" ");
    Options o = Options.parse(words);
    Map<String, String> julia = Julia.of(o.given, o.job, new BigDecimal("1e-40"),
        new BigDecimal("-0.5"));
    assertEquals("z", julia.get("--plane"));
    assertEquals(expected, julia.get("--c"));
    // The settings make a job over z whose fixed c is that point; the rest is kept.
    String[] args = julia.entrySet().stream()
        .flatMap(e -> java.util.stream.Stream.of(e.getKey(), e.getValue()))
        .toArray(String[]::new);
    Job job = Options.parse(args).job;
    assertEquals(Job.Plane.Z, job.plane);
    assertEquals(o.job.axisX, job.axisX);
    if (o.job.p != null) assertArrayEquals(Job.strings(o.job.p), Job.strings(job.p));
    String[] c = expected.split(",");
    for (int i = 0; i < c.length; i++) assertEquals(0, new BigDecimal(c[i]).compareTo(job.c[i]));
  }
}
