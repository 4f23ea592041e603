package plexivue.render.compute;

import java.math.BigDecimal;
import java.util.Arrays;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;

/**
 * Rows whose counts are known from another row: where negating the varying component that
 * runs up the picture gives exactly the same escape counts, a row at −y copies the row at y.
 *
 * <p>The argument. Let σ negate a set S of components of every number of the map (z, c, p and
 * the previous iterate y). Rounding to nearest is symmetric, RN(−x) = −RN(x), so a step whose
 * every operation maps σ-images to σ-images (a product of two operands flipped together is
 * unchanged, of one flipped operand is flipped; a sum or difference of flipped terms is
 * flipped, of unflipped terms unchanged; a square is unchanged) turns the orbit of σ(inputs)
 * into σ of the orbit, value for value (signs of zero aside: no count depends on them, as
 * every value the loop computes depends only on the values, not the zero signs, of its
 * operands). Squared norms and the escape bounds are sums of squares and magnitudes, which σ
 * leaves alone, so both orbits escape in the same pass. Parsing is rounding to nearest too,
 * so the string of −y parses to the negation of the string of y. Cycle detection changes no
 * count, so it does not matter whether the detector sees the same repeats in both orbits.
 *
 * <p>σ(inputs) is the pixel at −y exactly when S holds the component that runs up (axis Y),
 * not the one that runs across (axis X), and every other input component in S is 0.
 */
final class Mirror {
  private Mirror() {}

  /**
   * The sets S (bit i for component i) for which each map's step commutes with σ, as read off
   * its step formula operation by operation.
   */
  static int[] flips(FractalMap map) {
    switch (map) {
      // re = (sqRe − sqIm) + cRe is even in the imaginary parts, im = ((zRe·zIm)·2) + cIm odd:
      // conjugation.
      case MANDELBROT:
        return new int[] {0b10};
      // re = cRe + zRe·(sqRe − 3·sqIm) and im = cIm + zIm·(3·sqRe − sqIm): each part is its own
      // component times a factor of squares, plus c, so either part may be flipped alone.
      case MANDELCUBE:
        return new int[] {0b01, 0b10};
      // The square plus c as for MANDELBROT; Re(p·y) = pRe·yRe − pIm·yIm is even and
      // Im(p·y) = pRe·yIm + pIm·yRe odd in the imaginary parts: conjugation of z, c, p and y.
      case PHOENIX:
        return new int[] {0b10};
      // z0 = sq0 − sq1 − sq2 − sq3 + c0 is even in every vector component, zk = 2·z0·zk + ck is
      // odd in its own and even in the others: any one vector component.
      case MANDELBROT_QTN:
        return new int[] {0b0010, 0b0100, 0b1000};
      // z0 = z0·(sq0 − 3·vSq) + c0, zk = zk·(3·sq0 − vSq) + ck: each component is itself times a
      // factor of squares, plus c, so any one component, the real one too.
      case MANDELCUBE_QTN:
      case MANDELCUBE_QTN_EXACT:
        return new int[] {0b0001, 0b0010, 0b0100, 0b1000};
      // z1 = 2·z0·z1 + c1 and z3 = 2·z0·z3 + c3 are odd in their own component; z0 = sq0 − sq2
      // + c0 and z2 = 2·z0·z2 − sq1 − sq3 + c2 read components 1 and 3 only squared. Flipping
      // component 2 or 0 fails: −sq1 − sq3 and sq0 − sq2 do not change sign with them.
      case LOOPTETRA2_QTN:
        return new int[] {0b0010, 0b1000};
      // The quaternion square as for MANDELBROT_QTN. In p·y (p on the left) component 1 sums
      // p0·y1, p1·y0 (sign s1) and p2·y3, p3·y2 (sign s2·s3), and likewise for 2 and 3, so the
      // signs must satisfy s1 = s2·s3: flips of exactly two vector components (rotations by π);
      // one or all three do not commute with the product.
      case PHOENIX_QTN:
        return new int[] {0b0110, 0b1010, 0b1100};
      // The hypercomplex square's component 1 is 2·z0·z1 − 2·z2·z3 + c1 (signs s1 and s2·s3),
      // 2 is 2·z0·z2 − 2·z1·z3 + c2, 3 is 2·z0·z3 + 2·z1·z2 + c3, 0 is even; p·y has the same
      // sign pattern term by term. So again s1 = s2·s3: exactly two vector components.
      case MANDELBROT_HC:
      case PHOENIX_HC:
        return new int[] {0b0110, 0b1010, 0b1100};
      default:
        return new int[0];
    }
  }

  /**
   * With p real (p1 = p2 = p3 = 0) every term of the quaternion p·y that has a vector component
   * of p as a factor is 0 or NaN, each its own negative, so p·y is odd in each yk alone and
   * the single flips of the quaternion square hold for the quaternion Phoenix map too.
   */
  private static int[] conditionalFlips(Job job) {
    if (job.map == FractalMap.PHOENIX_QTN && job.p[1].signum() == 0 && job.p[2].signum() == 0
        && job.p[3].signum() == 0) {
      return flips(FractalMap.MANDELBROT_QTN);
    }
    return new int[0];
  }

  /** A set S that makes the job's counts symmetric under negating axis Y, or 0 if none. */
  static int flip(Job job) {
    int[] always = flips(job.map);
    int[] conditional = conditionalFlips(job);
    int[] candidates = Arrays.copyOf(always, always.length + conditional.length);
    System.arraycopy(conditional, 0, candidates, always.length, conditional.length);
    for (int s : candidates) {
      if ((s >> job.axisY & 1) == 0 || (s >> job.axisX & 1) != 0) continue;
      if (zeroIn(job.z, s, job.plane == Job.Plane.Z ? job.axisY : -1)
          && zeroIn(job.c, s, job.plane == Job.Plane.C ? job.axisY : -1)
          && (job.p == null || zeroIn(job.p, s, -1))) {
        return s;
      }
    }
    return 0;
  }

  // Every component in s is 0, except the one that varies (skip).
  private static boolean zeroIn(BigDecimal[] values, int s, int skip) {
    for (int i = 0; i < values.length; i++) {
      if ((s >> i & 1) != 0 && i != skip && values[i].signum() != 0) return false;
    }
    return true;
  }

  /**
   * For each of the given rows (their second coordinates), the index of the row it copies, or
   * its own index when it is computed: where the job is symmetric, a row above 0 whose exact
   * negative is also among the rows copies the first row with that value.
   *
   * <p>A view's rows, top row first, never increase: each is its exact value (which falls down
   * the picture) rounded to a number of digits, and rounding is monotonic. So the rows at or
   * below −y are a tail of the array, which only grows as y falls: one pass over the rows above
   * 0 with a second index moving up from the bottom finds the first row equal to each −y. Rows
   * in any other order are all computed, which is never wrong.
   */
  static int[] sources(Job job, BigDecimal[] rows) {
    int n = rows.length;
    int[] source = new int[n];
    for (int r = 0; r < n; r++) source[r] = r;
    if (flip(job) == 0) return source;
    for (int r = 1; r < n; r++) {
      if (rows[r].compareTo(rows[r - 1]) > 0) return source;
    }
    int m = n; // the first row at or below −rows[r]
    for (int r = 0; r < n && rows[r].signum() > 0; r++) {
      BigDecimal below = rows[r].negate();
      while (m > 0 && rows[m - 1].compareTo(below) <= 0) m--;
      if (m < n && rows[m].compareTo(below) == 0) source[r] = m;
    }
    return source;
  }
}
