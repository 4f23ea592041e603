package plexivue.FractalLoops;

/**
 * The LoopTetra2 map, a four-component quadratic map that is not the quaternion square. Returns
 * the index of the first pass whose squared norm exceeds the escape bound, {@code maxIterations}
 * when no pass does, -1047 after an error (a message on standard output) or -1046 after an
 * unknown one.
 */
public final class LoopTetra2Qtn {
  static {
    NativeLibrary.load("looptetra2qtn");
  }

  private LoopTetra2Qtn() {}

  public static native int compiledLoopTetra2Qtn(
      String z0, String z1, String z2, String z3,
      String c0, String c1, String c2, String c3,
      int maxIterations, int precisionBits);
}
