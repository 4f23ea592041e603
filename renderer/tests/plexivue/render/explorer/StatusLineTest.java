package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The status line's text: width and magnification at any depth, the centre fitted. */
class StatusLineTest {
  @ParameterizedTest(name = "{0} -> {1}")
  @CsvSource({
    "3.2, 3.2e0", "1E-30, 1e-30", "1.23794003928538e-30, 1.24e-30", "0.000999, 9.99e-4",
    "9.996, 1e1", "1E-315000, 1e-315000", "123456, 1.23e5",
  })
  void scientificNotationToThreeDigits(String value, String text) {
    assertEquals(text, StatusLine.scientific(new BigDecimal(value)));
  }

  @Test
  void depthIsWidthAndMagnification() {
    assertEquals("width 1e-30   \u00d73.2e30",
        StatusLine.depth(new BigDecimal("1e-30"), new BigDecimal("3.2")));
    assertEquals("width 1.23e-315000   \u00d72.59e315000",
        StatusLine.depth(new BigDecimal("1.234567e-315000"), new BigDecimal("3.2")));
  }

  @Test
  void theCentreIsShortenedInTheMiddleToFitAndKeepsItsEnds() {
    String x = "-0.7436438870371587047521915061147740123456789";
    String y = "0.1318259042053119704931320563851390987654321";
    String whole = "centre " + x + ", " + y;
    assertEquals(whole, StatusLine.centre(x, y, whole.length(), String::length));
    for (int room : new int[] {40, 60, 80}) {
      String s = StatusLine.centre(x, y, room, String::length);
      assertTrue(s.length() <= room && s.length() > room - 3, room + ": " + s);
      String[] parts = s.substring("centre ".length()).split(", ");
      assertTrue(parts[0].startsWith("-0.74") && parts[0].endsWith("789")
          && parts[0].contains(StatusLine.ELLIPSIS), s);
      assertTrue(parts[1].startsWith("0.13") && parts[1].endsWith("321"), s);
    }
    // No room at all: each coordinate still keeps its first digits.
    String tight = StatusLine.centre(x, y, 1, String::length);
    assertEquals("centre " + StatusLine.shorten(x, StatusLine.MIN_KEEP) + ", "
        + StatusLine.shorten(y, StatusLine.MIN_KEEP), tight);
  }
}
