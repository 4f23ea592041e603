package plexivue.render.picture;

import java.math.BigDecimal;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.Map;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.compute.Engine;
import plexivue.render.files.AtomicFile;
import plexivue.render.files.OutputFormat;
import plexivue.render.view.Cap;
import plexivue.render.view.DefaultView;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;
import plexivue.render.view.Places;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/** The command line: parsed and checked, or a {@link BadOption} with a one-line reason. */
public final class Options {
  public static final String USAGE = String.join("\n",
      "Usage: render [options]",
      "  --map NAME          kernel to use (default mandelbrot); --list shows all ten",
      "  --plane c|z         vary c with z fixed (default), or vary z with c fixed",
      "  --axes I,J          components that vary across and up, four-component maps (default 0,1)",
      "  --centre X,Y        centre of the view, decimals of any length (also --center)",
      "  --width W           width of the view, e.g. 3 or 1e-40 (default per map)",
      "  --size WxH          image size in pixels (default 800x600)",
      "  --iterations N      iteration cap (default 500), or auto: from the depth, doubled",
      "                      while the picture's counts crowd it (only the samples at the cap",
      "                      computed again; bands of --tile: the depth alone)",
      "  --precision BITS    working precision, or auto (default): the bits that keep pixels",
      "                      apart + 32, raised to the cheapest of 53 or 64 (hardware path),",
      "                      64k-1 (up to three limbs, where MPFR is faster so) or 64k bits",
      "  --z A,B[,C,D]       fixed start z on the c plane (default 0)",
      "  --c A,B[,C,D]       fixed c on the z plane, and the non-varying components of c",
      "  --p A,B[,C,D]       p of the Phoenix maps (default -0.5)",
      "  --palette NAME      " + paletteNames() + " (default classic)",
      "  --colouring NAME    smooth (default): the continuous count, the palette spread over",
      "                      the picture as by histogram, without bands; distance: smooth with",
      "                      the boundary drawn as lines of --line pixels; shaded: smooth lit",
      "                      as a relief from --light; histogram: the palette spread over the",
      "                      counts present; cyclic: a fixed cycle of the counts; also --coloring",
      "  --density D         palette cycles over the picture (histogram, smooth, distance,",
      "                      shaded) or speed of the cycle (cyclic); default 1",
      "  --offset O          shift of the palette, in cycles (default 0)",
      "  --light A[,S]       shaded: light from A degrees anticlockwise from the right, at",
      "                      strength S from 0 (flat) to 1 (default 45,0.75)",
      "  --line PX           distance: thickness of the boundary lines in pixels (default 1)",
      "  --interior NAME     samples at the cap: flat (default, the palette's interior colour)",
      "                      or period (by the period of the orbit's cycle, where found)",
      "  --aa N              N x N samples per pixel, averaged in linear light (default 1)",
      "  --threads N         worker threads (default: number of processors)",
      "  --engine rows|host  rows (default): each row in one call of the row engine, the",
      "                      coordinates parsed once a picture; host: one kernel call per",
      "                      point; the same counts, but no escape detail (histogram, cyclic)",
      "  -o, --output FILE   picture to write, .png (with the view's parameters), .jpg, .jpeg",
      "                      or .bmp (default fractal.png); - writes PNG to standard output",
      "  --counts FILE       also write the escape counts (format: see README)",
      "  --from FILE.png     start from a picture's saved parameters; options given override them",
      "  --place NAME        start from a shipped view; options given override it. The places:",
      placeNames(),
      "  --zoom-at X,Y       centre the next view on this pixel (0,0 the top left one)",
      "  --factor F          zoom in by F (default 2 with --zoom-at; below 1 zooms out)",
      "  --recolour FILE     colour a counts file again (only --palette, --colouring, --density,",
      "                      --offset, --light, --line, --interior and -o apply); also --recolor",
      "  --list              list the maps and what each needs",
      "  -h, --help          show this help",
      "  --version           show the version",
      Batch.USAGE,
      "Fixed values fill the components in order; missing ones are 0. On the plane that varies,",
      "the entries for the two varying components are taken from the pixel instead.");

  public static final int MAX_SIDE = 32768;
  static final int MAX_THREADS = 4096;

  /** A command line that cannot be run, with the reason in one line. */
  public static class BadOption extends Exception {
    private static final long serialVersionUID = 1L;

    public BadOption(String message) {
      super(message);
    }
  }

  /**
   * A decimal whose exponent lies beyond what any working precision reaches: said in one line,
   * without the usage, since the option's form is right.
   */
  public static final class OutOfRange extends BadOption {
    private static final long serialVersionUID = 1L;

    OutOfRange(String message) {
      super(message);
    }
  }

  /**
   * A value an option does not take, or options that do not go together, where the reason is
   * all a user needs: said in one line, without the usage.
   */
  public static final class Refused extends BadOption {
    private static final long serialVersionUID = 1L;

    Refused(String message) {
      super(message);
    }
  }

  /** A file the command line names cannot be read: not a usage error. */
  public static final class Unreadable extends BadOption {
    private static final long serialVersionUID = 1L;

    Unreadable(String message) {
      super(message);
    }
  }

  public boolean help;
  public boolean list;
  public boolean version;
  public Job job;
  public Palette palette = Palette.CLASSIC;
  public int threads = Runtime.getRuntime().availableProcessors();
  /** How the counts are computed; not part of the picture. */
  public Engine engine = Engine.ROWS;
  public Path output = Paths.get("fractal.png");
  /** The valued options as given, by their long names, in command-line order. */
  public final Map<String, String> given = new LinkedHashMap<>();
  public OutputFormat format = OutputFormat.PNG;
  /** The whole picture: the job plus anti-aliasing, palette and colouring. */
  public SavedView saved;
  /** Where to write the counts, or null. */
  public Path counts;
  /** The counts file to colour again, or null. */
  public Path recolour;
  /** What escape detail the counts file to colour again holds ({@link CountsFile}). */
  private int recolourDetail;
  /** Whether the cap is automatic and is raised from the picture's counts. */
  public boolean capRaises;
  /** Frames, a frame, a band of rows or resumption; null for one plain picture. */
  public Batch batch;

  private static final String[] RECOLOUR_OPTIONS = {
    "--recolour", "--palette", "--colouring", "--density", "--offset", "--light", "--line",
    "--interior", "--output"
  };
  /** Options given that have no effect, one line each. */
  public final java.util.List<String> warnings = new java.util.ArrayList<>();

  private static final String[] VALUED = {
    "--map", "--plane", "--axes", "--centre", "--center", "--width", "--size", "--iterations",
    "--precision", "--z", "--c", "--p", "--palette", "--threads", "--engine", "--output", "-o",
    "--colouring", "--coloring", "--density", "--offset", "--light", "--line", "--interior",
    "--aa", "--counts", "--from", "--place",
    "--zoom-at", "--factor", "--recolour", "--recolor",
    "--frames", "--zoom-to", "--centre-to", "--center-to", "--frame", "--tile", "--video", "--fps",
    "--join-bands"
  };

  public static Options parse(String[] args) throws BadOption {
    Options o = new Options();
    Map<String, String> given = o.given;
    for (int i = 0; i < args.length; i++) {
      String arg = args[i];
      String name = arg;
      String value = null;
      int eq = arg.indexOf('=');
      if (arg.startsWith("--") && eq > 0) {
        name = arg.substring(0, eq);
        value = arg.substring(eq + 1);
      }
      if (name.equals("-h") || name.equals("--help")) {
        o.help = true;
        continue;
      }
      if (name.equals("--list") || name.equals("--version")) {
        if (name.equals("--list")) o.list = true;
        else o.version = true;
        continue;
      }
      if (name.equals("--resume") || name.equals("--missing")) {
        given.put(name, "");
        continue;
      }
      if (!Arrays.asList(VALUED).contains(name)) throw new BadOption("unknown option " + arg);
      if (value == null) {
        if (i + 1 >= args.length || isOptionName(args[i + 1])) {
          throw new BadOption(name + " needs a value");
        }
        value = args[++i];
      }
      if (name.equals("--center")) name = "--centre";
      if (name.equals("--center-to")) name = "--centre-to";
      if (name.equals("-o")) name = "--output";
      if (name.equals("--coloring")) name = "--colouring";
      if (name.equals("--recolor")) name = "--recolour";
      if (given.put(name, value) != null) throw new BadOption(name + " given twice");
    }
    if (o.help || o.list || o.version) return o;
    // The saved parameters fill a copy: given stays the command line as typed.
    Map<String, String> all = new LinkedHashMap<>(given);
    underlayPlace(all);
    o.underlaySaved(all);
    o.build(all);
    return o;
  }

  /** Fills in the options of --place's view under those given. */
  private static void underlayPlace(Map<String, String> given) throws BadOption {
    String name = given.get("--place");
    if (name == null) return;
    Places.Place place = Places.byName(name);
    if (place == null) {
      throw new Refused("unknown place " + name + " (the places: " + Places.names() + ")");
    }
    if (given.containsKey("--from")) throw new Refused("--place and --from: give one view");
    for (int i = 0; i + 1 < place.options().size(); i += 2) {
      given.putIfAbsent(place.options().get(i), place.options().get(i + 1));
    }
  }

  /** The names of the places, wrapped and indented as the usage's lines. */
  private static String placeNames() {
    StringBuilder s = new StringBuilder();
    StringBuilder line = new StringBuilder("                     ");
    for (Places.Place p : Places.all()) {
      if (line.length() + p.name().length() + 2 > 92) {
        s.append(line).append('\n');
        line = new StringBuilder("                     ");
      }
      line.append(' ').append(p.name()).append(',');
    }
    line.setLength(line.length() - 1);
    return s.append(line).toString();
  }

  /** Fills in what --from's picture or --recolour's counts file holds. */
  private void underlaySaved(Map<String, String> given) throws BadOption {
    if (given.containsKey("--recolour")) {
      for (String option : given.keySet()) {
        if (!Arrays.asList(RECOLOUR_OPTIONS).contains(option)) {
          throw new BadOption("--recolour takes only --palette, --colouring, --density, --offset, "
              + "--light, --line, --interior and -o, not " + option);
        }
      }
      recolour = path("--recolour", given.get("--recolour"));
      try {
        CountsFile.Contents header = CountsFile.readHeader(recolour);
        recolourDetail = header.detail();
        SavedView.underlay(given, header.parameters(), recolour.toString());
      } catch (java.io.IOException e) {
        throw new Unreadable("cannot read " + recolour + ": " + SavedView.why(e));
      }
    } else if (given.containsKey("--from")) {
      Path from = path("--from", given.get("--from"));
      SavedView.underlay(given, SavedView.readParameters(from), from.toString());
    }
  }

  private void build(Map<String, String> given) throws BadOption {
    String mapName = given.getOrDefault("--map", "mandelbrot");
    FractalMap map = FractalMap.byName(mapName);
    if (map == null) throw new BadOption("unknown map " + mapName + " (see --list)");
    int n = map.components;

    Job.Plane plane;
    String planeName = given.getOrDefault("--plane", "c");
    if (planeName.equalsIgnoreCase("c")) plane = Job.Plane.C;
    else if (planeName.equalsIgnoreCase("z")) plane = Job.Plane.Z;
    else throw new BadOption("--plane must be c or z, not " + planeName);

    int axisX = 0;
    int axisY = 1;
    if (given.containsKey("--axes")) {
      String[] parts = given.get("--axes").split(",", -1);
      if (parts.length != 2) throw new BadOption("--axes needs two components, like 0,2");
      axisX = integer("--axes", parts[0].trim(), 0, n - 1);
      axisY = integer("--axes", parts[1].trim(), 0, n - 1);
      if (axisX == axisY) throw new BadOption("--axes needs two different components");
    }

    FractalMap.Shape shape = map.shape;
    boolean cPlane = plane == Job.Plane.C;
    BigDecimal[] z = vector("--z", given.get("--z"), n, null);
    BigDecimal[] c = vector("--c", given.get("--c"), n, cPlane ? null : shape.juliaC);
    BigDecimal[] p = null;
    if (map.takesP) p = vector("--p", given.get("--p"), n, shape.p);
    else if (given.containsKey("--p")) throw new BadOption("map " + map.shortName + " takes no --p");

    warnings.addAll(Ignored.warnings(map, plane, axisX, axisY, given.get("--z"), given.get("--c")));

    int w = 800;
    int h = 600;
    if (given.containsKey("--size")) {
      String[] parts = given.get("--size").toLowerCase().split("[x,]", -1);
      if (parts.length != 2) throw new BadOption("--size needs WIDTHxHEIGHT, like 800x600");
      w = integer("--size", parts[0].trim(), 1, MAX_SIDE);
      h = integer("--size", parts[1].trim(), 1, MAX_SIDE);
    }
    BigDecimal[] centre = vector("--centre", given.get("--centre"), 2,
        cPlane ? DefaultView.cCentre(shape, axisX, axisY)
            : new String[] {shape.zCentreX, shape.zCentreY});
    if (given.containsKey("--centre") && given.get("--centre").split(",", -1).length != 2) {
      throw new BadOption("--centre needs two numbers, like -0.75,0.1");
    }
    BigDecimal width = given.containsKey("--width") ? decimal("--width", given.get("--width"))
        : cPlane ? DefaultView.cWidth(shape, axisX, axisY, w, h) : new BigDecimal(shape.zWidth);
    if (width.signum() <= 0) throw new BadOption("--width must be positive");
    if (given.containsKey("--zoom-at") || given.containsKey("--factor")) {
      BigDecimal[] zoomed = PictureOptions.zoom(given, centre, width, w, h);
      centre = new BigDecimal[] {zoomed[0], zoomed[1]};
      width = zoomed[2];
    }
    int aa = given.containsKey("--aa")
        ? integer("--aa", given.get("--aa"), 1, PictureOptions.MAX_AA) : 1;
    if ((long) w * aa > MAX_SIDE || (long) h * aa > MAX_SIDE) {
      throw new BadOption("--aa " + aa + " makes more than " + MAX_SIDE + " samples across or down");
    }
    String iterations = given.getOrDefault("--iterations", "500");
    boolean capAuto = iterations.equalsIgnoreCase("auto");
    int cap;
    if (capAuto) {
      Integer kept = PictureOptions.keptCap(given, width);
      cap = kept != null ? kept : Cap.auto(width, Cap.defaultWidth(map, plane));
      // A saved picture's cap is its final one: raising it again could give another picture.
      capRaises = kept == null;
    } else {
      cap = integer("--iterations", iterations, 0, Integer.MAX_VALUE - 1);
    }

    View view = new View(centre[0], centre[1], width, w * aa, h * aa);
    String prec = given.getOrDefault("--precision", "auto");
    Precision precision;
    if (prec.equalsIgnoreCase("auto")) {
      precision = PictureOptions.autoPrecision(given, view, aa);
      if (precision.pixelBits + Precision.MARGIN_BITS > Precision.MAX_BITS) {
        throw new BadOption("--width " + width + " needs more than " + Precision.MAX_BITS + " bits");
      }
    } else {
      precision = Precision.fixed(
          integer("--precision", prec, Precision.MIN_BITS, Precision.MAX_BITS), view);
    }

    if (given.containsKey("--palette")) {
      palette = Palette.byName(given.get("--palette"));
      if (palette == null) {
        throw new BadOption("unknown palette " + given.get("--palette") + " (" + paletteNames() + ")");
      }
    }
    if (given.containsKey("--threads")) {
      threads = integer("--threads", given.get("--threads"), 1, MAX_THREADS);
    }
    if (given.containsKey("--engine")) {
      engine = Engine.byName(given.get("--engine"));
      if (engine == null) {
        throw new BadOption("--engine must be rows or host, not " + given.get("--engine"));
      }
    }
    if (given.containsKey("--output")) {
      String file = given.get("--output");
      if (file.isEmpty()) throw new BadOption("--output needs a file name");
      output = path("--output", file);
    }
    // Standard output, a device, FIFO, socket or descriptor has no name to go by: PNG.
    boolean named = !output.toString().equals("-") && AtomicFile.replacedWhole(output);
    format = named ? OutputFormat.of(output) : OutputFormat.PNG;
    // A folder is refused as such before rendering, whatever its name.
    if (format == null && !java.nio.file.Files.isDirectory(output)) {
      throw new BadOption("--output " + output + ": the name must end in " + OutputFormat.NAMES);
    }
    if (given.containsKey("--counts")) counts = path("--counts", given.get("--counts"));
    job = new Job(map, plane, axisX, axisY, z, c, p, view, cap, precision);
    Colouring colouring = PictureOptions.colouring(given);
    if (colouring.needsDetail() && engine != Engine.ROWS) {
      throw new Refused("--engine " + engine.shortName + " gives counts alone: " + needs(colouring)
          + " needs the row engine's escape detail (or --colouring histogram or cyclic)");
    }
    if (recolour != null && !CountsFile.holds(recolourDetail, colouring)) {
      throw new Refused(recolour + " holds " + CountsFile.describe(recolourDetail) + ": "
          + needs(colouring) + " needs more (render it again with --counts, or --colouring "
          + "histogram or cyclic)");
    }
    // Settings typed for a colouring that does not use them.
    if (this.given.containsKey("--light") && colouring.method != Colouring.Method.SHADED) {
      warnings.add("--light has no effect: colouring " + colouring.method.shortName() + " is not shaded");
    }
    if (this.given.containsKey("--line") && colouring.method != Colouring.Method.DISTANCE) {
      warnings.add("--line has no effect: colouring " + colouring.method.shortName() + " is not distance");
    }
    saved = new SavedView(job, aa, capAuto, palette, colouring);
    batch = Batch.parse(given, saved, output, given.containsKey("--output"));
  }

  /** What in a colouring needs escape detail, for messages. */
  private static String needs(Colouring c) {
    if (c.method.needsDetail()) return "colouring " + c.method.shortName();
    return "--interior " + c.interior.shortName();
  }

  /** The picture at the cap its automatic cap was raised to. */
  public void raisedTo(Job raised) {
    if (raised == job) return;
    job = raised;
    saved = new SavedView(raised, saved.aa, saved.capAuto, saved.palette, saved.colouring);
  }

  static Path path(String option, String file) throws BadOption {
    if (file.isEmpty()) throw new BadOption(option + " needs a file name");
    try {
      return Paths.get(file);
    } catch (java.nio.file.InvalidPathException e) {
      throw new BadOption(option + " " + file + " is not a valid path");
    }
  }

  // A value cannot start with "--": such an argument is the next option, so a value is missing.
  private static boolean isOptionName(String arg) {
    return arg.startsWith("--") || arg.equals("-o") || arg.equals("-h");
  }

  static BigDecimal[] vector(String option, String text, int n, String[] defaults)
      throws BadOption {
    BigDecimal[] out = new BigDecimal[n];
    Arrays.fill(out, BigDecimal.ZERO);
    String[] parts = text != null ? text.split(",", -1) : defaults;
    if (parts == null) return out;
    if (parts.length > n) throw new BadOption(option + " takes at most " + n + " numbers");
    for (int i = 0; i < parts.length; i++) out[i] = decimal(option, parts[i].trim());
    return out;
  }

  /**
   * Largest decimal exponent of a decimal option, either way: 10^-MAX_EXPONENT is below the
   * last bit of the largest precision, and exact sums with numbers that far apart would need
   * millions of digits (or more than a BigInteger holds).
   */
  static final int MAX_EXPONENT = (int) Math.ceil(Precision.MAX_BITS * Math.log10(2));

  static BigDecimal decimal(String option, String text) throws BadOption {
    BigDecimal v;
    try {
      v = new BigDecimal(text);
    } catch (NumberFormatException e) {
      throw new BadOption(option + ": not a decimal number: " + (text.isEmpty() ? "(empty)" : text));
    }
    // The exponent of the leading digit: v is d.ddd x 10^exponent.
    long exponent = (long) v.precision() - v.scale() - 1;
    if (v.signum() != 0 && Math.abs(exponent) > MAX_EXPONENT) {
      throw new OutOfRange(option + ": " + text + " is out of range (decimal exponents reach "
          + MAX_EXPONENT + " either way)");
    }
    return v;
  }

  static int integer(String option, String text, int min, int max) throws BadOption {
    int v;
    try {
      v = Integer.parseInt(text);
    } catch (NumberFormatException e) {
      throw new BadOption(option + ": not a whole number: " + (text.isEmpty() ? "(empty)" : text));
    }
    if (v < min || v > max) {
      throw new BadOption(option + ": " + v + " is outside " + min + ".." + max);
    }
    return v;
  }

  private static String paletteNames() {
    StringBuilder s = new StringBuilder();
    for (Palette p : Palette.values()) {
      if (s.length() > 0) s.append(", ");
      s.append(p.shortName());
    }
    return s.toString();
  }
}
