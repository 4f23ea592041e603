package plexivue.render.colour;

import java.math.BigDecimal;
import java.util.Arrays;
import java.util.Locale;
import plexivue.render.compute.EscapeDetail;

/**
 * How escape counts, and the escape detail, become colours on a palette's gradient.
 *
 * <p>{@link Method#HISTOGRAM} adapts to the picture: each escaping count is placed by the share
 * of escaping samples with a lower count (counting half of its own), so the palette is spread
 * over the counts actually present and a deep view whose counts sit in a narrow band shows its
 * structure in full contrast. At density 1 the gradient runs once from the first stop to the
 * last (without wrapping back, so the lowest and highest counts differ). {@link Method#CYCLIC}
 * is the fixed mapping of {@link Palette#colour}, where the density multiplies the speed of the
 * cycle.
 *
 * <p>{@link Method#SMOOTH} (the default) places the continuous count ν instead of the count,
 * through the same histogram taken as a distribution over the continuous line: ν in [n, n + 1)
 * lies at (below(n) + (ν − n) · at(n)) / escaping, below(n) the escaping samples with a count
 * under n and at(n) those with count n. That share is continuous and increasing in ν, and ν is
 * continuous where the count steps by one, so the colours keep the histogram's contrast
 * without its bands. {@link Method#DISTANCE} draws the boundary over the smooth colours: a
 * sample whose distance estimate is d pixels takes the interior colour with weight
 * 1 − d / line, nothing from {@code line} pixels on, so filaments and edges are lines of the
 * same thickness at any depth. {@link Method#SHADED} lights the smooth colours as a relief
 * whose slope is the normal of the escape detail, from the light's angle (degrees
 * anticlockwise from the right) at a strength from 0 (flat) to 1: each channel, in linear
 * light, times 1 − strength + strength · (n · l + h) / (1 + h), with h = {@value #HEIGHT}.
 * Where the map gives no normal (the quaternion maps and LoopTetra2, whose derivative is a
 * running scalar), the relief is the continuous count itself: the normal is minus its
 * gradient over the neighbouring samples, which points the same way, away from the set.
 *
 * <p>The offset shifts every position by that fraction of a cycle. Samples at the cap get the
 * palette's interior colour, or with {@link Interior#PERIOD} a colour by the period the cycle
 * check found (the interior colour where it found none); kernel errors get
 * {@link Palette#ERROR_COLOUR}. Neither takes part in the histogram. The colours depend on the
 * whole grid of counts, so a part of a picture coloured on its own differs from the same part
 * of the whole.
 */
public final class Colouring {
  public enum Method {
    HISTOGRAM,
    CYCLIC,
    SMOOTH,
    DISTANCE,
    SHADED;

    public String shortName() {
      return name().toLowerCase(Locale.ROOT);
    }

    public static Method byName(String name) {
      for (Method m : values()) {
        if (m.shortName().equals(name.toLowerCase(Locale.ROOT))) return m;
      }
      return null;
    }

    /** Whether the colours need the continuous count of the escape detail. */
    public boolean needsDetail() {
      return this == SMOOTH || this == DISTANCE || this == SHADED;
    }

    /** Whether they need the derivative: the distance estimate or the normal. */
    public boolean needsDerivative() {
      return this == DISTANCE || this == SHADED;
    }

    /** The names, for messages: "histogram, cyclic, ...". */
    public static String names() {
      StringBuilder s = new StringBuilder();
      for (Method m : values()) {
        if (s.length() > 0) s.append(", ");
        s.append(m.shortName());
      }
      return s.toString();
    }
  }

  /** How samples at the cap are coloured. */
  public enum Interior {
    /** The palette's interior colour. */
    FLAT,
    /** By the period of the orbit, which the escape detail holds. */
    PERIOD;

    public String shortName() {
      return name().toLowerCase(Locale.ROOT);
    }

    public static Interior byName(String name) {
      for (Interior i : values()) {
        if (i.shortName().equals(name.toLowerCase(Locale.ROOT))) return i;
      }
      return null;
    }
  }

  /** The height of the light over the picture's plane, in the shading's formula. */
  static final double HEIGHT = 1.5;
  public static final BigDecimal DEFAULT_ANGLE = BigDecimal.valueOf(45);
  public static final BigDecimal DEFAULT_STRENGTH = new BigDecimal("0.75");
  public static final BigDecimal DEFAULT_LINE = BigDecimal.ONE;
  /** Periods step round the palette by the golden ratio's fraction: neighbours differ. */
  private static final double PERIOD_STEP = 0.6180339887498949;

  static final Colouring HISTOGRAM = new Colouring(Method.HISTOGRAM, BigDecimal.ONE, BigDecimal.ZERO);

  public final Method method;
  /** Palette cycles over the picture (histogram) or speed of the cycle (cyclic); positive. */
  public final BigDecimal density;
  /** Shift of every position, in cycles. */
  public final BigDecimal offset;
  /** The light's angle in degrees, anticlockwise from the right, and its strength, 0 to 1. */
  public final BigDecimal angle;
  public final BigDecimal strength;
  /** The thickness of the distance colouring's lines, in pixels; positive. */
  public final BigDecimal line;
  public final Interior interior;

  public Colouring(Method method, BigDecimal density, BigDecimal offset) {
    this(method, density, offset, DEFAULT_ANGLE, DEFAULT_STRENGTH, DEFAULT_LINE, Interior.FLAT);
  }

  public Colouring(Method method, BigDecimal density, BigDecimal offset, BigDecimal angle,
      BigDecimal strength, BigDecimal line, Interior interior) {
    if (density.signum() <= 0) throw new IllegalArgumentException("density must be positive");
    if (strength.signum() < 0 || strength.compareTo(BigDecimal.ONE) > 0) {
      throw new IllegalArgumentException("strength must lie in 0..1");
    }
    if (line.signum() <= 0) throw new IllegalArgumentException("line must be positive");
    this.method = method;
    this.density = density;
    this.offset = offset;
    this.angle = angle;
    this.strength = strength;
    this.line = line;
    this.interior = interior;
  }

  /** The same colouring by another method, its other settings kept. */
  public Colouring with(Method m) {
    return new Colouring(m, density, offset, angle, strength, line, interior);
  }

  /** The same colouring with another interior. */
  public Colouring with(Interior i) {
    return new Colouring(method, density, offset, angle, strength, line, i);
  }

  /** Whether its colours need escape detail at all, and which: see {@link EscapeDetail}. */
  public boolean needsDetail() {
    return method.needsDetail() || interior == Interior.PERIOD;
  }

  public boolean needsDerivative() {
    return method.needsDerivative();
  }

  public boolean needsPeriods() {
    return interior == Interior.PERIOD;
  }

  /** Empty escape detail of what this colouring needs for a job's rows; null when it needs none. */
  public EscapeDetail detailFor(plexivue.render.view.Job job) {
    return needsDetail() ? new EscapeDetail(job, needsDerivative(), needsPeriods()) : null;
  }

  /** The colour of every count of a grid, in the same order (counts alone: no detail needed). */
  public int[] colours(int[] counts, int cap, Palette palette) {
    return colours(counts, cap, palette, null);
  }

  /**
   * The colour of every sample of a grid, in the same order, from the counts and, where the
   * colouring needs it, the escape detail of the same samples.
   *
   * @throws IllegalArgumentException when the colouring needs detail that is not given
   */
  public int[] colours(int[] counts, int cap, Palette palette, EscapeDetail detail) {
    check(detail, counts.length);
    Lookup lookup = lookup(counts, cap, palette);
    int[] rgb = new int[counts.length];
    if (!needsDetail()) {
      for (int i = 0; i < counts.length; i++) rgb[i] = lookup.colour(counts[i]);
    } else {
      for (int i = 0; i < counts.length; i++) rgb[i] = lookup.colour(counts, detail, i);
    }
    return rgb;
  }

  /** Refuses detail that does not hold what the colouring needs. */
  void check(EscapeDetail detail, int samples) {
    if (!needsDetail()) return;
    if (detail == null) throw new IllegalArgumentException("colouring " + method.shortName() + " needs escape detail");
    if ((long) detail.columns * detail.rows != samples) {
      throw new IllegalArgumentException("escape detail of another grid");
    }
    if (needsDerivative() && !detail.derivative) {
      throw new IllegalArgumentException("colouring " + method.shortName() + " needs the derivative");
    }
    if (needsPeriods() && !detail.periods) throw new IllegalArgumentException("interior period needs the periods");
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
    private final Colouring colouring;
    private final Palette palette;
    private final int cap;
    private final boolean cyclic;
    private final double density;
    private final double offset;
    private final double span;
    /** Distinct escaping counts in increasing order, their colours, and escaping samples below each. */
    private final int[] values;
    private final int[] occurrences;
    private final int[] colours;
    private final long[] below;
    private final long escaping;
    /** Colour by count, 0 to cap - 1, when a table no larger than the grid holds them. */
    private final int[] byCount;
    /** With the table, the escaping samples below each count and at it (for the smooth share). */
    private final long[] belowCount;
    private final int[] atCount;
    /** The light: its direction and strength. */
    private final double lightX;
    private final double lightY;
    private final double strength;
    private final double line;

    private Lookup(Colouring c, int[] counts, int cap, Palette palette) {
      this.colouring = c;
      this.palette = palette;
      this.cap = cap;
      this.cyclic = c.method == Method.CYCLIC;
      this.density = c.density.doubleValue();
      this.offset = fraction(c.offset);
      this.span = density * (palette.stops() - 1) / palette.stops();
      double radians = StrictMath.toRadians(c.angle.remainder(BigDecimal.valueOf(360)).doubleValue());
      this.lightX = StrictMath.cos(radians);
      this.lightY = StrictMath.sin(radians);
      this.strength = c.strength.doubleValue();
      this.line = c.line.doubleValue();
      if (cyclic) {
        values = occurrences = colours = null;
        below = null;
        escaping = 0;
        byCount = null;
        belowCount = null;
        atCount = null;
        return;
      }
      // Each distinct escaping count, with `below` escaping samples under it and `same` at it,
      // gets the share (below + same / 2) / escaping, in (0, 1).
      boolean table = useTable(counts.length, cap);
      Histogram hist = histogram(counts, cap, table);
      values = hist.values;
      occurrences = hist.occurrences;
      escaping = hist.escaping;
      colours = new int[values.length];
      below = new long[values.length + 1];
      for (int j = 0; j < values.length; j++) {
        colours[j] = at(below[j] + hist.occurrences[j] / 2.0);
        below[j + 1] = below[j] + hist.occurrences[j];
      }
      if (table) {
        byCount = new int[Math.max(cap, 0)];
        boolean smooth = c.method.needsDetail();
        belowCount = smooth ? new long[Math.max(cap, 0)] : null;
        atCount = smooth ? new int[Math.max(cap, 0)] : null;
        for (int n = 0, j = 0; n < cap; n++) {
          while (j < values.length && values[j] < n) j++;
          boolean present = j < values.length && values[j] == n;
          byCount[n] = present ? colours[j] : at(below[j]);
          if (smooth) {
            belowCount[n] = below[j];
            atCount[n] = present ? occurrences[j] : 0;
          }
        }
      } else {
        byCount = null;
        belowCount = null;
        atCount = null;
      }
    }

    /** The colour at a number of escaping samples below, as a share of all. */
    private int at(double rank) {
      return palette.at(position(rank));
    }

    private double position(double rank) {
      double share = escaping == 0 ? 0.5 : rank / escaping;
      return offset + span * share;
    }

    /** The colour of a count alone (the histogram's or the cyclic mapping's). */
    public int colour(int n) {
      if (n < 0) return Palette.ERROR_COLOUR;
      if (n >= cap) return palette.inside;
      if (cyclic) return palette.at(offset + density * Palette.cyclePosition(n));
      if (byCount != null) return byCount[n];
      int j = Arrays.binarySearch(values, n);
      return j >= 0 ? colours[j] : at(below[-j - 1]);
    }

    /**
     * The colour of sample i of a grid by the whole colouring: its count, and its detail where
     * the colouring uses it. A sample whose detail is not there yet (NaN, as in a picture still
     * being computed) takes the colour of its count.
     */
    public int colour(int[] counts, EscapeDetail detail, int i) {
      int n = counts[i];
      if (n < 0) return Palette.ERROR_COLOUR;
      if (n >= cap) return inside(detail, i);
      Method method = colouring.method;
      if (!method.needsDetail()) return colour(n);
      double nu = detail.continuous[i];
      if (Double.isNaN(nu)) return colour(n);
      int base = palette.at(position(rank(nu)));
      if (method == Method.DISTANCE) return lined(base, detail.distance[i]);
      if (method == Method.SHADED) return shaded(base, normal(counts, detail, i));
      return base;
    }

    private int inside(EscapeDetail detail, int i) {
      if (colouring.interior != Interior.PERIOD || detail == null || detail.period[i] <= 0) {
        return palette.inside;
      }
      int p = detail.period[i];
      double position = offset + PERIOD_STEP * (p - 1);
      return mixLinear(palette.inside, palette.at(position), 0.6);
    }

    /**
     * Where an escaping sample lies on the histogram, as a share of the escaping samples: by its
     * count, or by its continuous count where the colouring uses it.
     */
    double share(int[] counts, EscapeDetail detail, int i) {
      if (colouring.method.needsDetail()) return rank(detail.continuous[i]) / escaping;
      int j = Arrays.binarySearch(values, counts[i]);
      return (below[j] + occurrences[j] / 2.0) / escaping;
    }

    /** The share of the escaping samples that have count n: one count's step on the histogram. */
    double step(int n) {
      int j = Arrays.binarySearch(values, n);
      return j >= 0 ? (double) occurrences[j] / escaping : 0;
    }

    /** The escaping samples below a continuous count: the histogram's share, continuous in ν. */
    double rank(double nu) {
      if (escaping == 0) return 0;
      if (!(nu > 0)) return 0;
      if (nu >= cap) return escaping;
      int n = (int) nu;
      double t = nu - n;
      if (belowCount != null) return belowCount[n] + t * atCount[n];
      int j = Arrays.binarySearch(values, n);
      return j >= 0 ? below[j] + t * occurrences[j] : below[-j - 1];
    }

    /** The palette's colour with the line drawn in the interior colour over d pixels. */
    private int lined(int base, float d) {
      if (!(d < line)) return base;
      double weight = d > 0 ? d / line : 0;
      return mixLinear(palette.inside, base, weight);
    }

    private int shaded(int base, double[] n) {
      double s = (n[0] * lightX + n[1] * lightY + HEIGHT) / (1 + HEIGHT);
      double f = 1 - strength + strength * s;
      return scaleLinear(base, f);
    }

    /**
     * The unit normal of sample i (x across, y up): the detail's, or where it has none, minus
     * the gradient of the continuous count over the neighbouring samples that have one (one
     * side where the other has none); (0, 0) where there is neither.
     */
    private static double[] normal(int[] counts, EscapeDetail d, int i) {
      float nx = d.normalX[i];
      if (!Float.isNaN(nx)) return new double[] {nx, d.normalY[i]};
      int w = d.columns;
      int col = i % w;
      int row = i / w;
      double centre = d.continuous[i];
      double left = col > 0 ? d.continuous[i - 1] : Double.NaN;
      double right = col + 1 < w ? d.continuous[i + 1] : Double.NaN;
      double up = row > 0 ? d.continuous[i - w] : Double.NaN;
      double down = row + 1 < d.rows ? d.continuous[i + w] : Double.NaN;
      // Minus the gradient: across, ν on the left minus ν on the right; up, ν below minus above.
      double gx = difference(left, centre, right);
      double gy = difference(down, centre, up);
      double norm = Math.hypot(gx, gy);
      if (!(norm > 0) || Double.isInfinite(norm)) return new double[] {0, 0};
      return new double[] {gx / norm, gy / norm};
    }

    /** (before − after) / 2, or one side's difference, or 0. */
    private static double difference(double before, double centre, double after) {
      boolean b = !Double.isNaN(before);
      boolean a = !Double.isNaN(after);
      if (b && a) return (before - after) / 2;
      if (b) return before - centre;
      if (a) return centre - after;
      return 0;
    }
  }

  /** a and b mixed in linear light, weight w of b. */
  static int mixLinear(int a, int b, double w) {
    int r = mixChannel(a >> 16, b >> 16, w);
    int g = mixChannel(a >> 8, b >> 8, w);
    int bl = mixChannel(a, b, w);
    return (r << 16) | (g << 8) | bl;
  }

  private static int mixChannel(int a, int b, double w) {
    double la = Palette.linear(a & 0xFF);
    double lb = Palette.linear(b & 0xFF);
    return Palette.encode(la + (lb - la) * w);
  }

  /** Each channel of a colour times f in linear light. */
  static int scaleLinear(int c, double f) {
    int r = Palette.encode(Palette.linear((c >> 16) & 0xFF) * f);
    int g = Palette.encode(Palette.linear((c >> 8) & 0xFF) * f);
    int b = Palette.encode(Palette.linear(c & 0xFF) * f);
    return (r << 16) | (g << 8) | b;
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
   * (with an exponent where a plain form would run to many zeros), and the settings the method
   * uses.
   */
  public String describe() {
    StringBuilder s = new StringBuilder(method.shortName()).append(", density ").append(density)
        .append(", offset ").append(offset);
    if (method == Method.SHADED) s.append(", light ").append(light());
    if (method == Method.DISTANCE) s.append(", line ").append(line);
    if (interior == Interior.PERIOD) s.append(", interior period");
    return s.toString();
  }

  /** The light as its option and saved parameter write it: "ANGLE,STRENGTH". */
  public String light() {
    return angle + "," + strength;
  }
}
