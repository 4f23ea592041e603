package plexivue.FractalLoops;

/**
 * The Phoenix map z ← z² + c + p·y over quaternions, y the previous iterate (0 at the start).
 * Returns the index of the first pass whose squared norm exceeds the escape bound, {@code
 * maxIterations} when no pass does, -1047 after an error (a message on standard output) or -1046
 * after an unknown one.
 */
public final class PhoenixQtn {
  static {
    NativeLibrary.load("phoenixqtn");
  }

  private PhoenixQtn() {}

  public static native int compiledPhoenixQtn(
      String z0, String z1, String z2, String z3,
      String c0, String c1, String c2, String c3,
      String p0, String p1, String p2, String p3,
      int maxIterations, int precisionBits);
}
