package plexivue.render.compute;

import java.math.BigDecimal;
import java.math.RoundingMode;

/**
 * The numbers of the progress and summary lines, as {@code String.format(Locale.ROOT, ...)}
 * writes them, without a {@link java.util.Formatter} or a string {@code +}: the first use of
 * either in a JVM is linked and run cold, some 5 to 20 ms, which a render would pay in its own
 * time at its last row. Callers join the parts with a {@link StringBuilder} for the same reason.
 */
public final class Text {
  private Text() {}

  /**
   * {@code v} with {@code places} digits after the point, as {@code %.<places>f} writes it: the
   * formatter rounds the digits of {@link Double#toString(double)} half up, so the same digits
   * rounded the same way give the same text; the sign, NaN and the infinities as it writes them.
   */
  public static String fixed(double v, int places) {
    if (Double.isNaN(v) || Double.isInfinite(v)) return Double.toString(v);
    if (Math.copySign(1.0, v) < 0) return "-".concat(fixed(-v, places));
    return new BigDecimal(Double.toString(v)).setScale(places, RoundingMode.HALF_UP)
        .toPlainString();
  }

  /** Appends {@code n} right-aligned in {@code width} characters, as {@code %<width>d} does. */
  static StringBuilder padded(StringBuilder b, long n, int width) {
    String s = Long.toString(n);
    for (int i = s.length(); i < width; i++) b.append(' ');
    return b.append(s);
  }

  /** Appends {@code n} in at least two digits, as {@code %02d} writes a number not negative. */
  static StringBuilder twoDigits(StringBuilder b, long n) {
    if (n >= 0 && n < 10) b.append('0');
    return b.append(n);
  }

  /** A rate of points per second: M or k for millions and thousands, as the summaries show it. */
  public static String rate(long points, double seconds) {
    double r = seconds > 0 ? points / seconds : 0;
    if (r >= 1e6) return fixed(r / 1e6, 2).concat("M");
    if (r >= 1e3) return fixed(r / 1e3, 1).concat("k");
    return fixed(r, 0);
  }
}
