package plexivue.render.view;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.MathContext;
import java.math.RoundingMode;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The automatic precision against binary rounding of the actual pixel coordinates. */
class PrecisionTest {
  @ParameterizedTest(name = "centre {0},{1} width {2} at {3} px")
  @CsvSource({
    "-0.75, 0, 3.2, 800",
    "-1.7499999999999999999999999999999999999999999999999999999, 0.000001, 1e-40, 800",
    "0.2500000000000000000000000000000000000000000000001, 0, 1e-45, 33",
    "3.5, -3.5, 1e-9, 640",
    "0, 0, 1e-300, 101",
    "-0.1758907059734618570366765534293574038711, 1.0866248318613787132876919775624678, 1e-600, 64",
  })
  void neighbouringPixelsStayApart(String cx, String cy, String width, int pixels) {
    View view = new View(new BigDecimal(cx), new BigDecimal(cy), new BigDecimal(width), pixels, 3);
    Precision auto = Precision.auto(view);
    assertTrue(auto.bits >= auto.pixelBits + Precision.MARGIN_BITS);
    assertTrue(allApart(view.columns(auto.bits), auto.pixelBits), "separated at the pixel bits");
    assertTrue(allApart(view.rows(auto.bits), auto.pixelBits), "rows separated too");
  }

  @ParameterizedTest(name = "{0} bits needed: {1}")
  @CsvSource({
    "1, 53", "53, 53", "54, 64", "64, 64", "65, 127", "127, 127", "128, 128", "129, 191",
    "191, 191", "192, 192", "193, 256", "256, 256", "257, 320", "700, 704", "961, 1024",
    "1000, 1024", "1024, 1024", "1025, 1088", "1088, 1088", "1089, 1152", "2000, 2048",
    "3000, 3008", "4033, 4096", "4096, 4096", "4097, 4160", "1048576, 1048576",
  })
  void cheapestPrecisionAtOrAboveTheNeed(int needed, int chosen) {
    assertEquals(chosen, Precision.cheapestAtLeast(needed));
  }

  @ParameterizedTest(name = "{0} bits: {1}")
  @CsvSource({
    "53, the hardware path", "64, the hardware path", "65, 'fixed width, 2 limbs'",
    "192, 'fixed width, 3 limbs'", "193, 'fixed width, 4 limbs'", "1024, 'fixed width, 16 limbs'",
    "1025, 'fixed width, 17 limbs'", "2048, 'fixed width, 32 limbs'",
    "4096, 'fixed width, 64 limbs'", "4097, 'MPFR, 65 limbs'", "32, 'MPFR, 1 limb'",
  })
  void pathNamesTheArithmeticThatRunsThePrecision(int bits, String path) {
    assertEquals(path, Precision.path(bits));
  }

  @ParameterizedTest(name = "width {0}")
  @CsvSource({"1e-40", "1e-20"})
  void doublePrecisionDoesNotSeparateDeepPixels(String width) {
    // The check above can fail: at 53 bits a deep view collapses neighbours onto one value.
    View view = new View(new BigDecimal("-1.75"), BigDecimal.ZERO, new BigDecimal(width), 800, 3);
    assertFalse(allApart(view.columns(Precision.auto(view).bits), 53));
    assertTrue(Precision.auto(view).pixelBits > 53);
  }

  private static boolean allApart(BigDecimal[] coordinates, int bits) {
    for (int i = 1; i < coordinates.length; i++) {
      if (roundToBits(coordinates[i - 1], bits).compareTo(roundToBits(coordinates[i], bits)) == 0) {
        return false;
      }
    }
    return true;
  }

  /** x rounded to nearest (ties to even) with the given number of significant bits. */
  static BigDecimal roundToBits(BigDecimal x, int bits) {
    if (x.signum() == 0) return x;
    // Exponent e with 2^e <= |x| < 2^(e+1); the last kept bit has weight 2^(e + 1 - bits).
    int e = (int) Math.floor(View.log2(x.abs()));
    if (pow2(e).compareTo(x.abs()) > 0) e--;
    if (pow2(e + 1).compareTo(x.abs()) <= 0) e++;
    BigDecimal unit = pow2(e + 1 - bits);
    BigInteger units = x.divide(unit, MathContext.UNLIMITED).setScale(0, RoundingMode.HALF_EVEN)
        .toBigIntegerExact();
    return unit.multiply(new BigDecimal(units));
  }

  private static BigDecimal pow2(int k) {
    BigDecimal two = BigDecimal.valueOf(2);
    return k >= 0 ? two.pow(k) : BigDecimal.ONE.divide(two.pow(-k));
  }
}
