package plexivue.FractalLoops;

/**
 * The cubic Mandelbrot map z ← z³ + c over quaternions, with the quadratic escape bound. Returns
 * the index of the first pass whose squared norm exceeds the escape bound, {@code maxIterations}
 * when no pass does, -1047 after an error (a message on standard output) or -1046 after an
 * unknown one.
 */
public final class MandelcubeQtn {
  static {
    NativeLibrary.load("mandelcubeqtn");
  }

  private MandelcubeQtn() {}

  public static native int compiledMandelcubeQtn(
      String z0, String z1, String z2, String z3,
      String c0, String c1, String c2, String c3,
      int maxIterations, int precisionBits);
}
