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
    // Each distinct escaping count, with `below` escaping samples under it and `same` at it,
    // gets the share (below + same / 2) / escaping, in (0, 1).
    Histogram hist = histogram(counts, cap, useTable(counts.length, cap));
    double span = d * (palette.stops() - 1) / palette.stops();
    int[] colours = new int[hist.values.length];
    long below = 0;
    for (int j = 0; j < hist.values.length; j++) {
      double share = (below + hist.occurrences[j] / 2.0) / hist.escaping;
      colours[j] = palette.at(o + span * share);
      below += hist.occurrences[j];
    }
    int[] byCount = null;
    if (useTable(counts.length, cap)) {
      byCount = new int[cap];
      for (int j = 0; j < hist.values.length; j++) byCount[hist.values[j]] = colours[j];
    }
    for (int i = 0; i < counts.length; i++) {
      int n = counts[i];
      rgb[i] = n < 0 ? Palette.ERROR_COLOUR
          : n >= cap ? palette.inside
          : byCount != null ? byCount[n]
          : colours[Arrays.binarySearch(hist.values, n)];
    }
    return rgb;
  }

  /** The distinct escaping counts in increasing order, how often each occurs, and their sum. */
  record Histogram(int[] values, int[] occurrences, long escaping) {}

  /** Tallying by count needs an array of the cap's size: used when no larger than the grid. */
  static boolean useTable(int samples, int cap) {
    return cap <= Math.max(1 << 16, samples);
  }

  /**
   * The histogram of the escaping counts (0 to cap - 1), by a tally per count or by sorting;
   * both give the same values and occurrences.
   */
  static Histogram histogram(int[] counts, int cap, boolean byTable) {
    if (byTable) {
      int[] tally = new int[Math.max(cap, 0)];
      long escaping = 0;
      for (int n : counts) {
        if (n >= 0 && n < cap) {
          tally[n]++;
          escaping++;
        }
      }
      int distinct = 0;
      for (int t : tally) if (t > 0) distinct++;
      int[] values = new int[distinct];
      int[] occurrences = new int[distinct];
      for (int n = 0, j = 0; n < cap; n++) {
        if (tally[n] > 0) {
          values[j] = n;
          occurrences[j++] = tally[n];
        }
      }
      return new Histogram(values, occurrences, escaping);
    }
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
    int[] occurrences = new int[distinct];
    for (int i = 0, j = 0; i < escaping; j++) {
      int end = i;
      while (end < escaping && sorted[end] == sorted[i]) end++;
      values[j] = sorted[i];
      occurrences[j] = end - i;
      i = end;
    }
    return new Histogram(values, occurrences, escaping);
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
