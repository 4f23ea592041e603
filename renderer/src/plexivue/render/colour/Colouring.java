package plexivue.render.colour;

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
public final class Colouring {
  public enum Method {
    HISTOGRAM,
    CYCLIC;

    public String shortName() {
      return name().toLowerCase(Locale.ROOT);
    }

    public static Method byName(String name) {
      for (Method m : values()) {
        if (m.shortName().equals(name.toLowerCase(Locale.ROOT))) return m;
      }
      return null;
    }
  }

  static final Colouring DEFAULT = new Colouring(Method.HISTOGRAM, BigDecimal.ONE, BigDecimal.ZERO);

  public final Method method;
  /** Palette cycles over the picture (histogram) or speed of the cycle (cyclic); positive. */
  public final BigDecimal density;
  /** Shift of every position, in cycles. */
  public final BigDecimal offset;

  public Colouring(Method method, BigDecimal density, BigDecimal offset) {
    if (density.signum() <= 0) throw new IllegalArgumentException("density must be positive");
    this.method = method;
    this.density = density;
    this.offset = offset;
  }

  /** The colour of every count of a grid, in the same order. */
  public int[] colours(int[] counts, int cap, Palette palette) {
    Lookup lookup = lookup(counts, cap, palette);
    int[] rgb = new int[counts.length];
    for (int i = 0; i < counts.length; i++) rgb[i] = lookup.colour(counts[i]);
    return rgb;
  }

  /**
   * The colours this colouring gives the counts of a grid, as a function of a count. Counts not
   * in the grid get the colour of their place among those that are (so a lookup made from part
   * of a grid, the samples computed so far, colours the rest close to the whole grid's colours).
   * Negative counts in the grid are left out of the histogram, like kernel errors.
   */
  public Lookup lookup(int[] counts, int cap, Palette palette) {
    return new Lookup(this, counts, cap, palette);
  }

  /** The colours of one grid's counts; immutable, so any thread may use it. */
  public static final class Lookup {
    private final Palette palette;
    private final int cap;
    private final boolean cyclic;
    private final double density;
    private final double offset;
    private final double span;
    /** Distinct escaping counts in increasing order, their colours, and escaping samples below each. */
    private final int[] values;
    private final int[] colours;
    private final long[] below;
    private final long escaping;
    /** Colour by count, 0 to cap - 1, when a table no larger than the grid holds them. */
    private final int[] byCount;

    private Lookup(Colouring c, int[] counts, int cap, Palette palette) {
      this.palette = palette;
      this.cap = cap;
      this.cyclic = c.method == Method.CYCLIC;
      this.density = c.density.doubleValue();
      this.offset = fraction(c.offset);
      this.span = density * (palette.stops() - 1) / palette.stops();
      if (cyclic) {
        values = colours = null;
        below = null;
        escaping = 0;
        byCount = null;
        return;
      }
      // Each distinct escaping count, with `below` escaping samples under it and `same` at it,
      // gets the share (below + same / 2) / escaping, in (0, 1).
      boolean table = useTable(counts.length, cap);
      Histogram hist = histogram(counts, cap, table);
      values = hist.values;
      escaping = hist.escaping;
      colours = new int[values.length];
      below = new long[values.length + 1];
      for (int j = 0; j < values.length; j++) {
        colours[j] = at(below[j] + hist.occurrences[j] / 2.0);
        below[j + 1] = below[j] + hist.occurrences[j];
      }
      if (table) {
        byCount = new int[Math.max(cap, 0)];
        for (int n = 0, j = 0; n < cap; n++) {
          while (j < values.length && values[j] < n) j++;
          byCount[n] = j < values.length && values[j] == n ? colours[j] : at(below[j]);
        }
      } else {
        byCount = null;
      }
    }

    /** The colour at a number of escaping samples below, as a share of all. */
    private int at(double rank) {
      double share = escaping == 0 ? 0.5 : rank / escaping;
      return palette.at(offset + span * share);
    }

    public int colour(int n) {
      if (n < 0) return Palette.ERROR_COLOUR;
      if (n >= cap) return palette.inside;
      if (cyclic) return palette.at(offset + density * Palette.cyclePosition(n));
      if (byCount != null) return byCount[n];
      int j = Arrays.binarySearch(values, n);
      return j >= 0 ? colours[j] : at(below[-j - 1]);
    }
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
    // Below 1e-20 in magnitude the floor is 0 or -1 and needs no power of ten of the scale's
    // size (1e-99999999 would take minutes): x itself, or 1 + x, which lies within 1e-20 of 1,
    // closer than half the gap 2^-53 to the double below 1, and so rounds to 1.
    if (x.precision() - x.scale() < -20) return x.signum() > 0 ? x.doubleValue() : 1.0;
    return x.subtract(x.setScale(0, java.math.RoundingMode.FLOOR)).doubleValue();
  }

  /**
   * For the console: "histogram, density 1, offset 0", the numbers as in the saved parameters
   * (with an exponent where a plain form would run to many zeros).
   */
  public String describe() {
    return method.shortName() + ", density " + density + ", offset " + offset;
  }
}
