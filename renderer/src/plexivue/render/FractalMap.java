package plexivue.render;

import java.util.Locale;
import plexivue.FractalLoops.LoopTetra2Qtn;
import plexivue.FractalLoops.Mandelbrot;
import plexivue.FractalLoops.MandelbrotHC;
import plexivue.FractalLoops.MandelbrotQtn;
import plexivue.FractalLoops.MandelcubeQtn;
import plexivue.FractalLoops.MandelcubeQtnExactBound;
import plexivue.FractalLoops.Phoenix;
import plexivue.FractalLoops.PhoenixHC;
import plexivue.FractalLoops.PhoenixQtn;

/**
 * The ten kernels by short name (the library tag), with the number of components of their
 * numbers, whether they take p, and the view they show when none is given.
 *
 * <p>The lambdas touch a host class only when first called, so a map whose library is missing
 * fails only when it is chosen.
 */
enum FractalMap {
  MANDELBROT("mandelbrot", "z^2 + c, complex", 2, false, Shape.QUADRATIC,
      (z, c, p, n, b) -> Mandelbrot.compiledMandelbrot(z[0], z[1], c[0], c[1], n, b)),
  MANDELCUBE("mandelcube", "z^3 + c, complex", 2, false, Shape.CUBIC,
      (z, c, p, n, b) -> Mandelbrot.compiledMandelCube(z[0], z[1], c[0], c[1], n, b)),
  PHOENIX("phoenix", "z^2 + c + p*y (y the previous z), complex", 2, true, Shape.PHOENIX,
      (z, c, p, n, b) -> Phoenix.compiledPhoenix(z[0], z[1], c[0], c[1], p[0], p[1], n, b)),
  MANDELBROT_QTN("mandelbrotqtn", "z^2 + c, quaternion", 4, false, Shape.QUADRATIC,
      (z, c, p, n, b) -> MandelbrotQtn.compiledMandelbrotQtn(
          z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], n, b)),
  MANDELCUBE_QTN("mandelcubeqtn", "z^3 + c, quaternion, quadratic escape bound", 4, false,
      Shape.CUBIC,
      (z, c, p, n, b) -> MandelcubeQtn.compiledMandelcubeQtn(
          z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], n, b)),
  MANDELCUBE_QTN_EXACT("mandelcubeqtnexactbound", "z^3 + c, quaternion, exact cubic escape bound",
      4, false, Shape.CUBIC,
      (z, c, p, n, b) -> MandelcubeQtnExactBound.compiledMandelcubeQtnExactBound(
          z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], n, b)),
  PHOENIX_QTN("phoenixqtn", "z^2 + c + p*y, quaternion", 4, true, Shape.PHOENIX,
      (z, c, p, n, b) -> PhoenixQtn.compiledPhoenixQtn(
          z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], p[0], p[1], p[2], p[3], n, b)),
  LOOPTETRA2_QTN("looptetra2qtn", "LoopTetra2, a four-component quadratic map", 4, false,
      Shape.QUADRATIC,
      (z, c, p, n, b) -> LoopTetra2Qtn.compiledLoopTetra2Qtn(
          z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], n, b)),
  MANDELBROT_HC("mandelbrothc", "z^2 + c, commutative hypercomplex", 4, false, Shape.QUADRATIC,
      (z, c, p, n, b) -> MandelbrotHC.compiledMandelbrotHC(
          z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], n, b)),
  PHOENIX_HC("phoenixhc", "z^2 + c + p*y, commutative hypercomplex", 4, true, Shape.PHOENIX,
      (z, c, p, n, b) -> PhoenixHC.compiledPhoenixHC(
          z[0], z[1], z[2], z[3], c[0], c[1], c[2], c[3], p[0], p[1], p[2], p[3], n, b));

  /** Default views shared by maps of the same kind: centres, widths, the Julia c and p. */
  enum Shape {
    QUADRATIC("-0.75", "0", "3.2", "0", "0", "3.2", new String[] {"-0.8", "0.156"}, null),
    CUBIC("0", "0", "4", "0", "0", "3.2", new String[] {"0.55", "0.35"}, null),
    PHOENIX("-0.5", "0", "3.6", "0", "0", "3.6", new String[] {"0.5667", "0"},
        new String[] {"-0.5", "0"});

    final String cCentreX, cCentreY, cWidth, zCentreX, zCentreY, zWidth;
    final String[] juliaC, p;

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

  final String shortName;
  final String summary;
  final int components;
  final boolean takesP;
  final Shape shape;
  final Kernel kernel;

  FractalMap(String shortName, String summary, int components, boolean takesP, Shape shape,
      Kernel kernel) {
    this.shortName = shortName;
    this.summary = summary;
    this.components = components;
    this.takesP = takesP;
    this.shape = shape;
    this.kernel = kernel;
  }

  /** The map of a short name, ignoring case, '-' and '_'; null when there is none. */
  static FractalMap byName(String name) {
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
  synchronized String probe() {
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
