package plexivue.render.view;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.math.BigDecimal;
import java.math.MathContext;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The pixel coordinates, computed by repeated addition, are those of one product and sum each. */
class ViewTest {
  // centre + halfStep * (direction * (2i - (n - 1))), rounded: the coordinates by definition.
  private static BigDecimal[] byProducts(BigDecimal centre, View v, int n, int direction,
      int bits) {
    BigDecimal halfStep = v.step(bits).multiply(new BigDecimal("0.5"));
    MathContext digits = View.digitsFor(bits);
    BigDecimal[] out = new BigDecimal[n];
    for (int i = 0; i < n; i++) {
      long halfSteps = direction * (2L * i - (n - 1));
      out[i] = centre.add(halfStep.multiply(BigDecimal.valueOf(halfSteps))).round(digits);
    }
    return out;
  }

  @ParameterizedTest(name = "centre {0},{1} width {2} size {3}x{4} at {5} bits")
  @CsvSource({
    // The default view, a view whose sums need rounding (an inexact step, a long centre), a
    // deep zoom, widths with many digits and exponents, one pixel, odd and even sizes.
    "-0.75, 0, 3.2, 800, 600, 53",
    "-0.75, 0, 3.2, 801, 601, 64",
    "0.1, -0.3, 1, 7, 3, 53",
    "-0.10109636384562216, 0.95628651080914, 1e-13, 40, 30, 127",
    "-1.25066, 0.02012, 1.7e-60, 33, 17, 255",
    "1e300, -1e-300, 3.33333333333333333333333, 19, 11, 64",
    "0, 0, 2, 1, 1, 53",
    "123456789.987654321, -5, 0.0001, 12, 9, 24",
  })
  void repeatedAdditionGivesTheSameNumbersAndScales(String cx, String cy, String width, int w,
      int h, int bits) {
    View v = new View(new BigDecimal(cx), new BigDecimal(cy), new BigDecimal(width), w, h);
    BigDecimal[][] got = {v.columns(bits), v.rows(bits)};
    BigDecimal[][] expected = {byProducts(v.centreX, v, w, 1, bits),
        byProducts(v.centreY, v, h, -1, bits)};
    for (int axis = 0; axis < 2; axis++) {
      assertEquals(expected[axis].length, got[axis].length);
      for (int i = 0; i < got[axis].length; i++) {
        // equals compares the unscaled value and the scale, so the strings are the same too.
        assertEquals(expected[axis][i], got[axis][i], "axis " + axis + " index " + i);
      }
    }
  }
}
