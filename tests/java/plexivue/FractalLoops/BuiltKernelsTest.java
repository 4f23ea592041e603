package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;

/**
 * The kernel libraries this build made, named by the system property {@value #TAGS_PROPERTY}
 * that CTest passes, each with the call of its host class. Shared by the reliability tests, so
 * that they cover every library there is and fail, rather than skip, on a tag they cannot call.
 */
class BuiltKernelsTest {
  static final String TAGS_PROPERTY = "pv.test.kernelTags";

  /** One native method, taking its string arguments as an array. */
  interface Call {
    int run(String[] s, int maxIterations, int precisionBits);
  }

  /** A kernel: its tag, its number of string parameters and its call. */
  record Kernel(String tag, int strings, Call call) {
    int run(String[] s, int maxIterations, int precisionBits) {
      if (s.length != strings) throw new IllegalArgumentException(tag + " takes " + strings);
      return call.run(s, maxIterations, precisionBits);
    }

    /** Components per number: 2 for the complex maps, 4 for the others. */
    int components() {
      return strings <= 6 ? 2 : 4;
    }

    /**
     * String arguments for z, c and p, each given by its leading components (the rest "0"); p
     * is dropped for kernels without it.
     */
    String[] point(String[] z, String[] c, String[] p) {
      String[] out = new String[strings];
      Arrays.fill(out, "0");
      String[][] groups = {z, c, p};
      int d = components();
      for (int g = 0; g < groups.length; g++) {
        for (int i = 0; i < groups[g].length && i < d && g * d + i < strings; i++) {
          out[g * d + i] = groups[g][i];
        }
      }
      return out;
    }
  }

  /** Every kernel of the build's list, with its call. */
  private static final Map<String, Kernel> KNOWN = Kernels.ALL.stream()
      .collect(Collectors.toMap(Kernels.Kernel::tag, k -> new Kernel(k.tag(), k.strings(), k::run)));

  /**
   * The kernels of this build, in the order of the property.
   *
   * @throws IllegalStateException when the property is missing or names a tag without a call
   */
  static List<Kernel> built() {
    String tags = System.getProperty(TAGS_PROPERTY);
    if (tags == null || tags.isBlank()) {
      throw new IllegalStateException("system property " + TAGS_PROPERTY + " is not set");
    }
    List<Kernel> out = new ArrayList<>();
    for (String tag : tags.split(",")) {
      Kernel k = KNOWN.get(tag.trim());
      if (k == null) throw new IllegalStateException("no host call for kernel tag '" + tag + "'");
      out.add(k);
    }
    return out;
  }

  @Test
  void everyBuiltKernelHasItsCallAndAnswers() {
    List<Kernel> kernels = built();
    assertFalse(kernels.isEmpty());
    assertEquals(kernels.size(), new HashSet<>(kernels).size(), "a tag is listed twice");
    for (Kernel k : kernels) {
      assertNotNull(k);
      assertEquals(0, k.run(k.point(new String[] {"2"}, new String[0], new String[0]), 10, 53), k.tag());
      assertEquals(10, k.run(k.point(new String[0], new String[0], new String[0]), 10, 53), k.tag());
    }
  }
}
