package plexivue.FractalLoops;

import java.io.PrintStream;
import java.util.Arrays;

/**
 * {@code java -jar plexivue-fractalloops.jar}: loads every kernel the way a host would, calls
 * each at a point that escapes at once and at one that never does, and prints one line per
 * kernel with where its library came from. Exits with status 1 when any kernel fails.
 */
public final class SelfCheck {
  private SelfCheck() {}

  public static void main(String[] args) {
    System.exit(run(System.out) ? 0 : 1);
  }

  /** Checks every kernel, printing a line each; true when all of them answer correctly. */
  static boolean run(PrintStream out) {
    out.println("FractalLoops " + Kernels.VERSION + ", "
        + LibraryName.nativesFolder(System.getProperty("os.name"), System.getProperty("os.arch"))
            .substring("natives/".length()));
    boolean allGood = true;
    for (Kernels.Kernel k : Kernels.ALL) {
      String[] zero = new String[k.strings()];
      Arrays.fill(zero, "0");
      String[] escaping = zero.clone();
      escaping[0] = "2";
      try {
        int inside = k.run(zero, 10, 64);
        int outside = k.run(escaping, 10, 64);
        if (inside == 10 && outside == 0) {
          out.printf("ok      %-24s %s%n", k.tag(), NativeLibrary.source(k.tag()));
        } else {
          allGood = false;
          out.println("FAILED  " + k.tag() + ": counts " + inside + " and " + outside
              + ", expected 10 and 0");
        }
      } catch (LinkageError e) {
        allGood = false;
        String why = NativeLibrary.problem(k.tag());
        out.println("FAILED  " + k.tag() + ": " + (why != null ? why : e.getMessage()));
      }
    }
    return allGood;
  }
}
