package plexivue.FractalLoops;

/**
 * The quadratic and cubic Mandelbrot maps over the complex plane. Each method returns the index
 * of the first pass whose squared norm exceeds the escape bound, {@code maxIterations} when no
 * pass does, -1047 after an error (a message on standard output) or -1046 after an unknown one.
 *
 * <p>Each method has its own library ({@code mandelbrot} and {@code mandelcube}), loaded on its
 * own: when one cannot be loaded the other method still works, the method without its library
 * raises an {@link UnsatisfiedLinkError} when called, and {@link NativeLibrary#problem} says why
 * its library failed. When neither loads, the class fails to initialise with both reasons.
 */
public final class Mandelbrot {
  static {
    NativeLibrary.loadEach("mandelbrot", "mandelcube");
  }

  private Mandelbrot() {}

  /** z ← z² + c. */
  public static native int compiledMandelbrot(
      String zRe, String zIm, String cRe, String cIm, int maxIterations, int precisionBits);

  /** z ← z³ + c. */
  public static native int compiledMandelCube(
      String zRe, String zIm, String cRe, String cIm, int maxIterations, int precisionBits);
}
