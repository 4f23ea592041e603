package plexivue.render.view;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import plexivue.FractalLoops.Kernels;
import plexivue.FractalLoops.Mandelbrot;
import plexivue.FractalLoops.Phoenix;
import plexivue.FractalLoops.PhoenixQtn;

class FractalMapTest {
  @Test
  void theRendererOffersEveryKernelOfTheBuildInItsOrder() {
    List<String> maps = Arrays.stream(FractalMap.values()).map(m -> m.shortName)
        .collect(Collectors.toList());
    assertEquals(Kernels.ALL.stream().map(Kernels.Kernel::tag).collect(Collectors.toList()), maps);
  }

  @Test
  void eachMapPassesZThenCThenPAsTheHostClassTakesThem() {
    // Points where exchanging z, c or p changes the count, so a wrong order shows.
    String[] z = {"0.1", "-0.2", "0.05", "0.3"};
    String[] c = {"-0.6", "0.45", "0.1", "-0.05"};
    String[] p = {"0.3", "-0.25", "0.2", "0.1"};
    int n = 1000;
    assertEquals(Mandelbrot.compiledMandelbrot(z[0], z[1], c[0], c[1], n, 64),
        FractalMap.MANDELBROT.kernel.escape(z, c, p, n, 64));
    assertEquals(Phoenix.compiledPhoenix(z[0], z[1], c[0], c[1], p[0], p[1], n, 64),
        FractalMap.PHOENIX.kernel.escape(z, c, p, n, 64));
    int phoenixQtn = PhoenixQtn.compiledPhoenixQtn(z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3],
        p[0], p[1], p[2], p[3], n, 64);
    assertEquals(phoenixQtn, FractalMap.PHOENIX_QTN.kernel.escape(z, c, p, n, 64));
    assertNotEquals(phoenixQtn, FractalMap.PHOENIX_QTN.kernel.escape(c, z, p, n, 64));
    assertNotEquals(phoenixQtn, FractalMap.PHOENIX_QTN.kernel.escape(z, p, c, n, 64));
  }
}
