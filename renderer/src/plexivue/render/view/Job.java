package plexivue.render.view;

import java.math.BigDecimal;

/**
 * Everything one picture needs: the map, which number varies over the image (c with z fixed,
 * or z with c fixed), which two of its components, the fixed values, the view, cap and
 * precision.
 */
public final class Job {
  public enum Plane {
    C,
    Z
  }

  public final FractalMap map;
  public final Plane plane;
  public final int axisX;
  public final int axisY;
  public final BigDecimal[] z;
  public final BigDecimal[] c;
  public final BigDecimal[] p;
  public final View view;
  public final int maxIterations;
  public final Precision precision;
  /** The rows of the view's grid this job computes: all, or one band of a tiled picture. */
  public final int firstRow;
  public final int rowCount;

  public Job(FractalMap map, Plane plane, int axisX, int axisY, BigDecimal[] z, BigDecimal[] c,
      BigDecimal[] p, View view, int maxIterations, Precision precision) {
    this(map, plane, axisX, axisY, z, c, p, view, maxIterations, precision, 0, view.pixelsHigh);
  }

  private Job(FractalMap map, Plane plane, int axisX, int axisY, BigDecimal[] z, BigDecimal[] c,
      BigDecimal[] p, View view, int maxIterations, Precision precision, int firstRow,
      int rowCount) {
    if (firstRow < 0 || rowCount < 1 || firstRow + rowCount > view.pixelsHigh) {
      throw new IllegalArgumentException("rows " + firstRow + "+" + rowCount + " of "
          + view.pixelsHigh);
    }
    this.map = map;
    this.plane = plane;
    this.axisX = axisX;
    this.axisY = axisY;
    this.z = z;
    this.c = c;
    this.p = p;
    this.view = view;
    this.maxIterations = maxIterations;
    this.precision = precision;
    this.firstRow = firstRow;
    this.rowCount = rowCount;
  }

  /** The same picture, computing only rows first to first + count - 1 of its grid. */
  public Job withRows(int first, int count) {
    return new Job(map, plane, axisX, axisY, z, c, p, view, maxIterations, precision, first,
        count);
  }

  /** The same picture at another iteration cap. */
  public Job withCap(int cap) {
    return new Job(map, plane, axisX, axisY, z, c, p, view, cap, precision, firstRow, rowCount);
  }

  public static String[] strings(BigDecimal[] values) {
    String[] out = new String[values.length];
    for (int i = 0; i < values.length; i++) out[i] = values[i].toString();
    return out;
  }
}
