package plexivue.render.picture;

import java.math.BigDecimal;
import java.util.Map;
import plexivue.render.colour.Colouring;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/**
 * The command-line options of pictures and saved views: zooming to the next view, the
 * automatic cap, the anti-aliasing factor and the colouring, and keeping a saved picture's
 * automatic cap and precision while what they were chosen from stays the same.
 */
final class PictureOptions {
  static final int MAX_AA = 16;
  static final BigDecimal MAX_DENSITY = BigDecimal.valueOf(1_000_000);
  static final BigDecimal MAX_ANGLE = BigDecimal.valueOf(360);
  static final BigDecimal MAX_LINE = BigDecimal.valueOf(1000);
  /** Largest distance of a --zoom-at point from the picture, in pixels. */
  static final BigDecimal MAX_PIXEL = BigDecimal.valueOf(1_000_000_000);

  /** Keys of the option map that only a saved picture supplies: what its view was. */
  static final String SAVED_VIEW = "saved view";
  static final String SAVED_WIDTH = "saved width";

  private PictureOptions() {}

  /** Centre and width after --zoom-at X,Y and --factor F (default 2). */
  static BigDecimal[] zoom(Map<String, String> given, BigDecimal[] centre, BigDecimal width,
      int w, int h) throws Options.BadOption {
    BigDecimal x = BigDecimal.valueOf(w - 1L).divide(BigDecimal.valueOf(2));
    BigDecimal y = BigDecimal.valueOf(h - 1L).divide(BigDecimal.valueOf(2));
    if (given.containsKey("--zoom-at")) {
      String[] parts = given.get("--zoom-at").split(",", -1);
      if (parts.length != 2) throw new Options.BadOption("--zoom-at needs two pixel coordinates, like 400,300");
      x = Options.decimal("--zoom-at", parts[0].trim());
      y = Options.decimal("--zoom-at", parts[1].trim());
    }
    if (x.abs().compareTo(MAX_PIXEL) > 0 || y.abs().compareTo(MAX_PIXEL) > 0) {
      throw new Options.BadOption("--zoom-at " + given.get("--zoom-at") + " is more than "
          + MAX_PIXEL.toPlainString() + " pixels away");
    }
    BigDecimal factor = Options.decimal("--factor", given.getOrDefault("--factor", "2"));
    if (factor.signum() <= 0) throw new Options.BadOption("--factor must be positive");
    // No deeper than the most bits can show (a decimal digit takes over 3 bits), checked
    // before the new centre gets that many digits.
    double decades = (View.log2(width) - View.log2(factor)) * Math.log10(2);
    if (-decades > Precision.MAX_BITS / 3.0) {
      throw new Options.BadOption("--factor " + factor + " zooms deeper than " + Precision.MAX_BITS
          + " bits reach");
    }
    return SavedView.zoom(centre[0], centre[1], width, w, h, x, y, factor);
  }

  /** The automatic cap a saved picture had at this width, or null. */
  static Integer keptCap(Map<String, String> given, BigDecimal width) throws Options.BadOption {
    String kept = given.get(SavedView.SAVED_CAP);
    if (kept != null && width.toString().equals(given.get(SAVED_WIDTH))) {
      return Options.integer("saved cap", kept, 0, Integer.MAX_VALUE - 1);
    }
    return null;
  }

  /** The automatic precision of a grid, or the one a saved picture had for the same view. */
  static Precision autoPrecision(Map<String, String> given, View grid, int aa)
      throws Options.BadOption {
    String kept = given.get(SavedView.SAVED_BITS);
    if (kept != null && describe(grid, aa).equals(given.get(SAVED_VIEW))) {
      return Precision.keptAuto(
          Options.integer("saved precision", kept, Precision.MIN_BITS, Precision.MAX_BITS), grid);
    }
    return Precision.auto(grid);
  }

  /** What an automatic precision is chosen from, as text: centre, width, grid size. */
  static String describe(View grid, int aa) {
    return grid.centreX + "," + grid.centreY + " " + grid.width + " " + grid.pixelsWide / aa
        + "x" + grid.pixelsHigh / aa + " " + aa;
  }

  static Colouring colouring(Map<String, String> given) throws Options.BadOption {
    Colouring.Method method = Colouring.Method.SMOOTH;
    if (given.containsKey("--colouring")) {
      method = Colouring.Method.byName(given.get("--colouring"));
      if (method == null) {
        throw new Options.Refused("unknown colouring " + given.get("--colouring") + " ("
            + Colouring.Method.names() + ")");
      }
    }
    BigDecimal density = colourDecimal("--density", given.getOrDefault("--density", "1"));
    if (density.signum() <= 0 || density.compareTo(MAX_DENSITY) > 0) {
      throw new Options.Refused("--density must be positive and at most " + MAX_DENSITY);
    }
    BigDecimal offset = colourDecimal("--offset", given.getOrDefault("--offset", "0"));
    BigDecimal angle = Colouring.DEFAULT_ANGLE;
    BigDecimal strength = Colouring.DEFAULT_STRENGTH;
    if (given.containsKey("--light")) {
      String[] parts = given.get("--light").split(",", -1);
      if (parts.length > 2) throw new Options.Refused("--light needs ANGLE or ANGLE,STRENGTH, like 45,0.75");
      angle = colourDecimal("--light", parts[0].trim());
      if (angle.abs().compareTo(MAX_ANGLE) > 0) {
        throw new Options.Refused("--light: the angle must lie in -" + MAX_ANGLE + ".." + MAX_ANGLE + " degrees");
      }
      if (parts.length == 2) {
        strength = colourDecimal("--light", parts[1].trim());
        if (strength.signum() < 0 || strength.compareTo(BigDecimal.ONE) > 0) {
          throw new Options.Refused("--light: the strength must lie in 0..1");
        }
      }
    }
    BigDecimal line = Colouring.DEFAULT_LINE;
    if (given.containsKey("--line")) {
      line = colourDecimal("--line", given.get("--line"));
      if (line.signum() <= 0 || line.compareTo(MAX_LINE) > 0) {
        throw new Options.Refused("--line must be positive and at most " + MAX_LINE + " pixels");
      }
    }
    Colouring.Interior interior = Colouring.Interior.FLAT;
    if (given.containsKey("--interior")) {
      interior = Colouring.Interior.byName(given.get("--interior"));
      if (interior == null) {
        throw new Options.Refused("--interior must be flat or period, not " + given.get("--interior"));
      }
    }
    return new Colouring(method, density, offset, angle, strength, line, interior);
  }

  /** A decimal of a colouring option; not one is said in one line, as its other errors are. */
  private static BigDecimal colourDecimal(String option, String text) throws Options.Refused {
    try {
      return Options.decimal(option, text);
    } catch (Options.BadOption e) {
      throw new Options.Refused(e.getMessage());
    }
  }
}
