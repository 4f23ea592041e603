package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;

import java.math.BigDecimal;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/** The explorer's view arithmetic: exact at any depth, and its history. */
class NavigatorTest {
  private static Navigator at(String cx, String cy, String width, int w, int h) {
    return new Navigator(new View(new BigDecimal(cx), new BigDecimal(cy), new BigDecimal(width),
        w, h), v -> Precision.auto(v).bits);
  }

  @ParameterizedTest(name = "width {2}, pixel {3},{4}, scale {5}")
  @CsvSource({
    "-0.75, 0, 3.2, 10, 20, 0.5",
    "-0.75, 0, 3.2, 0, 0, 2",
    "-0.10109636384562216, 0.95628651080914, 1e-13, 799, 599, 0.8",
    "-0.10109636384562216, 0.95628651080914, 1e-13, 333, 17, 1.25",
    "-1.7490812690237547, 0.00000000000000000001234, 1e-300, 401, 299, 0.5",
    "0.25, -0.5, 3e-300, 1, 598, 1.25",
  })
  void zoomKeepsThePixelUnderTheCursorExactly(String cx, String cy, String width, int col,
      int row, String scale) {
    Navigator n = at(cx, cy, width, 800, 600);
    BigDecimal[] before = n.pixel(col, row);
    View next = n.zoomAbout(col, row, new BigDecimal(scale));
    assertEquals(0, next.width.compareTo(new BigDecimal(width).multiply(new BigDecimal(scale))));
    BigDecimal[] after = n.pixel(col, row);
    // The same decimal value (trailing zeros aside): the renderer samples that very point again.
    assertEquals(0, before[0].compareTo(after[0]), () -> before[0] + " became " + after[0]);
    assertEquals(0, before[1].compareTo(after[1]), () -> before[1] + " became " + after[1]);
  }

  @Test
  void panningByPixelsShiftsTheSamplesExactly() {
    Navigator n = at("-0.5", "0.25", "1e-200", 64, 48);
    BigDecimal[] corner = n.pixel(10, 20);
    n.panPixels(3, -2);  // the view moves right 3 and down 2: the point moves left and up
    BigDecimal[] moved = n.pixel(7, 18);
    assertEquals(0, corner[0].compareTo(moved[0]));
    assertEquals(0, corner[1].compareTo(moved[1]));
  }

  @Test
  void arrowPanMovesByATenthOfTheWidth() {
    Navigator n = at("1", "2", "3.2", 80, 60);
    View v = n.panTenth(-1, 1);
    assertEquals(0, v.centreX.compareTo(new BigDecimal("0.68")));
    assertEquals(0, v.centreY.compareTo(new BigDecimal("2.32")));
  }

  @Test
  void rectangleZoomCentresOnTheRectangleAndCoversItsWiderSide() {
    Navigator n = at("0", "0", "8", 80, 60);  // step 0.1
    View v = n.zoomRectangle(49, 24, 30, 20);  // 20 x 5 pixels, corners in either order
    assertEquals(0, v.width.compareTo(new BigDecimal("2.0")), "20 pixels of 0.1");
    assertEquals(0, v.centreX.signum(), "midpoint of columns 30 and 49 (-0.95, 0.95)");
    assertEquals(0, v.centreY.compareTo(new BigDecimal("0.75")), "midpoint of rows 20 and 24");
    View tall = n.zoomRectangle(0, 0, 3, 29);  // 4 x 30 pixels: the height sets the width
    assertEquals(0, tall.width.compareTo(new BigDecimal("1.0")), "30 rows in an 80:60 window");
  }

  @Test
  void historyWalksBackAndForwardAndForgetsForwardOnANewStep() {
    Navigator n = at("0", "0", "4", 40, 30);
    View home = n.view();
    View zoomed = n.zoomAbout(5, 5, Navigator.HALF);
    View panned = n.panTenth(1, 0);
    assertSame(zoomed, n.back());
    assertSame(home, n.back());
    assertFalse(n.canGoBack());
    assertSame(home, n.back(), "back at the start stays");
    assertSame(zoomed, n.forward());
    assertSame(panned, n.forward());
    assertFalse(n.canGoForward());
    n.back();
    n.panTenth(0, 1);
    assertFalse(n.canGoForward(), "a new step drops the forward history");
  }

  @Test
  void historyKeepsTheWindowSize() {
    Navigator n = at("0", "0", "4", 40, 30);
    n.zoomAbout(5, 5, Navigator.HALF);
    n.resize(100, 50);
    View back = n.back();
    assertEquals(100, back.pixelsWide);
    assertEquals(50, back.pixelsHigh);
    assertEquals(0, back.width.compareTo(new BigDecimal("4")));
  }

  @Test
  void aStepThatChangedTheSettingsBringsThemBackWithItsView() {
    Navigator n = at("-0.75", "0", "3.2", 80, 60);
    View c0 = n.view();
    n.zoomAbout(10, 10, Navigator.HALF);
    View c1 = n.view();
    View julia = new View(BigDecimal.ZERO, BigDecimal.ZERO, new BigDecimal("4"), 80, 60);
    n.go(julia, java.util.Map.of("--plane", "c"), java.util.Map.of("--plane", "z"));
    n.zoomAbout(5, 5, Navigator.HALF);
    assertEquals(null, n.settings(), "a zoom keeps the settings it is under");
    assertSame(julia, n.back());
    assertEquals(java.util.Map.of("--plane", "z"), n.settings());
    assertSame(c1, n.back());
    assertEquals(java.util.Map.of("--plane", "c"), n.settings());
    assertSame(c0, n.back());
    assertEquals(null, n.settings());
    n.forward();
    assertSame(julia, n.forward());
    assertEquals(java.util.Map.of("--plane", "z"), n.settings());
  }
}
