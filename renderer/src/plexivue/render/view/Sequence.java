package plexivue.render.view;

import java.math.BigDecimal;
import java.math.MathContext;
import java.math.RoundingMode;

/**
 * The views of a zoom sequence: N frames from a first view to a last width, the widths in
 * geometric progression and the centre fixed or moving linearly to a last centre.
 *
 * <p>Every value is computed in BigDecimal arithmetic with fixed digit counts from the frame
 * number and the end points alone (the one double operation, the first guess of a root, uses
 * {@link StrictMath}), so any process on any machine gets the same decimal strings for frame K
 * and so the same picture. The end frames are the given views exactly.
 */
public final class Sequence {
  /** Significant digits kept in a frame's width: far beyond what a frame's look depends on. */
  static final MathContext WIDTH_DIGITS = new MathContext(40, RoundingMode.HALF_EVEN);
  /** Digits of the intermediate ratio, power and root. */
  private static final MathContext WORK = new MathContext(60, RoundingMode.HALF_EVEN);
  /** Decimal places kept in a moving centre beyond those of a pixel step. */
  static final int CENTRE_GUARD_DIGITS = 10;
  private static final int MAX_NEWTON_STEPS = 64;

  final View first;
  final BigDecimal lastWidth;
  final BigDecimal lastCentreX;
  final BigDecimal lastCentreY;
  public final int frames;

  public Sequence(View first, BigDecimal lastWidth, BigDecimal lastCentreX, BigDecimal lastCentreY,
      int frames) {
    if (frames < 1) throw new IllegalArgumentException("no frames");
    if (lastWidth.signum() <= 0) throw new IllegalArgumentException("width must be positive");
    this.first = first;
    this.lastWidth = lastWidth;
    this.lastCentreX = lastCentreX;
    this.lastCentreY = lastCentreY;
    this.frames = frames;
  }

  /** The view of frame k, 0-based. */
  public View frame(int k) {
    if (k < 0 || k >= frames) throw new IllegalArgumentException("frame " + k + " of " + frames);
    BigDecimal width = width(first.width, lastWidth, k, frames);
    int pixels = first.pixelsWide;
    return new View(centre(first.centreX, lastCentreX, k, frames, width, pixels),
        centre(first.centreY, lastCentreY, k, frames, width, pixels), width, pixels,
        first.pixelsHigh);
  }

  /**
   * Width of frame k of n: w0 · (w1/w0)^(k/(n−1)), as the k-th power of the (n−1)-th root of
   * the ratio (so no intermediate goes beyond the ratio's exponent), rounded to {@link
   * #WIDTH_DIGITS}; the first and last frames are w0 and w1 as given.
   */
  public static BigDecimal width(BigDecimal w0, BigDecimal w1, int k, int n) {
    if (k == 0) return w0;
    if (k == n - 1) return w1;
    BigDecimal step = root(w1.divide(w0, WORK), n - 1);
    return plain(w0.multiply(step.pow(k, WORK)).round(WIDTH_DIGITS));
  }

  /**
   * Coordinate of frame k of n moving linearly from a to b: a + (b − a)·k/(n−1), the
   * increment rounded half-even to CENTRE_GUARD_DIGITS decimal places below the frame's pixel
   * step (or kept whole when it has fewer places), so the end frames are a and b exactly and
   * the centre is far more accurate than one pixel.
   */
  public static BigDecimal centre(BigDecimal a, BigDecimal b, int k, int n, BigDecimal width,
      int pixelsWide) {
    if (b == null || k == 0 || a.compareTo(b) == 0) return a;
    BigDecimal travelled = b.subtract(a).multiply(BigDecimal.valueOf(k));
    // The step is width / pixels >= 10^(floor(log10 width) - digits(pixels)).
    int widthExponent = width.precision() - width.scale() - 1;
    int places = -widthExponent + String.valueOf(pixelsWide).length() + CENTRE_GUARD_DIGITS;
    BigDecimal increment = travelled.divide(BigDecimal.valueOf(n - 1L),
        Math.max(places, travelled.scale()), RoundingMode.HALF_EVEN);
    return plain(a.add(increment));
  }

  /** The n-th root of a positive x to {@link #WORK} digits, by Newton's method. */
  static BigDecimal root(BigDecimal x, int n) {
    if (n == 1) return x.round(WORK);
    // First guess 10^(log10(x)/n) from the leading digits and the decimal exponent.
    int exponent = x.precision() - x.scale() - 1;
    double lead = x.scaleByPowerOfTen(-exponent).doubleValue();
    double log = (exponent + StrictMath.log10(lead)) / n;
    double whole = StrictMath.floor(log);
    BigDecimal y = new BigDecimal(StrictMath.pow(10, log - whole), WORK)
        .scaleByPowerOfTen((int) whole);
    BigDecimal nBig = BigDecimal.valueOf(n);
    BigDecimal nMinus1 = BigDecimal.valueOf(n - 1L);
    // y <- ((n-1) y + x / y^(n-1)) / n until it stops changing; the bound ends a two-value
    // oscillation in the last digit at the same place in every process.
    for (int i = 0; i < MAX_NEWTON_STEPS; i++) {
      BigDecimal next = y.multiply(nMinus1, WORK).add(x.divide(y.pow(n - 1, WORK), WORK), WORK)
          .divide(nBig, WORK);
      if (next.compareTo(y) == 0) break;
      y = next;
    }
    return y;
  }

  /** Without trailing zeros and without a positive exponent, for readable strings. */
  private static BigDecimal plain(BigDecimal v) {
    BigDecimal s = v.stripTrailingZeros();
    return s.scale() < 0 ? s.setScale(0) : s;
  }
}
