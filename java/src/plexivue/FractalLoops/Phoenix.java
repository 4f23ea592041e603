package plexivue.FractalLoops;

/**
 * The Phoenix map z ← z² + c + p·y over the complex plane, y the previous iterate (0 at the
 * start). Returns the index of the first pass whose squared norm exceeds the escape bound, {@code
 * maxIterations} when no pass does, -1047 after an error (a message on standard output) or -1046
 * after an unknown one.
 */
public final class Phoenix {
  static {
    NativeLibrary.load("phoenix");
  }

  private Phoenix() {}

  public static native int compiledPhoenix(
      String zRe, String zIm, String cRe, String cIm,
      String pRe, String pIm, int maxIterations, int precisionBits);
}
