package plexivue.render.compute;

import java.util.Locale;

/**
 * How a job's pixels are computed. Both give every pixel the same count: the row engine runs
 * the kernels' own code on the values the kernels' libraries would parse from the same strings.
 */
public enum Engine {
  /**
   * The row engine's library: a job's strings parsed once, then a block of pixels (a row, or a
   * list of its columns) per native call; it alone gives escape detail.
   */
  ROWS("rows"),
  /** One call of the map's kernel library per pixel, through the host classes. */
  HOST("host");

  /** The name on the command line. */
  public final String shortName;

  Engine(String shortName) {
    this.shortName = shortName;
  }

  /** The engine of a command-line name, ignoring case; null when there is none. */
  public static Engine byName(String name) {
    String key = name.toLowerCase(Locale.ROOT);
    for (Engine e : values()) {
      if (e.shortName.equals(key)) return e;
    }
    return null;
  }

  private static String rowsProblem;
  private static boolean rowsProbed;

  /**
   * Loads what the engine needs beyond the map's kernel library (the row engine's library),
   * once; the answer is kept.
   *
   * @return null when it works, otherwise why not
   */
  public String probe() {
    if (this == HOST) return null;
    synchronized (Engine.class) {
      if (!rowsProbed) {
        rowsProbed = true;
        try {
          if (NativeRows.DETAIL_STRIDE < EscapeDetail.FIELDS) {
            rowsProblem = "its library gives " + NativeRows.DETAIL_STRIDE
                + " doubles of escape detail a pixel, not " + EscapeDetail.FIELDS;
          }
        } catch (LinkageError e) {
          // The first failure names the file; later ones only the class.
          rowsProblem = e.getMessage() != null ? e.getMessage() : e.toString();
        }
      }
      return rowsProblem;
    }
  }
}
