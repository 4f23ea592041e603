package plexivue.render.explorer;

import java.awt.BorderLayout;
import java.awt.FontMetrics;
import java.awt.event.ComponentAdapter;
import java.awt.event.ComponentEvent;
import java.awt.event.FocusAdapter;
import java.awt.event.FocusEvent;
import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.MathContext;
import java.math.RoundingMode;
import java.util.function.ToIntFunction;
import javax.swing.BorderFactory;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JTextField;
import plexivue.render.view.View;

/**
 * The explorer's line of where the view is, readable at any depth: the width in scientific
 * notation and the magnification always shown at the right, the centre's coordinates
 * shortened in the middle to the room left. The whole view (centre and width, every digit) is
 * in the tooltip, and in the field itself while it has the focus (one click), there to select
 * and copy; the Go to dialog reads it back.
 */
final class StatusLine {
  /** Significant digits of the width and the magnification. */
  static final int DIGITS = 3;
  static final String ELLIPSIS = "\u2026";
  /** The fewest characters a shortened coordinate keeps, its sign and first digits. */
  static final int MIN_KEEP = 8;

  private final JPanel panel = new JPanel(new BorderLayout());
  private final JTextField centre = new JTextField();
  private final JLabel depth = new JLabel();
  private String x = "";
  private String y = "";
  private String w = "";

  StatusLine() {
    centre.setEditable(false);
    centre.setBorder(null);
    depth.setBorder(BorderFactory.createEmptyBorder(0, 12, 0, 4));
    panel.add(centre, BorderLayout.CENTER);
    panel.add(depth, BorderLayout.EAST);
    centre.addFocusListener(new FocusAdapter() {
      @Override
      public void focusGained(FocusEvent e) {
        centre.setText(full());
        centre.selectAll();
      }

      @Override
      public void focusLost(FocusEvent e) {
        fit();
      }
    });
    centre.addComponentListener(new ComponentAdapter() {
      @Override
      public void componentResized(ComponentEvent e) {
        if (!centre.hasFocus()) fit();
      }
    });
  }

  JPanel component() {
    return panel;
  }

  /** The text shown now: the centre as it fits, then width and magnification. */
  String text() {
    return centre.getText() + "   " + depth.getText();
  }

  JTextField centreField() {
    return centre;
  }

  /** Shows a view; defaultWidth is the width of the map's own view, for the magnification. */
  void show(View v, BigDecimal defaultWidth) {
    String vx = v.centreX.toString();
    String vy = v.centreY.toString();
    String vw = v.width.toString();
    String d = depth(v.width, defaultWidth);
    // Shown again only when it changed, so a selection in the field stays.
    if (vx.equals(x) && vy.equals(y) && vw.equals(w) && d.equals(depth.getText())) return;
    x = vx;
    y = vy;
    w = vw;
    depth.setText(d);
    centre.setToolTipText(full());
    if (centre.hasFocus()) {
      centre.setText(full());
    } else {
      fit();
    }
  }

  /** The view in full, as the Go to dialog reads it back. */
  String full() {
    return "centre " + x + ", " + y + "   width " + w;
  }

  private void fit() {
    int room = centre.getWidth() - 4;
    FontMetrics metrics = centre.getFontMetrics(centre.getFont());
    centre.setText(room > 0 ? centre(x, y, room, metrics::stringWidth) : full());
    centre.setCaretPosition(0);
  }

  /** "width 1.24e-30   ×2.58e30": the part that is always shown. */
  static String depth(BigDecimal width, BigDecimal defaultWidth) {
    BigDecimal magnification = defaultWidth.divide(width, new MathContext(DIGITS, RoundingMode.HALF_EVEN));
    return "width " + scientific(width) + "   \u00d7" + scientific(magnification);
  }

  /**
   * A positive decimal in scientific notation to {@value #DIGITS} significant digits, trailing
   * zeros dropped: 3.2e0, 1.24e-30. Any exponent a BigDecimal holds.
   */
  static String scientific(BigDecimal v) {
    BigDecimal r = v.round(new MathContext(DIGITS, RoundingMode.HALF_EVEN)).stripTrailingZeros();
    BigInteger unscaled = r.unscaledValue();
    String digits = unscaled.abs().toString();
    long exponent = (long) digits.length() - 1 - r.scale();
    StringBuilder s = new StringBuilder();
    if (unscaled.signum() < 0) s.append('-');
    s.append(digits.charAt(0));
    if (digits.length() > 1) s.append('.').append(digits, 1, digits.length());
    return s.append('e').append(exponent).toString();
  }

  /**
   * "centre X, Y" in at most room (as measured), each coordinate shortened in the middle to
   * the same number of characters, keeping its head and its last digits; never shorter than
   * {@value #MIN_KEEP} characters a coordinate, even when that does not fit.
   */
  static String centre(String x, String y, int room, ToIntFunction<String> measure) {
    String whole = "centre " + x + ", " + y;
    if (measure.applyAsInt(whole) <= room) return whole;
    // The largest number of characters kept per coordinate that fits, by bisection.
    int low = MIN_KEEP;
    int high = Math.max(x.length(), y.length());
    while (low < high) {
      int mid = (low + high + 1) / 2;
      if (measure.applyAsInt(line(x, y, mid)) <= room) low = mid;
      else high = mid - 1;
    }
    return line(x, y, low);
  }

  private static String line(String x, String y, int keep) {
    return "centre " + shorten(x, keep) + ", " + shorten(y, keep);
  }

  /** s in at most keep characters: its head, an ellipsis, and its tail. */
  static String shorten(String s, int keep) {
    if (s.length() <= keep) return s;
    int tail = (keep - 1) / 3;
    int head = keep - 1 - tail;
    return s.substring(0, head) + ELLIPSIS + s.substring(s.length() - tail);
  }
}
