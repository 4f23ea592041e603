package plexivue.render.view;

import java.math.BigDecimal;
import java.util.Locale;

/**
 * The automatic iteration cap (a start that grows with depth, raised from the picture), and the
 * hint that a picture's cap was too low.
 */
public final class Cap {
  static final int BASE = 500;
  /** Iterations added per decade of zoom below the map's default width. */
  static final int PER_DECADE = 50;
  /** Iterations added per square of those decades. */
  static final int PER_DECADE_SQUARED = 5;
  /** The largest cap the rule or a raise gives. */
  static final int MAX = Integer.MAX_VALUE - 10;
  /** A raised cap stays within this factor of where it started... */
  static final int MAX_RAISE = 64;
  /** ...and stops after this many raises in a row that freed no sample. */
  static final int IDLE_RAISES = 3;

  /** Share of the picture at the cap above which the cap is surely too low. */
  static final double MOSTLY_INSIDE = 0.95;
  /** The top part of the range of counts in which escaping samples count as crowded... */
  static final double TOP = 0.1;
  /** ...when more than this share of the escaping samples falls there. */
  static final double CROWDED = 0.005;

  private Cap() {}

  /**
   * A cap that grows with depth: {@value #BASE} at the map's default width or wider, plus
   * {@value #PER_DECADE} for each factor of ten deeper and {@value #PER_DECADE_SQUARED} times
   * the square of the decades (escape counts near the set's small copies, where deep views
   * go, grow faster than the depth), rounded to a multiple of 10. It is where an automatic
   * cap starts; {@link Raising} raises it from the picture's counts.
   */
  public static int auto(BigDecimal width, BigDecimal defaultWidth) {
    double decades = Math.max(0, (View.log2(defaultWidth) - View.log2(width)) * Math.log10(2));
    double cap = BASE + PER_DECADE * decades + PER_DECADE_SQUARED * decades * decades;
    return (int) Math.min(MAX, Math.round(cap / 10) * 10);
  }

  /** The width the depth is counted from: the map's default width on the plane. */
  public static BigDecimal defaultWidth(FractalMap map, Job.Plane plane) {
    return new BigDecimal(plane == Job.Plane.C ? map.shape.cWidth : map.shape.zWidth);
  }

  /** The hint's two tests, which also raise an automatic cap. */
  enum Verdict {
    /** The cap shows what there is to see. */
    ENOUGH,
    /** More than {@value #MOSTLY_INSIDE} of the samples reached the cap. */
    MOSTLY_INSIDE,
    /** The escaping samples crowd the top of the cap. */
    CROWDED
  }

  /**
   * Whether the counts show a cap too low: some samples reached the cap, and either more than
   * 95 % did, or more than 0.5 % of the escaping ones escaped in the top tenth of the range
   * between the lowest escaping count and the cap (their numbers still high where the cap
   * cuts them off). The share behind the verdict goes in share[0] when share is not null.
   */
  static Verdict verdict(int[] counts, int cap, double[] share) {
    return verdict(counts, null, cap, share);
  }

  /**
   * The same, where settled (when not null) marks the samples at the cap that can never escape:
   * they are not taken as reaching the cap, since no higher cap changes them.
   */
  static Verdict verdict(int[] counts, byte[] settled, int cap, double[] share) {
    long inside = 0;
    long escaping = 0;
    int lowest = Integer.MAX_VALUE;
    for (int i = 0; i < counts.length; i++) {
      int n = counts[i];
      if (n >= cap) {
        if (settled == null || settled[i] == 0) inside++;
      } else if (n >= 0) {
        escaping++;
        lowest = Math.min(lowest, n);
      }
    }
    if (inside == 0) return Verdict.ENOUGH;
    double insideShare = (double) inside / (inside + escaping);
    if (insideShare > MOSTLY_INSIDE) {
      if (share != null) share[0] = insideShare;
      return Verdict.MOSTLY_INSIDE;
    }
    if (escaping == 0) return Verdict.ENOUGH;
    double top = cap - TOP * (cap - (double) lowest);
    long crowded = 0;
    for (int n : counts) {
      if (n >= 0 && n < cap && n >= top) crowded++;
    }
    double crowdedShare = (double) crowded / escaping;
    if (crowdedShare <= CROWDED) return Verdict.ENOUGH;
    if (share != null) share[0] = crowdedShare;
    return Verdict.CROWDED;
  }

  /** One line when the counts suggest a cap too low ({@link #verdict}), null otherwise. */
  public static String hint(int[] counts, int cap) {
    return hint(counts, null, cap, false);
  }

  /**
   * The same for a cap that was automatic or not (auto is suggested only where it was not),
   * leaving out the samples marked settled: orbits that can never escape, which no cap changes.
   */
  public static String hint(int[] counts, byte[] settled, int cap, boolean automatic) {
    double[] share = new double[1];
    switch (verdict(counts, settled, cap, share)) {
      case MOSTLY_INSIDE:
        return String.format(Locale.ROOT,
            "hint: %.1f%% of the picture reached the cap %d; a higher --iterations%s may show more",
            100 * share[0], cap, automatic ? "" : " (or auto)");
      case CROWDED:
        return String.format(Locale.ROOT,
            "hint: %.1f%% of the escaping points escaped just below the cap %d; a higher --iterations may show more",
            100 * share[0], cap);
      default:
        return null;
    }
  }

  /**
   * An automatic cap being raised from the counts of its picture, the same steps in every
   * front end so that a view gives the same picture in each. While {@link #verdict} finds the
   * cap too low, the cap doubles and only the samples that reached it are computed again. The
   * counts are those of the picture made at the final cap directly: a kernel runs its passes
   * 0, 1, 2, ... on iterates that do not depend on the cap, and returns the first pass whose
   * escape test holds, or the cap when none up to it does; so a count n below the cap is
   * the first escaping pass, and the same at any higher cap. A count equal to the cap may be
   * an escape in that very pass or none at all, so it is computed again, as is any count
   * above it. Raising stops when the verdict is
   * {@link Verdict#ENOUGH}, when the cap would pass {@value #MAX_RAISE} times where it started,
   * or after {@value #IDLE_RAISES} raises in a row that let no sample escape (a view inside
   * the set, which no cap changes).
   */
  public static final class Raising {
    public final int start;
    private int cap;
    private int idle;
    private long escapedBefore = -1;

    public Raising(int start) {
      this.start = start;
      this.cap = start;
    }

    /** The cap of the counts last seen. */
    int cap() {
      return cap;
    }

    /**
     * The next cap for counts computed at {@link #cap()}, or 0 when this cap stays; the
     * samples to compute again at the next cap are those at or above the current one.
     */
    public int next(int[] counts) {
      return next(counts, null);
    }

    /**
     * The same, where settled (when not null) marks the samples at the cap whose orbits can
     * never escape (the cycle check saw them repeat exactly): no cap changes their counts, so
     * they are left out of the verdict, and when they are all the samples at the cap the cap
     * stays. The cap is the renderer's choice; every count stays exact for the cap chosen.
     */
    public int next(int[] counts, byte[] settled) {
      long reached = 0;
      long escaped = 0;
      for (int i = 0; i < counts.length; i++) {
        if (counts[i] >= cap) {
          if (settled == null || settled[i] == 0) reached++;
        } else if (counts[i] >= 0) {
          escaped++;
        }
      }
      if (settled != null && reached == 0) return 0;
      // Idle: a raise that let no sample escape (samples found to repeat are not escapes).
      if (escapedBefore >= 0) idle = escaped > escapedBefore ? 0 : idle + 1;
      escapedBefore = escaped;
      if (idle >= IDLE_RAISES) return 0;
      long limit = Math.min(MAX, (long) start * MAX_RAISE);
      if (cap >= limit || verdict(counts, settled, cap, null) == Verdict.ENOUGH) return 0;
      cap = (int) Math.min(limit, 2L * cap);
      return cap;
    }

    /** The counts to keep when the cap goes up: those below the old cap, the rest marked. */
    public static int[] kept(int[] counts, int oldCap, int mark) {
      int[] out = counts.clone();
      for (int i = 0; i < out.length; i++) {
        if (out[i] >= oldCap) out[i] = mark;
      }
      return out;
    }
  }
}
