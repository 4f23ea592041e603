package plexivue.render.picture;

import java.io.IOException;
import java.math.BigDecimal;
import java.math.MathContext;
import java.math.RoundingMode;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.files.Png;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;
import plexivue.render.view.View;

/**
 * Everything that makes one picture: the job that computes its grid of counts, the
 * anti-aliasing factor, the palette and the colouring. Pictures keep it in their text chunks
 * ({@link #parameters}); {@code --from} and {@code --recolour} read it back through the
 * command-line options ({@link #underlay}), so a saved view and a typed one are checked and
 * built by the same code, and a picture made again from its own parameters is the same picture.
 *
 * <p>The job's view is the grid of samples: {@code aa} × {@code aa} per pixel, which is the
 * view of the same centre and width at {@code aa} times the size (the sample centres of a pixel
 * are those of the pixels of the finer view). Its precision is chosen for that grid.
 */
public final class SavedView {
  /** Prefix of the text chunks' keywords. */
  public static final String PREFIX = "plexivue.";

  /** Keys of the command-line map that only saved parameters supply; no option has them. */
  static final String SAVED_BITS = "saved precision";
  static final String SAVED_CAP = "saved cap";

  public final Job job;
  public final int aa;
  public final boolean capAuto;
  public final Palette palette;
  public final Colouring colouring;

  public SavedView(Job job, int aa, boolean capAuto, Palette palette, Colouring colouring) {
    if (aa < 1 || job.view.pixelsWide % aa != 0 || job.view.pixelsHigh % aa != 0) {
      throw new IllegalArgumentException("the grid is not " + aa + " samples per pixel");
    }
    this.job = job;
    this.aa = aa;
    this.capAuto = capAuto;
    this.palette = palette;
    this.colouring = colouring;
  }

  int pixelsWide() {
    return job.view.pixelsWide / aa;
  }

  public int pixelsHigh() {
    return job.view.pixelsHigh / aa;
  }

  /**
   * The parameters as keyword and text, always the same keywords in the same order (p only for
   * the maps that take it, the light, the line and the interior only for the colourings that
   * use them), with nothing that varies from run to run, so the same view always gives the same
   * chunks. Numbers keep every digit they were given.
   */
  public List<Png.Text> parameters() {
    View v = job.view;
    List<Png.Text> out = new ArrayList<>();
    add(out, "map", job.map.shortName);
    add(out, "plane", job.plane == Job.Plane.C ? "c" : "z");
    add(out, "axes", job.axisX + "," + job.axisY);
    add(out, "centre", v.centreX + "," + v.centreY);
    add(out, "width", v.width.toString());
    add(out, "size", pixelsWide() + "x" + pixelsHigh());
    add(out, "cap", (capAuto ? "auto " : "") + job.maxIterations);
    add(out, "precision", (job.precision.automatic ? "auto " : "") + job.precision.bits);
    add(out, "z", list(fixed(job.z, job.plane == Job.Plane.Z)));
    add(out, "c", list(fixed(job.c, job.plane == Job.Plane.C)));
    if (job.p != null) add(out, "p", list(job.p));
    add(out, "palette", palette.shortName());
    add(out, "colouring", colouring.method.shortName());
    add(out, "density", colouring.density.toString());
    add(out, "offset", colouring.offset.toString());
    // The settings of the colourings that use them, and only then: a picture of a colouring
    // that has none keeps the keywords it had before there were any.
    if (colouring.method == Colouring.Method.SHADED) add(out, "light", colouring.light());
    if (colouring.method == Colouring.Method.DISTANCE) add(out, "line", colouring.line.toString());
    if (colouring.interior != Colouring.Interior.FLAT) add(out, "interior", colouring.interior.shortName());
    add(out, "aa", Integer.toString(aa));
    return out;
  }

  /**
   * A fixed vector as the picture uses it: on the plane that varies, the two varying
   * components are 0 (each pixel supplies them), whatever was typed there.
   */
  private BigDecimal[] fixed(BigDecimal[] values, boolean varies) {
    if (!varies) return values;
    BigDecimal[] out = values.clone();
    out[job.axisX] = BigDecimal.ZERO;
    out[job.axisY] = BigDecimal.ZERO;
    return out;
  }

  /** The picture's settings beyond the job, for the console. */
  public String describe() {
    return "picture " + pixelsWide() + "x" + pixelsHigh()
        + (aa > 1 ? ", " + aa + "x" + aa + " samples per pixel" : "")
        + ", palette " + palette.shortName() + ", colouring " + colouring.describe()
        + (capAuto ? ", cap auto" : "");
  }

  /** The parameters as PNG text chunks. */
  List<Png.Chunk> chunks() {
    List<Png.Chunk> out = new ArrayList<>();
    for (Png.Text t : parameters()) out.add(Png.Chunk.text(t.keyword(), t.text()));
    return out;
  }

  /** Reads the view of a picture written by the renderer. */
  public static SavedView read(Path png) throws Options.BadOption {
    return Options.parse(new String[] {"--from", png.toString()}).saved;
  }

  /**
   * Puts a saved picture's parameters into a command line's options wherever the command line
   * gives none.
   *
   * @param source the file the parameters come from, for messages
   */
  public static void underlay(Map<String, String> given, List<Png.Text> saved, String source)
      throws Options.BadOption {
    Map<String, String> options = options(saved);
    if (options.isEmpty()) throw new Options.BadOption(source + " holds no view parameters");
    // Another map given: the saved values that do not fit it are left to its defaults.
    FractalMap was = FractalMap.byName(options.getOrDefault("--map", "mandelbrot"));
    FractalMap now = given.containsKey("--map") ? FractalMap.byName(given.get("--map")) : was;
    if (was != null && now != null && now != was) {
      if (now.components != was.components) {
        for (String key : new String[] {"--z", "--c", "--p", "--axes"}) options.remove(key);
      }
      if (!now.takesP) options.remove("--p");
    }
    for (Map.Entry<String, String> e : options.entrySet()) given.putIfAbsent(e.getKey(), e.getValue());
  }

  public static List<Png.Text> readParameters(Path png) throws Options.BadOption {
    try {
      return Png.readText(png);
    } catch (IOException e) {
      throw new Options.Unreadable("cannot read " + png + ": " + why(e));
    }
  }

  public static String why(IOException e) {
    if (e instanceof java.nio.file.NoSuchFileException) return "no such file";
    if (e instanceof java.nio.file.AccessDeniedException) return "permission denied";
    return e.getMessage() == null ? e.getClass().getSimpleName() : e.getMessage();
  }

  /**
   * Saved parameters as option values. An automatic cap or precision becomes "auto" plus the
   * value it had, which {@link Options} keeps as long as what it was computed from is the same
   * (so a change of the rule for choosing it does not change a saved picture). Fixed values the
   * plane ignores entirely (c on the c plane and z on the z plane of a two-component map) are
   * left out.
   */
  private static Map<String, String> options(List<Png.Text> saved) {
    Map<String, String> byKey = new LinkedHashMap<>();
    for (Png.Text t : saved) {
      if (t.keyword().startsWith(PREFIX)) byKey.put(t.keyword().substring(PREFIX.length()), t.text());
    }
    Map<String, String> out = new LinkedHashMap<>();
    if (byKey.isEmpty()) return out;
    for (String key : new String[] {"map", "plane", "axes", "centre", "width", "size"}) {
      copy(byKey, key, out, "--" + key);
    }
    if (automatic(byKey.get("cap"), out, "--iterations", SAVED_CAP)) {
      out.put(PictureOptions.SAVED_WIDTH, byKey.get("width"));
    }
    if (automatic(byKey.get("precision"), out, "--precision", SAVED_BITS)) {
      out.put(PictureOptions.SAVED_VIEW, byKey.get("centre") + " " + byKey.get("width") + " "
          + byKey.get("size") + " " + byKey.getOrDefault("aa", "1"));
    }
    FractalMap map = FractalMap.byName(byKey.getOrDefault("map", "mandelbrot"));
    boolean twoComponents = map == null || map.components == 2;
    boolean cPlane = !"z".equalsIgnoreCase(byKey.get("plane"));
    if (!(twoComponents && !cPlane)) copy(byKey, "z", out, "--z");
    if (!(twoComponents && cPlane)) copy(byKey, "c", out, "--c");
    for (String key : new String[] {"p", "palette", "colouring", "density", "offset", "light",
        "line", "interior", "aa"}) {
      copy(byKey, key, out, "--" + key);
    }
    // Pictures from before the colourings of the escape detail name none: theirs was the
    // histogram, then the default.
    out.putIfAbsent("--colouring", Colouring.Method.HISTOGRAM.shortName());
    return out;
  }

  private static void copy(Map<String, String> from, String key, Map<String, String> to,
      String option) {
    String v = from.get(key);
    if (v != null) to.put(option, v);
  }

  /** Copies a value that may be "auto N"; true when it is. */
  private static boolean automatic(String saved, Map<String, String> to, String option,
      String pinned) {
    if (saved == null) return false;
    if (saved.startsWith("auto ")) {
      to.put(option, "auto");
      to.put(pinned, saved.substring("auto ".length()).trim());
      return true;
    }
    to.put(option, saved);
    return false;
  }

  /**
   * The view zoomed by a factor about a point given in pixel coordinates: (0, 0) is the centre
   * of the top left pixel, (w - 1, h - 1) that of the bottom right one, and fractions lie
   * between. The point becomes the new centre and the width is divided by the factor. The new
   * centre is exact when its decimal expansion ends within ten digits below the new pixel
   * step, and rounded there otherwise; the width is rounded to 34 digits.
   */
  static BigDecimal[] zoom(BigDecimal centreX, BigDecimal centreY, BigDecimal width,
      int pixelsWide, int pixelsHigh, BigDecimal x, BigDecimal y, BigDecimal factor) {
    BigDecimal newWidth = width.divide(factor, MathContext.DECIMAL128).stripTrailingZeros();
    // -floor(log10(new step)), plus guard digits.
    int scale = newWidth.scale() - newWidth.precision() + 1
        + Integer.toString(pixelsWide).length() + 10;
    BigDecimal twoW = BigDecimal.valueOf(2L * pixelsWide);
    // centre + step * (x - (w - 1) / 2) = centre + width * (2x - w + 1) / 2w, and up for y.
    BigDecimal dx = width.multiply(x.multiply(BigDecimal.valueOf(2))
        .subtract(BigDecimal.valueOf(pixelsWide - 1L))).divide(twoW, scale, RoundingMode.HALF_EVEN);
    BigDecimal dy = width.multiply(y.multiply(BigDecimal.valueOf(2))
        .subtract(BigDecimal.valueOf(pixelsHigh - 1L))).divide(twoW, scale, RoundingMode.HALF_EVEN);
    return new BigDecimal[] {
      centreX.add(dx).stripTrailingZeros(), centreY.subtract(dy).stripTrailingZeros(), newWidth
    };
  }

  private static void add(List<Png.Text> out, String key, String text) {
    out.add(new Png.Text(PREFIX + key, text));
  }

  private static String list(BigDecimal[] values) {
    StringBuilder s = new StringBuilder();
    for (BigDecimal v : values) {
      if (s.length() > 0) s.append(',');
      s.append(v);
    }
    return s.toString();
  }
}
