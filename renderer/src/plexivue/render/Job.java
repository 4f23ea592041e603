package plexivue.render;

import java.math.BigDecimal;

/**
 * Everything one picture needs: the map, which number varies over the image (c with z fixed,
 * or z with c fixed), which two of its components, the fixed values, the view, cap and
 * precision.
 */
final class Job {
  enum Plane {
    C,
    Z
  }

  final FractalMap map;
  final Plane plane;
  final int axisX;
  final int axisY;
  final BigDecimal[] z;
  final BigDecimal[] c;
  final BigDecimal[] p;
  final View view;
  final int maxIterations;
  final Precision precision;
  /** The rows of the view's grid this job computes: all, or one band of a tiled picture. */
  final int firstRow;
  final int rowCount;

  Job(FractalMap map, Plane plane, int axisX, int axisY, BigDecimal[] z, BigDecimal[] c,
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
  Job withRows(int first, int count) {
    return new Job(map, plane, axisX, axisY, z, c, p, view, maxIterations, precision, first,
        count);
  }

  /** The same picture at another iteration cap. */
  Job withCap(int cap) {
    return new Job(map, plane, axisX, axisY, z, c, p, view, cap, precision, firstRow, rowCount);
  }

  static String[] strings(BigDecimal[] values) {
    String[] out = new String[values.length];
    for (int i = 0; i < values.length; i++) out[i] = values[i].toString();
    return out;
  }
}
