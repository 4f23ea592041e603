package plexivue.render;

import java.math.BigDecimal;
import java.util.Arrays;
import java.util.Locale;

/**
 * How escape counts become positions on a palette's gradient.
 *
 * <p>{@link Method#HISTOGRAM} (the default) adapts to the picture: each escaping count is placed
 * by the share of escaping samples with a lower count (counting half of its own), so the
 * palette is spread over the counts actually present and a deep view whose counts sit in a
 * narrow band shows its structure in full contrast. At density 1 the gradient runs once from
 * the first stop to the last (without wrapping back, so the lowest and highest counts differ).
 * {@link Method#CYCLIC} is the fixed mapping of {@link Palette#colour}, where the density
 * multiplies the speed of the cycle.
 *
 * <p>The offset shifts every position by that fraction of a cycle. Samples at the cap get the
 * palette's interior colour and kernel errors {@link Palette#ERROR_COLOUR}; neither takes part
 * in the histogram. The colours depend on the whole grid of counts, so a part of a picture
 * coloured on its own differs from the same part of the whole.
 */
final class Colouring {
  enum Method {
    HISTOGRAM,
    CYCLIC;

    String shortName() {
      return name().toLowerCase(Locale.ROOT);
    }

    static Method byName(String name) {
      for (Method m : values()) {
        if (m.shortName().equals(name.toLowerCase(Locale.ROOT))) return m;
      }
      return null;
    }
  }

  static final Colouring DEFAULT = new Colouring(Method.HISTOGRAM, BigDecimal.ONE, BigDecimal.ZERO);

  final Method method;
  /** Palette cycles over the picture (histogram) or speed of the cycle (cyclic); positive. */
  final BigDecimal density;
  /** Shift of every position, in cycles. */
  final BigDecimal offset;

  Colouring(Method method, BigDecimal density, BigDecimal offset) {
    if (density.signum() <= 0) throw new IllegalArgumentException("density must be positive");
    this.method = method;
    this.density = density;
    this.offset = offset;
  }

  /** The colour of every count of a grid, in the same order. */
  int[] colours(int[] counts, int cap, Palette palette) {
    double d = density.doubleValue();
    double o = fraction(offset);
    int[] rgb = new int[counts.length];
    if (method == Method.CYCLIC) {
      for (int i = 0; i < counts.length; i++) {
        int n = counts[i];
        rgb[i] = n < 0 ? Palette.ERROR_COLOUR
            : n >= cap ? palette.inside
            : palette.at(o + d * Palette.cyclePosition(n));
      }
      return rgb;
    }
    // The escaping counts in order: each distinct count's run [first, end) in the sorted list
    // gives its share, (first + (end - first) / 2) / escaping, in (0, 1).
    int escaping = 0;
    for (int n : counts) {
      if (n >= 0 && n < cap) escaping++;
    }
    int[] sorted = new int[escaping];
    int k = 0;
    for (int n : counts) {
      if (n >= 0 && n < cap) sorted[k++] = n;
    }
    Arrays.sort(sorted);
    int distinct = 0;
    for (int i = 0; i < escaping; i++) {
      if (i == 0 || sorted[i] != sorted[i - 1]) distinct++;
    }
    int[] values = new int[distinct];
    int[] colours = new int[distinct];
    double span = d * (palette.stops() - 1) / palette.stops();
    for (int i = 0, j = 0; i < escaping; j++) {
      int end = i;
      while (end < escaping && sorted[end] == sorted[i]) end++;
      double share = (i + (end - i) / 2.0) / escaping;
      values[j] = sorted[i];
      colours[j] = palette.at(o + span * share);
      i = end;
    }
    for (int i = 0; i < counts.length; i++) {
      int n = counts[i];
      rgb[i] = n < 0 ? Palette.ERROR_COLOUR
          : n >= cap ? palette.inside
          : colours[Arrays.binarySearch(values, n)];
    }
    return rgb;
  }

  /**
   * The fraction of a decimal, x - floor(x), exactly: only the offset's fraction matters, and
   * taken this way any offset stays finite. A number without digits after the point (however
   * large its exponent) has none; otherwise its integer part has no more digits than it.
   */
  static double fraction(BigDecimal x) {
    if (x.scale() <= 0) return 0;
    return x.subtract(x.setScale(0, java.math.RoundingMode.FLOOR)).doubleValue();
  }

  /** For the console: "histogram, density 1, offset 0". */
  String describe() {
    return method.shortName() + ", density " + density.toPlainString() + ", offset "
        + offset.toPlainString();
  }
}
