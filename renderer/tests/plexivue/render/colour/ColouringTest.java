package plexivue.render.colour;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.EnumSource;

/** Colour mapping on synthetic grids of counts. */
class ColouringTest {
  static final int CAP = 5000;

  static Colouring colouring(String method, String density, String offset) {
    return new Colouring(Colouring.Method.byName(method), new BigDecimal(density),
        new BigDecimal(offset));
  }

  /** Standard deviation of the grey level (0 to 1) of colours. */
  static double greyDeviation(int[] rgb) {
    double sum = 0;
    double squares = 0;
    for (int c : rgb) {
      double g = (0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF)) / 255;
      sum += g;
      squares += g * g;
    }
    double mean = sum / rgb.length;
    return Math.sqrt(squares / rgb.length - mean * mean);
  }

  /** Counts as a deep view has them: a narrow band, most of them low in it, a few at the cap. */
  static int[] narrowBand(int low, int high, int n) {
    Random random = new Random(7);
    int[] counts = new int[n];
    for (int i = 0; i < n; i++) {
      double u = random.nextDouble();
      counts[i] = i % 50 == 0 ? CAP : low + (int) ((high - low) * u * u * u);
    }
    return counts;
  }

  @ParameterizedTest(name = "{0}")
  @EnumSource(Palette.class)
  void aNarrowBandOfHighCountsGetsFullContrast(Palette palette) {
    // Full contrast: as much as the gradient itself has over the part of it the colouring uses.
    int[] gradient = new int[1000];
    for (int i = 0; i < gradient.length; i++) {
      gradient[i] = palette.at((i + 0.5) / gradient.length * (palette.stops() - 1) / palette.stops());
    }
    double full = greyDeviation(gradient);
    int[] counts = Arrays.stream(narrowBand(3000, 3012, 20_000)).filter(n -> n < CAP).toArray();
    double adaptive = greyDeviation(Colouring.HISTOGRAM.colours(counts, CAP, palette));
    double cyclic = greyDeviation(colouring("cyclic", "1", "0").colours(counts, CAP, palette));
    assertTrue(adaptive > 0.8 * full, palette + ": grey deviation " + adaptive + " of " + full);
    assertTrue(cyclic < adaptive / 2, palette + ": cyclic " + cyclic + " vs adaptive " + adaptive);
  }

  @Test
  void higherCountsAreFurtherAlongTheGradientWithoutWrapping() {
    // On the grey ramp the first stop is dark and the last light: brightness follows the count.
    int[] counts = narrowBand(900, 1400, 5000);
    int[] rgb = Colouring.HISTOGRAM.colours(counts, CAP, Palette.GRAY);
    Integer[] order = new Integer[counts.length];
    for (int i = 0; i < order.length; i++) order[i] = i;
    Arrays.sort(order, (a, b) -> Integer.compare(counts[a], counts[b]));
    int previous = -1;
    for (int i : order) {
      if (counts[i] >= CAP) continue;
      int grey = rgb[i] & 0xFF;
      assertTrue(grey >= previous, "count " + counts[i] + " darker than a lower count");
      previous = grey;
    }
    assertTrue(previous > 0xE0, "the highest counts reach the light end: " + previous);
  }

  @ParameterizedTest(name = "{0}")
  @EnumSource(Palette.class)
  void interiorAndErrorsHaveColoursNoEscapingCountGets(Palette palette) {
    for (Colouring c : new Colouring[] {
      Colouring.HISTOGRAM, colouring("histogram", "3.7", "0.31"), colouring("cyclic", "0.5", "0.9")
    }) {
      int[] counts = new int[2003];
      for (int i = 0; i < 2000; i++) counts[i] = i * 2;
      counts[2000] = 4000;
      counts[2001] = -1047;
      counts[2002] = -1046;
      int[] rgb = c.colours(counts, 4000, palette);
      assertEquals(palette.inside, rgb[2000]);
      assertEquals(Palette.ERROR_COLOUR, rgb[2001]);
      assertEquals(Palette.ERROR_COLOUR, rgb[2002]);
      for (int i = 0; i < 2000; i++) {
        assertTrue(distance(rgb[i], palette.inside) >= 16, palette + " escaping colour near the interior's");
        assertNotEquals(Palette.ERROR_COLOUR, rgb[i]);
      }
    }
  }

  @Test
  void errorsAndInteriorDoNotShiftTheOtherColours() {
    int[] counts = narrowBand(10, 400, 3000);
    int[] more = Arrays.copyOf(counts, counts.length + 500);
    for (int i = counts.length; i < more.length; i++) more[i] = i % 2 == 0 ? -1047 : CAP + 1;
    int[] rgb = Colouring.HISTOGRAM.colours(counts, CAP, Palette.CLASSIC);
    int[] rgbMore = Colouring.HISTOGRAM.colours(more, CAP, Palette.CLASSIC);
    assertArrayEquals(rgb, Arrays.copyOf(rgbMore, counts.length));
  }

  @Test
  void theConsoleLineShowsAnyDensityAndOffsetShortly() {
    assertEquals("cyclic, density 1.5, offset -0.125",
        colouring("cyclic", "1.5", "-0.125").describe());
    // A tiny value is written with an exponent, as in the saved parameters, not as a hundred
    // million zeros.
    String tiny = colouring("histogram", "1e-99999999", "2e-99999999").describe();
    assertTrue(tiny.length() < 80, "a line of " + tiny.length() + " characters");
    assertEquals("histogram, density 1E-99999999, offset 2E-99999999", tiny);
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource({"-2.25", "0.2", "-0.3", "1e400", "7", "-1e-20", "-1e-21", "1e-21", "-3.7e-25",
      "2.5e-30", "-9.99e-21", "1e-99999999", "-1e-99999999", "-1e-999999999"})
  void offsetFractionIsExactAtAnyExponent(String text) {
    BigDecimal x = new BigDecimal(text);
    // The exact x - floor(x), rounded once; only cheap where the scale is small.
    double exact = x.scale() > 1000 ? (x.signum() > 0 ? 0.0 : 1.0)
        : x.subtract(x.setScale(0, java.math.RoundingMode.FLOOR)).doubleValue();
    assertEquals(exact, Colouring.fraction(x));
  }

  @Test
  void cyclicAtDensityOneIsTheFixedMapping() {
    int[] counts = new int[3000];
    for (int i = 0; i < counts.length; i++) counts[i] = i - 3;
    for (Palette palette : Palette.values()) {
      int[] rgb = colouring("cyclic", "1", "0").colours(counts, 2990, palette);
      for (int i = 0; i < counts.length; i++) assertEquals(palette.colour(counts[i], 2990), rgb[i]);
    }
  }

  @ParameterizedTest(name = "{0} density {1}: offset {2} = offset {3}")
  @CsvSource({
    "histogram, 1, 0, 1",
    "histogram, 2.5, 0.25, -0.75",
    "cyclic, 3, 0.5, 1.5",
    "cyclic, 1, 0, 1E+400000000",
    "histogram, 1, 0.25, -123456789012345678901234567890.75",
  })
  void offsetsAWholeCycleApartAgree(String method, String density, String a, String b) {
    int[] counts = narrowBand(1, 2000, 2000);
    int[] one = colouring(method, density, a).colours(counts, CAP, Palette.RAINBOW);
    int[] other = colouring(method, density, b).colours(counts, CAP, Palette.RAINBOW);
    int close = 0;
    for (int i = 0; i < one.length; i++) if (distance(one[i], other[i]) <= 1) close++;
    assertEquals(one.length, close, "rounding of the position at most");
    assertTrue(Arrays.stream(one).distinct().count() > 50);
  }

  @Test
  void densityRepeatsThePalette() {
    // Histogram density 2 on the grey ramp: light at mid-band and dark again past it.
    int[] counts = new int[1000];
    for (int i = 0; i < counts.length; i++) counts[i] = 100 + i;
    int[] rgb = colouring("histogram", "2", "0").colours(counts, CAP, Palette.GRAY);
    int mid = rgb[530] & 0xFF;
    assertTrue(mid > 0xD0 && (rgb[0] & 0xFF) < 0x30 && (rgb[999] & 0xFF) < 0x60,
        Integer.toHexString(rgb[0]) + " " + Integer.toHexString(rgb[530]) + " " + Integer.toHexString(rgb[999]));
  }

  @Test
  void tallyingAndSortingGiveTheSameHistogram() {
    int[] counts = narrowBand(0, 70_000, 30_000);
    counts[1] = -1046;
    counts[2] = 4999;
    for (int cap : new int[] {5000, 70_001, 1}) {
      Colouring.Histogram a = Colouring.histogram(counts, cap, true);
      Colouring.Histogram b = Colouring.histogram(counts, cap, false);
      assertArrayEquals(a.values(), b.values());
      assertArrayEquals(a.occurrences(), b.occurrences());
      assertEquals(a.escaping(), b.escaping());
      assertEquals(a.escaping(), Arrays.stream(counts).filter(n -> n >= 0 && n < cap).count());
    }
    assertTrue(Colouring.useTable(30_000, 5000) && !Colouring.useTable(30_000, 10_000_000));
  }

  static int distance(int a, int b) {
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      d = Math.max(d, Math.abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
    }
    return d;
  }
}
