package plexivue.render.view;

import java.util.Locale;
import plexivue.FractalLoops.Kernels;

/**
 * The ten kernels by short name (the library tag), with the number of components of their
 * numbers, whether they take p, and the view they show when none is given.
 *
 * <p>A kernel's host class is loaded only when it is first called, so a map whose library is
 * missing fails only when it is chosen.
 */
public enum FractalMap {
  MANDELBROT("mandelbrot", "z^2 + c, complex", Shape.QUADRATIC),
  MANDELCUBE("mandelcube", "z^3 + c, complex", Shape.CUBIC),
  PHOENIX("phoenix", "z^2 + c + p*y (y the previous z), complex", Shape.PHOENIX),
  MANDELBROT_QTN("mandelbrotqtn", "z^2 + c, quaternion", Shape.QUADRATIC),
  MANDELCUBE_QTN("mandelcubeqtn", "z^3 + c, quaternion, quadratic escape bound", Shape.CUBIC),
  MANDELCUBE_QTN_EXACT("mandelcubeqtnexactbound", "z^3 + c, quaternion, exact cubic escape bound",
      Shape.CUBIC),
  PHOENIX_QTN("phoenixqtn", "z^2 + c + p*y, quaternion", Shape.PHOENIX),
  LOOPTETRA2_QTN("looptetra2qtn", "LoopTetra2, a four-component quadratic map", Shape.QUADRATIC),
  MANDELBROT_HC("mandelbrothc", "z^2 + c, commutative hypercomplex", Shape.QUADRATIC),
  PHOENIX_HC("phoenixhc", "z^2 + c + p*y, commutative hypercomplex", Shape.PHOENIX);

  /** Default views shared by maps of the same kind: centres, widths, the Julia c and p. */
  public enum Shape {
    QUADRATIC("-0.75", "0", "3.2", "0", "0", "3.2", new String[] {"-0.8", "0.156"}, null),
    CUBIC("0", "0", "4", "0", "0", "3.2", new String[] {"0.55", "0.35"}, null),
    PHOENIX("-0.5", "0", "3.6", "0", "0", "3.6", new String[] {"0.5667", "0"},
        new String[] {"-0.5", "0"});

    public final String cCentreX, cCentreY, cWidth, zCentreX, zCentreY, zWidth;
    public final String[] juliaC, p;

    Shape(String cx, String cy, String cw, String zx, String zy, String zw, String[] juliaC,
        String[] p) {
      this.cCentreX = cx;
      this.cCentreY = cy;
      this.cWidth = cw;
      this.zCentreX = zx;
      this.zCentreY = zy;
      this.zWidth = zw;
      this.juliaC = juliaC;
      this.p = p;
    }
  }

  public final String shortName;
  public final String summary;
  public final int components;
  public final boolean takesP;
  public final Shape shape;
  final Kernel kernel;
  private final Kernels.Call call;

  FractalMap(String shortName, String summary, Shape shape) {
    // The library, method and parameters come from the build's list of kernels.
    Kernels.Kernel k = Kernels.byTag(shortName);
    if (k == null) throw new IllegalStateException("no kernel " + shortName + " in the build");
    this.shortName = shortName;
    this.summary = summary;
    this.components = k.components();
    this.takesP = k.takesP();
    this.shape = shape;
    this.call = k.call();
    this.kernel = (z, c, p, n, b) -> k.run(arguments(z, c, p), n, b);
  }

  /**
   * Calls the kernel with arguments from {@link #arguments}, which a caller may keep and change
   * in place between calls: the per-pixel path, without building the array for every call.
   */
  public int run(String[] arguments, int maxIterations, int precisionBits) {
    return call.run(arguments, maxIterations, precisionBits);
  }

  /** The string arguments of a call: z, c and, for the maps that take it, p, in that order. */
  public String[] arguments(String[] z, String[] c, String[] p) {
    String[] s = new String[components * (takesP ? 3 : 2)];
    System.arraycopy(z, 0, s, 0, components);
    System.arraycopy(c, 0, s, components, components);
    if (takesP) System.arraycopy(p, 0, s, 2 * components, components);
    return s;
  }

  /** The map of a short name, ignoring case, '-' and '_'; null when there is none. */
  public static FractalMap byName(String name) {
    String key = name.toLowerCase(Locale.ROOT).replaceAll("[-_]", "");
    for (FractalMap m : values()) {
      if (m.shortName.equals(key)) return m;
    }
    return null;
  }

  /**
   * Calls the kernel once at a trivial point, loading its library; the answer is kept.
   *
   * @return null when it works, otherwise why not
   */
  public synchronized String probe() {
    if (probed) return whyUnavailable;
    probed = true;
    whyUnavailable = firstProbe();
    return whyUnavailable;
  }

  private boolean probed;
  private String whyUnavailable;

  private String firstProbe() {
    String[] zero = new String[components];
    java.util.Arrays.fill(zero, "0");
    try {
      kernel.escape(zero, zero, zero, 0, 53);
      return null;
    } catch (LinkageError e) {
      // A class with several libraries keeps why each failed; the JVM's error names the method.
      String recorded = plexivue.FractalLoops.NativeLibrary.problem(shortName);
      if (recorded != null) return recorded;
      // UnsatisfiedLinkError from the host class's initialiser names the missing file; a
      // NoClassDefFoundError (the class failed earlier) names only the class.
      String why = e.getMessage();
      return e instanceof NoClassDefFoundError || why == null
          ? "its kernel library could not be loaded (" + e + ")"
          : why;
    }
  }
}
