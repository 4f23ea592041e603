package plexivue.render;

import java.math.BigDecimal;
import java.util.Locale;

/** The automatic iteration cap, and the hint that a picture's cap was too low. */
final class Cap {
  static final int BASE = 500;
  /** Iterations added per decade of zoom below the map's default width. */
  static final int PER_DECADE = 50;

  /** Share of the picture at the cap above which the cap is surely too low. */
  static final double MOSTLY_INSIDE = 0.95;
  /** The top part of the range of counts in which escaping samples count as crowded... */
  static final double TOP = 0.1;
  /** ...when more than this share of the escaping samples falls there. */
  static final double CROWDED = 0.005;

  private Cap() {}

  /**
   * A cap that grows with depth: {@value #BASE} at the map's default width or wider, plus
   * {@value #PER_DECADE} for each factor of ten deeper, rounded to a multiple of 10.
   */
  static int auto(BigDecimal width, BigDecimal defaultWidth) {
    double decades = Math.max(0, (View.log2(defaultWidth) - View.log2(width)) * Math.log10(2));
    double cap = BASE + PER_DECADE * decades;
    return (int) Math.min(Integer.MAX_VALUE - 10, Math.round(cap / 10) * 10);
  }

  /**
   * One line when the counts suggest a cap too low, null otherwise: some samples reached the
   * cap, and either more than 95 % did, or more than 0.5 % of the escaping ones escaped in the
   * top tenth of the range between the lowest escaping count and the cap (their numbers
   * still high where the cap cuts them off).
   */
  static String hint(int[] counts, int cap) {
    long inside = 0;
    long escaping = 0;
    int lowest = Integer.MAX_VALUE;
    for (int n : counts) {
      if (n >= cap) inside++;
      else if (n >= 0) {
        escaping++;
        lowest = Math.min(lowest, n);
      }
    }
    if (inside == 0) return null;
    double insideShare = (double) inside / (inside + escaping);
    if (insideShare > MOSTLY_INSIDE) {
      return String.format(Locale.ROOT,
          "hint: %.1f%% of the picture reached the cap %d; a higher --iterations (or auto) may show more",
          100 * insideShare, cap);
    }
    if (escaping == 0) return null;
    double top = cap - TOP * (cap - (double) lowest);
    long crowded = 0;
    for (int n : counts) {
      if (n >= 0 && n < cap && n >= top) crowded++;
    }
    double share = (double) crowded / escaping;
    if (share > CROWDED) {
      return String.format(Locale.ROOT,
          "hint: %.1f%% of the escaping points escaped just below the cap %d; a higher --iterations may show more",
          100 * share, cap);
    }
    return null;
  }
}
