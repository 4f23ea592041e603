package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The complex Mandelbrot libraries called as a host calls them. */
class MandelbrotTest {
  @ParameterizedTest
  @CsvSource({
    "0, 0, 1, 0, 100, 53, 2",
    "0, 0, 1, 0, 1, 53, 1",
    "0, 0, -2, 0, 100, 8, 100",
    "2, 0, 0, 0, 100, 2000, 0",
    "2, 0, 0, 0, -5, 53, -5",
    "0, 0, 0.25, 0, 500, 128, 500",
    "nan, 0, 0, 0, 7, 53, 7",
  })
  void quadraticCounts(String zRe, String zIm, String cRe, String cIm, int cap, int prec, int expected) {
    assertEquals(expected, Mandelbrot.compiledMandelbrot(zRe, zIm, cRe, cIm, cap, prec));
  }

  @ParameterizedTest
  @CsvSource({
    "0, 0, -2, 0, 100, 53, 2",
    "0, 0, 0, 1, 100, 53, 100",
    "1, 0, 0, 0, 100, 300, 100",
  })
  void cubicCounts(String zRe, String zIm, String cRe, String cIm, int cap, int prec, int expected) {
    assertEquals(expected, Mandelbrot.compiledMandelCube(zRe, zIm, cRe, cIm, cap, prec));
  }

  @Test
  void badInputReturnsTheErrorCodeAndLeavesTheJvmWorking() {
    assertEquals(-1047, Mandelbrot.compiledMandelbrot("0", "0", "0", "0", 10, 0));
    assertEquals(-1047, Mandelbrot.compiledMandelbrot("0", "0", "0", "0", 10, -1));
    assertEquals(-1047, Mandelbrot.compiledMandelbrot("0", "0", "0", "0", 10, Integer.MIN_VALUE));
    assertEquals(-1047, Mandelbrot.compiledMandelbrot(null, "0", "0", "0", 10, 53));
    assertEquals(-1047, Mandelbrot.compiledMandelbrot("0", "0", "0", null, 10, 53));
    assertEquals(-1047, Mandelbrot.compiledMandelCube("0", null, null, "0", 10, 53));
    assertEquals(-1047, Mandelbrot.compiledMandelbrot("0", "", "0", "0", 10, 53));
    assertEquals(-1047, Mandelbrot.compiledMandelbrot("0", "0", "1.5xyz", "0", 10, 53));
    assertEquals(-1047, Mandelbrot.compiledMandelbrot("0", "0", "\u00e9\u0000", "0", 10, 53));
    assertEquals(2, Mandelbrot.compiledMandelbrot("0", "0", "1", "0", 10, 53));
  }

  @Test
  void manyThreadsAtOnceGetTheAnswersOfOneThread() throws Exception {
    int points = 400;
    String[] cRe = new String[points];
    String[] cIm = new String[points];
    int[] alone = new int[points];
    for (int i = 0; i < points; i++) {
      cRe[i] = Double.toString(-2.0 + 2.5 * (i % 20) / 19.0);
      cIm[i] = Double.toString(-1.2 + 2.4 * (i / 20) / 19.0);
      alone[i] = Mandelbrot.compiledMandelbrot("0", "0", cRe[i], cIm[i], 200, 96 + i % 5);
    }
    ExecutorService pool = Executors.newFixedThreadPool(16);
    try {
      List<Future<int[]>> results = new ArrayList<>();
      for (int t = 0; t < 16; t++) {
        final int offset = t * 7;
        results.add(pool.submit(() -> {
          int[] counts = new int[points];
          for (int j = 0; j < points; j++) {
            int i = (j + offset) % points;
            counts[i] = Mandelbrot.compiledMandelbrot("0", "0", cRe[i], cIm[i], 200, 96 + i % 5);
          }
          return counts;
        }));
      }
      for (Future<int[]> f : results) assertArrayEquals(alone, f.get());
    } finally {
      pool.shutdownNow();
    }
  }
}
