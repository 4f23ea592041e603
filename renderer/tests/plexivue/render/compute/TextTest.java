package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.Locale;
import java.util.Random;
import org.junit.jupiter.api.Test;

class TextTest {
  private static void sameAsFormatter(double v) {
    for (int places = 0; places <= 3; places++) {
      assertEquals(String.format(Locale.ROOT, "%." + places + "f", v), Text.fixed(v, places),
          v + " to " + places + " places");
    }
  }

  @Test
  void fixedWritesWhatTheFormatterWrites() {
    double[] edges = {0.0, -0.0, 0.05, 0.15, 0.25, 0.45, 0.5, 1.5, 2.5, 59.95, 0.995, 9.995,
        1e-5, 1e-300, Double.MIN_VALUE, -Double.MIN_VALUE, 1e7, 123456789.125, 1e300,
        Double.MAX_VALUE, Math.nextDown(0.05), Math.nextUp(0.05), -0.05, -1.25, -59.949,
        Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY};
    for (double v : edges) sameAsFormatter(v);
    Random random = new Random(5);
    for (int i = 0; i < 20_000; i++) {
      // Halves and their neighbours at every place, then values across many magnitudes.
      double half = random.nextInt(200_000) / 2000.0;
      sameAsFormatter(half);
      sameAsFormatter(Math.nextUp(half));
      sameAsFormatter(Math.nextDown(half));
      sameAsFormatter((random.nextDouble() - 0.25) * Math.pow(10, random.nextInt(24) - 8));
    }
  }

  @Test
  void integersArePaddedAsTheFormatterPadsThem() {
    long[] values = {0, 5, 42, 100, 1000, -7, -100, Long.MIN_VALUE};
    for (long n : values) {
      assertEquals(String.format(Locale.ROOT, "%3d", n),
          Text.padded(new StringBuilder(), n, 3).toString());
      if (n >= 0) {
        assertEquals(String.format(Locale.ROOT, "%02d", n),
            Text.twoDigits(new StringBuilder(), n).toString());
      }
    }
  }
}
