package plexivue.render.view;

import java.math.BigDecimal;
import java.math.MathContext;

/**
 * The view over c shown when no centre or width is given, for the two components chosen with
 * {@code --axes}: the real component (0) keeps the map's usual centre, every other component
 * is centred on 0, where the sets are symmetric. When the real component runs up the picture,
 * the width is chosen so that the height spans what the width spans across it.
 */
public final class DefaultView {
  private DefaultView() {}

  public static String[] cCentre(FractalMap.Shape shape, int axisX, int axisY) {
    return new String[] {centre(shape, axisX), centre(shape, axisY)};
  }

  public static BigDecimal cWidth(FractalMap.Shape shape, int axisX, int axisY, int pixelsWide,
      int pixelsHigh) {
    BigDecimal usual = new BigDecimal(shape.cWidth);
    if (axisY != 0) return usual;
    // The usual picture is 4:3; turned on its side, its height must cover the usual width and
    // its width the usual height.
    BigDecimal forHeight = usual.multiply(BigDecimal.valueOf(pixelsWide))
        .divide(BigDecimal.valueOf(pixelsHigh), MathContext.DECIMAL64);
    BigDecimal forWidth = usual.multiply(new BigDecimal("0.75"));
    return forHeight.max(forWidth).stripTrailingZeros();
  }

  private static String centre(FractalMap.Shape shape, int component) {
    if (component == 0) return shape.cCentreX;
    if (component == 1) return shape.cCentreY;
    return "0";
  }
}
