package plexivue.render;

import java.math.BigDecimal;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.Map;

/** The command line: parsed and checked, or a {@link BadOption} with a one-line reason. */
final class Options {
  static final String USAGE = String.join("\n",
      "Usage: render [options]",
      "  --map NAME          kernel to use (default mandelbrot); --list shows all ten",
      "  --plane c|z         vary c with z fixed (default), or vary z with c fixed",
      "  --axes I,J          components that vary across and up, four-component maps (default 0,1)",
      "  --centre X,Y        centre of the view, decimals of any length (also --center)",
      "  --width W           width of the view, e.g. 3 or 1e-40 (default per map)",
      "  --size WxH          image size in pixels (default 800x600)",
      "  --iterations N      iteration cap (default 500)",
      "  --precision BITS    working precision, or auto (default): the bits that keep pixels",
      "                      apart + 32, raised to the cheapest of 53, 64 (hardware path),",
      "                      64k-1 (MPFR's faster path short of whole limbs) or 64k bits",
      "  --z A,B[,C,D]       fixed start z on the c plane (default 0)",
      "  --c A,B[,C,D]       fixed c on the z plane, and the non-varying components of c",
      "  --p A,B[,C,D]       p of the Phoenix maps (default -0.5)",
      "  --palette NAME      " + paletteNames() + " (default classic)",
      "  --threads N         worker threads (default: number of processors)",
      "  -o, --output FILE   PNG file to write (default fractal.png)",
      "  --list              list the maps and what each needs",
      "  -h, --help          show this help",
      "Fixed values fill the components in order; missing ones are 0. On the plane that varies,",
      "the entries for the two varying components are taken from the pixel instead.");

  static final int MAX_SIDE = 32768;
  static final int MAX_THREADS = 4096;

  /** A command line that cannot be run, with the reason in one line. */
  static final class BadOption extends Exception {
    private static final long serialVersionUID = 1L;

    BadOption(String message) {
      super(message);
    }
  }

  boolean help;
  boolean list;
  Job job;
  Palette palette = Palette.CLASSIC;
  int threads = Runtime.getRuntime().availableProcessors();
  Path output = Paths.get("fractal.png");
  /** The valued options as given, by their long names, in command-line order. */
  final Map<String, String> given = new LinkedHashMap<>();

  private static final String[] VALUED = {
    "--map", "--plane", "--axes", "--centre", "--center", "--width", "--size", "--iterations",
    "--precision", "--z", "--c", "--p", "--palette", "--threads", "--output", "-o"
  };

  static Options parse(String[] args) throws BadOption {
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
      if (name.equals("--list")) {
        o.list = true;
        continue;
      }
      if (!Arrays.asList(VALUED).contains(name)) throw new BadOption("unknown option " + arg);
      if (value == null) {
        if (i + 1 >= args.length) throw new BadOption(name + " needs a value");
        value = args[++i];
      }
      if (name.equals("--center")) name = "--centre";
      if (name.equals("-o")) name = "--output";
      if (given.put(name, value) != null) throw new BadOption(name + " given twice");
    }
    if (o.help || o.list) return o;
    o.build(given);
    return o;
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

    BigDecimal[] centre = vector("--centre", given.get("--centre"), 2,
        cPlane ? new String[] {shape.cCentreX, shape.cCentreY}
            : new String[] {shape.zCentreX, shape.zCentreY});
    if (given.containsKey("--centre") && given.get("--centre").split(",", -1).length != 2) {
      throw new BadOption("--centre needs two numbers, like -0.75,0.1");
    }
    BigDecimal width = decimal("--width", given.getOrDefault("--width",
        cPlane ? shape.cWidth : shape.zWidth));
    if (width.signum() <= 0) throw new BadOption("--width must be positive");

    int w = 800;
    int h = 600;
    if (given.containsKey("--size")) {
      String[] parts = given.get("--size").toLowerCase().split("[x,]", -1);
      if (parts.length != 2) throw new BadOption("--size needs WIDTHxHEIGHT, like 800x600");
      w = integer("--size", parts[0].trim(), 1, MAX_SIDE);
      h = integer("--size", parts[1].trim(), 1, MAX_SIDE);
    }
    int cap = integer("--iterations", given.getOrDefault("--iterations", "500"), 0,
        Integer.MAX_VALUE - 1);

    View view = new View(centre[0], centre[1], width, w, h);
    String prec = given.getOrDefault("--precision", "auto");
    Precision precision;
    if (prec.equalsIgnoreCase("auto")) {
      precision = Precision.auto(view);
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
    if (given.containsKey("--output")) {
      String file = given.get("--output");
      if (file.isEmpty()) throw new BadOption("--output needs a file name");
      try {
        output = Paths.get(file);
      } catch (java.nio.file.InvalidPathException e) {
        throw new BadOption("--output " + file + " is not a valid path");
      }
    }
    job = new Job(map, plane, axisX, axisY, z, c, p, view, cap, precision);
  }

  private static BigDecimal[] vector(String option, String text, int n, String[] defaults)
      throws BadOption {
    BigDecimal[] out = new BigDecimal[n];
    Arrays.fill(out, BigDecimal.ZERO);
    String[] parts = text != null ? text.split(",", -1) : defaults;
    if (parts == null) return out;
    if (parts.length > n) throw new BadOption(option + " takes at most " + n + " numbers");
    for (int i = 0; i < parts.length; i++) out[i] = decimal(option, parts[i].trim());
    return out;
  }

  private static BigDecimal decimal(String option, String text) throws BadOption {
    try {
      return new BigDecimal(text);
    } catch (NumberFormatException e) {
      throw new BadOption(option + ": not a decimal number: " + (text.isEmpty() ? "(empty)" : text));
    }
  }

  private static int integer(String option, String text, int min, int max) throws BadOption {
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
