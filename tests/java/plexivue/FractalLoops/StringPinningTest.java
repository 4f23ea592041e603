package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The kernels read a string of up to 64 characters into a buffer of their own and pin a longer
 * one; both must hand the parser the same bytes, the string's modified UTF-8. Each case calls a
 * kernel in a child JVM (with -Xcheck:jni) and compares what the call printed, the error line
 * that shows the bytes as the parser saw them, and its result, with the expected text.
 */
class StringPinningTest {
  private static final String ONES_38 = "1".repeat(38);
  private static final String ONES_40 = "1".repeat(40);

  /** A call of one kernel with one string replaced, and what it must print. */
  private record Case(String tag, int at, String value, int precision, String expected) {}

  private static String error(String name, String shown) {
    return "Caught an error: " + name + " is not a base-10 number: \"" + shown + "\"\n= -1047\n";
  }

  private static final Case[] CASES = {
    // Non-ASCII and NUL: é is C3 A9, U+0000 is C0 80, a supplementary character is two
    // surrogates of three bytes each; every byte outside printable ASCII shows as '?'.
    new Case("mandelbrot", 0, "\u00e9", 53, error("zRe", "??")),
    new Case("mandelbrot", 3, "1\u0000", 53, error("cIm", "1??")),
    new Case("mandelbrot", 1, "\ud835\udfd9", 53, error("zIm", "??????")),
    // The longest copied string and the shortest pinned one, both with a non-ASCII start.
    new Case("mandelbrot", 2, "\u00e9" + "1".repeat(63), 53, error("cRe", "??" + ONES_38 + "...")),
    new Case("mandelbrot", 2, "\u00e9" + "1".repeat(64), 53, error("cRe", "??" + ONES_38 + "...")),
    new Case("mandelbrot", 0, "\u0000" + "1".repeat(200), 53, error("zRe", "??" + ONES_38 + "...")),
    // The last character reaches the parser on both sides of the limit.
    new Case("mandelbrot", 0, "1".repeat(63) + "x", 53, error("zRe", ONES_40 + "...")),
    new Case("mandelbrot", 0, "1".repeat(64) + "x", 53, error("zRe", ONES_40 + "...")),
    // Twelve copied strings of 64 characters, the last of three bytes each (the euro sign):
    // none overwrites another, and the origin stays inside to the cap.
    new Case("phoenixhc", 11, "\u20ac".repeat(64), 53, error("p3", "?".repeat(40) + "...")),
    new Case("phoenixhc", 0, "0." + "0".repeat(62), 53, "= 10\n"),
    // 40 bytes from 14 characters: the next string's copy must start after all of them.
    new Case("phoenixhc", 0, "\u20ac".repeat(13) + "x", 53, error("z0", "?".repeat(39) + "x")),
  };

  /** Runs the cases given by index on the command line, printing each result after its call. */
  public static void main(String[] args) {
    for (String a : args) {
      Case c = CASES[Integer.parseInt(a)];
      Kernels.Kernel k = Kernels.byTag(c.tag());
      String[] s = new String[k.strings()];
      // 64-character zeros, so that every string of the call is a copied one of full length.
      Arrays.fill(s, "0." + "0".repeat(62));
      s[c.at()] = c.value();
      int result = k.run(s, 10, c.precision());
      System.out.println("= " + result);
    }
  }

  @Test
  void copiedAndPinnedStringsReachTheParserAsTheSameBytes() throws Exception {
    Path java = Paths.get(System.getProperty("java.home"), "bin", "java");
    String classPath = location(Kernels.class) + File.pathSeparator
        + location(StringPinningTest.class);
    List<String> command = new ArrayList<>(List.of(java.toString(), "-Xcheck:jni",
        "-D" + NativeLibrary.PATH_PROPERTY + "=" + System.getProperty(NativeLibrary.PATH_PROPERTY),
        "-cp", classPath, StringPinningTest.class.getName()));
    StringBuilder expected = new StringBuilder();
    for (int i = 0; i < CASES.length; i++) {
      command.add(Integer.toString(i));
      expected.append(CASES[i].expected());
    }
    Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
    String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor(), out);
    assertEquals(expected.toString(), out);
  }

  private static String location(Class<?> c) throws Exception {
    return Paths.get(c.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
  }
}
