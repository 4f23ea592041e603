package plexivue.render.view;

import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.MathContext;
import java.math.RoundingMode;

/**
 * A rectangle of the sampled plane: centre, width and image size. Pixel centres are spaced by
 * width / pixels wide, with the top row at the largest second coordinate.
 */
public final class View {
  private static final double LOG10_2 = Math.log10(2);

  public final BigDecimal centreX;
  public final BigDecimal centreY;
  public final BigDecimal width;
  public final int pixelsWide;
  public final int pixelsHigh;

  public View(BigDecimal centreX, BigDecimal centreY, BigDecimal width, int pixelsWide, int pixelsHigh) {
    if (width.signum() <= 0) throw new IllegalArgumentException("width must be positive");
    if (pixelsWide < 1 || pixelsHigh < 1) throw new IllegalArgumentException("empty image");
    this.centreX = centreX;
    this.centreY = centreY;
    this.width = width;
    this.pixelsWide = pixelsWide;
    this.pixelsHigh = pixelsHigh;
  }

  /** Decimal digits that carry a number of the given precision, plus guard digits. */
  public static MathContext digitsFor(int precisionBits) {
    return new MathContext((int) Math.ceil(precisionBits * LOG10_2) + 6, RoundingMode.HALF_EVEN);
  }

  /** Distance between neighbouring pixel centres, to the digits of the working precision. */
  public BigDecimal step(int precisionBits) {
    return width.divide(BigDecimal.valueOf(pixelsWide), digitsFor(precisionBits));
  }

  /** First coordinate of each column's centre. */
  public BigDecimal[] columns(int precisionBits) {
    return axis(centreX, pixelsWide, 1, precisionBits);
  }

  /** Second coordinate of each row's centre, top row first. */
  public BigDecimal[] rows(int precisionBits) {
    return axis(centreY, pixelsHigh, -1, precisionBits);
  }

  // centre + direction * step * (i - (n - 1) / 2), in half steps so only the step is rounded.
  private BigDecimal[] axis(BigDecimal centre, int n, int direction, int precisionBits) {
    BigDecimal halfStep = step(precisionBits).multiply(new BigDecimal("0.5"));
    MathContext digits = digitsFor(precisionBits);
    BigDecimal[] out = new BigDecimal[n];
    // The exact sums by one addition each: x + halfStep * 2d is centre + halfStep * (k + 2d)
    // exactly, with the same unscaled value and scale, max(centre.scale, halfStep.scale), as
    // the product-and-sum for each i (BigDecimal addition and integer multiples are exact and
    // take the larger scale), so each rounds to the same number.
    BigDecimal x = centre.add(halfStep.multiply(BigDecimal.valueOf(-direction * (n - 1L))));
    BigDecimal next = halfStep.multiply(BigDecimal.valueOf(2L * direction));
    for (int i = 0; i < n; i++) {
      out[i] = x.round(digits);
      x = x.add(next);
    }
    return out;
  }

  /** The largest magnitude either coordinate reaches over the image. */
  BigDecimal extent() {
    BigDecimal halfWidth = width.multiply(new BigDecimal("0.5"));
    BigDecimal halfHeight = halfWidth.multiply(BigDecimal.valueOf(pixelsHigh))
        .divide(BigDecimal.valueOf(pixelsWide), MathContext.DECIMAL64);
    return centreX.abs().add(halfWidth).max(centreY.abs().add(halfHeight));
  }

  /** log2 of a positive decimal, to double accuracy, for any exponent. */
  public static double log2(BigDecimal x) {
    return log2(x, false);
  }

  /** The same in StrictMath: the same bits on every platform. */
  public static double strictLog2(BigDecimal x) {
    return log2(x, true);
  }

  private static double log2(BigDecimal x, boolean strict) {
    if (x.signum() <= 0) throw new IllegalArgumentException("log2 of " + x);
    BigInteger unscaled = x.unscaledValue();
    int shift = Math.max(0, unscaled.bitLength() - 62);
    double lead = unscaled.shiftRight(shift).doubleValue();
    if (strict) {
      return StrictMath.log(lead) / StrictMath.log(2) + shift
          - x.scale() * (StrictMath.log(10) / StrictMath.log(2));
    }
    return Math.log(lead) / Math.log(2) + shift - x.scale() * (Math.log(10) / Math.log(2));
  }
}
