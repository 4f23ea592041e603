package plexivue.render.compute;

import java.math.BigDecimal;
import java.util.Arrays;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;
import plexivue.render.view.View;

/**
 * What continuous colouring, distance estimation and shading need beyond the counts, for one
 * job's rows: one entry per sample, indexed as the counts are (local row × columns + column).
 * The row engine fills it ({@link Renderer#render(Job, int, Renderer.Listener, Engine,
 * EscapeDetail)}) from the orbit at the pass N + m where |z|² first exceeds 2^32 times the
 * escape bound, m passes after the escape pass N (the count). Every value is made from the
 * native detail with StrictMath and plain IEEE arithmetic alone, so the bytes are the same on
 * every platform. Samples that did not escape (the cap, an error count) hold NaN throughout.
 */
public final class EscapeDetail {
  /** Doubles of native detail a pixel this class reads. */
  static final int FIELDS = 13;
  private static final double LN2 = StrictMath.log(2);

  /** Columns of the job's grid, and its rows (the job's rows alone). */
  public final int columns;
  public final int rows;
  /**
   * The continuous count ν = (N + m + 1) − log_d(log2|z| / L), z the iterate N + m (the first
   * past 2^16 times the escape radius), d the degree of the map (3 for the cubic maps, 2 for
   * the others) and L = log2 of the map's escape radius sqrt(B), or 1 where that radius is
   * below 2, as it is for every |c| ≤ 2. It is continuous where the count steps by one, so
   * colours taken from it show no bands; where L is 1 its slope is that of the potential,
   * whose direction {@link #normalX} gives. It lies near N, a pass or two above where the orbit
   * is slow to grow past the radius (near the tip at −2, or where the radius is below 2).
   */
  public final double[] continuous;
  /**
   * The distance estimate |z| ln|z| / |dz| in pixels (divided by the spacing of the pixel
   * centres), dz the derivative of the iterate with respect to the value that varies over the
   * picture: for the quaternion maps and LoopTetra2 the scalar running derivative. Near the
   * set it lies within about a factor of two of the distance to it; +Infinity where dz is 0.
   */
  public final float[] distance;
  /**
   * The unit direction of the gradient of log|z| in the picture's plane: x across (axis X),
   * y up (axis Y), so it points away from the set. For the complex and the commutative
   * hypercomplex maps only; NaN for the quaternion maps and LoopTetra2, whose scalar derivative
   * has no direction.
   */
  public final float[] normalX;
  public final float[] normalY;
  /**
   * The period of the orbit of a sample at the cap, as the cycle check found it: the least
   * number of passes after which the iterate repeats exactly; 0 where it found none (an orbit
   * bounded without repeating within the cap, or one whose repeat the cap came first to), for
   * samples that escaped, and when periods were not asked for.
   */
  public final int[] period;
  /** Whether the derivative (distance, normals) and the periods were computed. */
  public final boolean derivative;
  public final boolean periods;

  private final FractalMap map;
  private final double lnDegree;
  /** Whether the derivative is an element of the map's commutative algebra. */
  private final boolean directed;
  private final int axisX;
  private final int axisY;
  private final double log2Spacing;

  /** Empty detail (NaN throughout) for a job's rows, with the derivative, without periods. */
  public EscapeDetail(Job job) {
    this(job, true, false);
  }

  /**
   * Empty detail for a job's rows, computed with the derivative or without it (then distance
   * and normals stay NaN, and the detail costs little more than the counts), and with the
   * periods of the samples at the cap or without them.
   */
  public EscapeDetail(Job job, boolean derivative, boolean periods) {
    this.derivative = derivative;
    this.periods = periods;
    columns = job.view.pixelsWide;
    rows = job.rowCount;
    int n = Math.multiplyExact(columns, rows);
    continuous = new double[n];
    distance = new float[n];
    normalX = new float[n];
    normalY = new float[n];
    period = new int[n];
    Arrays.fill(continuous, Double.NaN);
    Arrays.fill(distance, Float.NaN);
    Arrays.fill(normalX, Float.NaN);
    Arrays.fill(normalY, Float.NaN);
    map = job.map;
    lnDegree = StrictMath.log(job.map.shape == FractalMap.Shape.CUBIC ? 3 : 2);
    directed = job.map.components == 2 || job.map == FractalMap.MANDELBROT_HC
        || job.map == FractalMap.PHOENIX_HC;
    axisX = job.axisX;
    axisY = job.axisY;
    log2Spacing = View.strictLog2(job.view.width)
        - View.strictLog2(BigDecimal.valueOf(job.view.pixelsWide));
  }

  /** What the native detail of these samples is asked to hold. */
  int what() {
    return (derivative ? NativeRows.DERIVATIVE : 0) | (periods ? NativeRows.PERIOD : 0);
  }

  /** Whether this detail is for the job's rows of the job's map. */
  boolean fits(Job job) {
    return job.map == map && job.view.pixelsWide == columns && job.rowCount == rows
        && job.axisX == axisX && job.axisY == axisY;
  }

  /** Sample i from a pixel's native detail at raw[at ...] and its count. */
  void set(int i, int count, double[] raw, int at) {
    double m = raw[at];
    if (Double.isNaN(m)) {
      continuous[i] = Double.NaN;
      distance[i] = Float.NaN;
      normalX[i] = Float.NaN;
      normalY[i] = Float.NaN;
      double p = raw[at + 1];
      period[i] = periods && p >= 1 && p <= Integer.MAX_VALUE ? (int) p : 0;
      return;
    }
    period[i] = 0;
    double zExponent = raw[at + 1];
    double dExponent = raw[at + 6];
    double zSquares = 0;
    double dSquares = 0;
    for (int k = 0; k < 4; k++) {
      zSquares += raw[at + 2 + k] * raw[at + 2 + k];
      dSquares += raw[at + 7 + k] * raw[at + 7 + k];
    }
    double log2z = zExponent + 0.5 * (StrictMath.log(zSquares) / LN2);
    double log2dz = dExponent + 0.5 * (StrictMath.log(dSquares) / LN2);
    double log2Radius = 0.5 * (raw[at + 11] + StrictMath.log(raw[at + 12]) / LN2);
    double normaliser = log2Radius > 1 ? log2Radius : 1;
    continuous[i] = (count + m + 1) - StrictMath.log(log2z / normaliser) / lnDegree;
    if (!derivative) {
      distance[i] = Float.NaN;
      normalX[i] = Float.NaN;
      normalY[i] = Float.NaN;
      return;
    }
    // log2(|z| ln|z| / |dz| / spacing), with ln|z| = log2|z| · ln 2.
    double log2Distance = log2z + StrictMath.log(log2z * LN2) / LN2 - log2dz - log2Spacing;
    distance[i] = (float) StrictMath.pow(2, log2Distance);
    if (!directed) {
      normalX[i] = Float.NaN;
      normalY[i] = Float.NaN;
      return;
    }
    double gx = gradient(raw, at, axisX);
    double gy = gradient(raw, at, axisY);
    double norm = StrictMath.hypot(gx, gy);
    if (!(norm > 0) || Double.isInfinite(norm)) {
      normalX[i] = Float.NaN;
      normalY[i] = Float.NaN;
      return;
    }
    // + 0f: a zero is +0 however it arose, so a mirrored row has the bytes of a computed one.
    normalX[i] = (float) (gx / norm) + 0f;
    normalY[i] = (float) (gy / norm) + 0f;
  }

  /**
   * Component j of the gradient of log|z| up to a positive factor: Σ_k z_k (dz · e_j)_k, e_j the
   * unit of component j and · the product of the commutative hypercomplex numbers (i² = j² = −1,
   * k² = +1, ij = k, ik = −j, jk = −i), of which the complex numbers are components 0 and 1.
   */
  private static double gradient(double[] raw, int at, int j) {
    double z0 = raw[at + 2];
    double z1 = raw[at + 3];
    double z2 = raw[at + 4];
    double z3 = raw[at + 5];
    double d0 = raw[at + 7];
    double d1 = raw[at + 8];
    double d2 = raw[at + 9];
    double d3 = raw[at + 10];
    // dz times 1, i, j, k: (d0, d1, d2, d3), (−d1, d0, −d3, d2), (−d2, −d3, d0, d1),
    // (d3, −d2, −d1, d0).
    switch (j) {
      case 0:
        return z0 * d0 + z1 * d1 + z2 * d2 + z3 * d3;
      case 1:
        return z0 * -d1 + z1 * d0 + z2 * -d3 + z3 * d2;
      case 2:
        return z0 * -d2 + z1 * -d3 + z2 * d0 + z3 * d1;
      default:
        return z0 * d3 + z1 * -d2 + z2 * -d1 + z3 * d0;
    }
  }

  /** Local row to from local row from, the mirror image: the normal's y negated. */
  void mirror(int from, int to) {
    int a = from * columns;
    int b = to * columns;
    System.arraycopy(continuous, a, continuous, b, columns);
    System.arraycopy(distance, a, distance, b, columns);
    System.arraycopy(normalX, a, normalX, b, columns);
    System.arraycopy(period, a, period, b, columns);
    for (int c = 0; c < columns; c++) {
      float y = normalY[a + c];
      normalY[b + c] = Float.isNaN(y) ? Float.NaN : -y + 0f;
    }
  }
}
