package plexivue.FractalLoops;

/**
 * The quadratic Mandelbrot map z ← z² + c over commutative hypercomplex numbers (k² = +1).
 * Returns the index of the first pass whose squared norm exceeds the escape bound, {@code
 * maxIterations} when no pass does, -1047 after an error (a message on standard output) or -1046
 * after an unknown one.
 */
public final class MandelbrotHC {
  static {
    NativeLibrary.load("mandelbrothc");
  }

  private MandelbrotHC() {}

  public static native int compiledMandelbrotHC(
      String z0, String z1, String z2, String z3,
      String c0, String c1, String c2, String c3,
      int maxIterations, int precisionBits);
}
