package plexivue.render.explorer;

import java.math.BigDecimal;
import java.util.ArrayDeque;
import java.util.Deque;
import java.util.Map;
import java.util.function.ToIntFunction;
import plexivue.render.view.View;

/**
 * The explorer's view arithmetic and history, exact in {@link BigDecimal}. A view is moved
 * only by exact operations (sums, products and division by 10), so a point that stays under
 * the cursor keeps every digit of its coordinates at any depth.
 */
final class Navigator {
  /** The wheel's step: width × 0.8 in, × 1.25 out, both exact in decimal. */
  static final BigDecimal WHEEL_IN = new BigDecimal("0.8");
  static final BigDecimal WHEEL_OUT = new BigDecimal("1.25");
  static final BigDecimal HALF = new BigDecimal("0.5");
  static final BigDecimal TWO = BigDecimal.valueOf(2);

  /**
   * A step of the history: a view, and the settings to return to with it when the step
   * changed them (the plane and c of a Julia set), otherwise null.
   */
  private record Step(View view, Map<String, String> settings) {}

  private final ToIntFunction<View> bits;
  private final Deque<Step> back = new ArrayDeque<>();
  private final Deque<Step> forward = new ArrayDeque<>();
  private View view;
  private Map<String, String> settings;

  /**
   * @param bits the working precision of a view (automatic, or forced by the user); the pixel
   *     centres of a view are those the renderer computes at that precision
   */
  Navigator(View start, ToIntFunction<View> bits) {
    this.view = start;
    this.bits = bits;
  }

  View view() {
    return view;
  }

  int bits(View v) {
    return bits.applyAsInt(v);
  }

  /** The coordinates of a pixel's centre, exactly as the renderer samples it. */
  BigDecimal[] pixel(int col, int row) {
    int b = bits(view);
    return new BigDecimal[] {view.columns(b)[col], view.rows(b)[row]};
  }

  /**
   * Zooms by a factor about a pixel: the new width is width × scale, and the pixel keeps its
   * sampled coordinates exactly. The new centre is the point minus the new half step times the
   * pixel's half-step offset, so the new view's sample at that pixel, centre + the same offset,
   * is the point itself. The precision depends slightly on the centre, so the centre is
   * computed again until the precision it implies is the one it was computed with.
   */
  View zoomAbout(int col, int row, BigDecimal scale) {
    BigDecimal[] point = pixel(col, row);
    BigDecimal width = view.width.multiply(scale);
    View next = new View(point[0], point[1], width, view.pixelsWide, view.pixelsHigh);
    for (int round = 0; round < 4; round++) {
      int b = bits(next);
      BigDecimal halfStep = next.step(b).multiply(HALF);
      long kx = 2L * col - (view.pixelsWide - 1);
      long ky = -(2L * row - (view.pixelsHigh - 1));
      View candidate = new View(
          point[0].subtract(halfStep.multiply(BigDecimal.valueOf(kx))),
          point[1].subtract(halfStep.multiply(BigDecimal.valueOf(ky))),
          width, view.pixelsWide, view.pixelsHigh);
      boolean settled = bits(candidate) == b;
      next = candidate;
      if (settled) break;
    }
    return go(next);
  }

  /**
   * Zooms into the rectangle of pixels spanned by two corners: the centre becomes the midpoint
   * of the corner pixels' centres and the width covers the rectangle's wider side (in the
   * window's aspect).
   */
  View zoomRectangle(int col0, int row0, int col1, int row1) {
    int left = Math.min(col0, col1);
    int right = Math.max(col0, col1);
    int top = Math.min(row0, row1);
    int bottom = Math.max(row0, row1);
    int b = bits(view);
    BigDecimal[] xs = view.columns(b);
    BigDecimal[] ys = view.rows(b);
    BigDecimal cx = xs[left].add(xs[right]).multiply(HALF);
    BigDecimal cy = ys[top].add(ys[bottom]).multiply(HALF);
    // Spans in pixels, the height scaled to the window's aspect; the larger one sets the width.
    long spanX = (long) (right - left + 1) * view.pixelsHigh;
    long spanY = (long) (bottom - top + 1) * view.pixelsWide;
    BigDecimal pixelsAcross = spanX >= spanY
        ? BigDecimal.valueOf(right - left + 1)
        : BigDecimal.valueOf(bottom - top + 1).multiply(BigDecimal.valueOf(view.pixelsWide))
            .divide(BigDecimal.valueOf(view.pixelsHigh), View.digitsFor(b));
    BigDecimal width = view.step(b).multiply(pixelsAcross);
    return go(new View(cx, cy, width, view.pixelsWide, view.pixelsHigh));
  }

  /** Moves the view by whole pixels: right and up are positive; the samples shift exactly. */
  View panPixels(int dx, int dy) {
    int b = bits(view);
    BigDecimal step = view.step(b);
    return go(new View(view.centreX.add(step.multiply(BigDecimal.valueOf(dx))),
        view.centreY.add(step.multiply(BigDecimal.valueOf(dy))),
        view.width, view.pixelsWide, view.pixelsHigh));
  }

  /** Moves the view by a tenth of its width in each direction given (−1, 0 or 1). */
  View panTenth(int dx, int dy) {
    BigDecimal tenth = view.width.movePointLeft(1);
    return go(new View(view.centreX.add(tenth.multiply(BigDecimal.valueOf(dx))),
        view.centreY.add(tenth.multiply(BigDecimal.valueOf(dy))),
        view.width, view.pixelsWide, view.pixelsHigh));
  }

  /** The same centre and width at another window size; not a step of the history. */
  View resize(int pixelsWide, int pixelsHigh) {
    view = sized(view, pixelsWide, pixelsHigh);
    return view;
  }

  /** Goes to a view, keeping the current one for Back. */
  View go(View next) {
    back.push(new Step(view, settings));
    forward.clear();
    view = next;
    settings = null;
    return view;
  }

  /**
   * Goes to a view under other settings: Back returns to the current view under leaving,
   * Forward again to this one under arriving.
   */
  View go(View next, Map<String, String> leaving, Map<String, String> arriving) {
    back.push(new Step(view, Map.copyOf(leaving)));
    forward.clear();
    view = next;
    settings = Map.copyOf(arriving);
    return view;
  }

  /** The settings the current view was reached under, when a step changed them; or null. */
  Map<String, String> settings() {
    return settings;
  }

  boolean canGoBack() {
    return !back.isEmpty();
  }

  boolean canGoForward() {
    return !forward.isEmpty();
  }

  View back() {
    if (back.isEmpty()) return view;
    forward.push(new Step(view, settings));
    return arrive(back.pop());
  }

  View forward() {
    if (forward.isEmpty()) return view;
    back.push(new Step(view, settings));
    return arrive(forward.pop());
  }

  private View arrive(Step step) {
    view = sized(step.view, view.pixelsWide, view.pixelsHigh);
    settings = step.settings;
    return view;
  }

  private static View sized(View v, int w, int h) {
    if (v.pixelsWide == w && v.pixelsHigh == h) return v;
    return new View(v.centreX, v.centreY, v.width, w, h);
  }
}
