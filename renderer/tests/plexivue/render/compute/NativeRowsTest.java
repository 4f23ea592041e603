package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import plexivue.render.picture.Options;
import plexivue.render.view.Job;

/** The row engine's entries under wrong use and bad input: exceptions and error counts. */
class NativeRowsTest {
  /** Mandelbrot over c: z0, z1, c0, c1; the columns set c0 (2), the rows c1 (3). */
  private static final String[] ARGUMENTS = {"0", "0", "0", "0"};
  private static final String[] COLUMNS = {"-1", "0.1", "0.5"};
  private static final String[] ROWS = {"0.5", "0"};

  private static long open(String[] columns, int bits) {
    return NativeRows.open("mandelbrot", ARGUMENTS, 2, 3, columns, ROWS, bits);
  }

  /** Whether a job number names no open job. */
  static boolean closed(long job) {
    try {
      NativeRows.compute(job, new int[1], new int[1], 1, 1, new int[1], null);
      return false;
    } catch (IllegalStateException e) {
      return true;
    }
  }

  static Stream<Arguments> misuse() {
    long job = open(COLUMNS, 53);
    long shut = open(COLUMNS, 53);
    NativeRows.close(shut);
    int[] one = new int[1];
    int[] two = new int[2];
    String[] nullInside = {"0", null, "0", "0"};
    return Stream.of(
        // what, the exception, the call
        Arguments.of("null tag", NullPointerException.class,
            (Executable) () -> NativeRows.open(null, ARGUMENTS, 2, 3, COLUMNS, ROWS, 53)),
        Arguments.of("null arguments", NullPointerException.class,
            (Executable) () -> NativeRows.open("mandelbrot", null, 2, 3, COLUMNS, ROWS, 53)),
        Arguments.of("a null argument", NullPointerException.class,
            (Executable) () -> NativeRows.open("mandelbrot", nullInside, 2, 3, COLUMNS, ROWS, 53)),
        Arguments.of("a null row string", NullPointerException.class,
            (Executable) () -> NativeRows.open("mandelbrot", ARGUMENTS, 2, 3, COLUMNS,
                new String[] {"0", null}, 53)),
        Arguments.of("unknown tag", IllegalArgumentException.class,
            (Executable) () -> NativeRows.open("mandelbrat", ARGUMENTS, 2, 3, COLUMNS, ROWS, 53)),
        Arguments.of("too few arguments", IllegalArgumentException.class,
            (Executable) () -> NativeRows.open("mandelbrot", new String[] {"0", "0", "0"}, 2, 3,
                COLUMNS, ROWS, 53)),
        Arguments.of("a component of z and one of c", IllegalArgumentException.class,
            (Executable) () -> NativeRows.open("mandelbrot", ARGUMENTS, 1, 2, COLUMNS, ROWS, 53)),
        Arguments.of("a negative parameter", IllegalArgumentException.class,
            (Executable) () -> NativeRows.open("mandelbrot", ARGUMENTS, -1, 3, COLUMNS, ROWS, 53)),
        Arguments.of("null rows", NullPointerException.class,
            (Executable) () -> NativeRows.compute(job, null, one, 1, 10, one, null)),
        Arguments.of("null counts", NullPointerException.class,
            (Executable) () -> NativeRows.compute(job, one, one, 1, 10, null, null)),
        Arguments.of("n beyond the columns", IllegalArgumentException.class,
            (Executable) () -> NativeRows.compute(job, two, one, 2, 10, two, null)),
        Arguments.of("n beyond the counts", IllegalArgumentException.class,
            (Executable) () -> NativeRows.compute(job, two, two, 2, 10, one, null)),
        Arguments.of("n beyond the detail", IllegalArgumentException.class,
            (Executable) () -> NativeRows.compute(job, two, two, 2, 10, two,
                new double[2 * NativeRows.DETAIL_STRIDE - 1])),
        Arguments.of("negative n", IllegalArgumentException.class,
            (Executable) () -> NativeRows.compute(job, one, one, -1, 10, one, null)),
        Arguments.of("a row past the last", IndexOutOfBoundsException.class,
            (Executable) () -> NativeRows.compute(job, new int[] {0, 2}, two, 2, 10, two, null)),
        Arguments.of("a negative column", IndexOutOfBoundsException.class,
            (Executable) () -> NativeRows.compute(job, two, new int[] {-1}, 1, 10, one, null)),
        Arguments.of("a closed job", IllegalStateException.class,
            (Executable) () -> NativeRows.compute(shut, one, one, 1, 10, one, null)),
        Arguments.of("job 0", IllegalStateException.class,
            (Executable) () -> NativeRows.compute(0, one, one, 1, 10, one, null)),
        Arguments.of("an unknown job", IllegalStateException.class,
            (Executable) () -> NativeRows.compute(Long.MAX_VALUE, one, one, 1, 10, one, null)));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("misuse")
  void wrongUseThrowsAJavaException(String what, Class<? extends Throwable> type, Executable call) {
    assertThrows(type, call, what);
  }

  @Test
  void closingTwiceOrAnUnknownJobDoesNothing() {
    long job = open(COLUMNS, 53);
    NativeRows.close(job);
    NativeRows.close(job);
    NativeRows.close(-5);
    assertTrue(closed(job));
  }

  @Test
  void aHugeBlockOfOnePixelIsComputedInFull() {
    int n = 5_000_000;
    long job = open(COLUMNS, 53);
    try {
      int[] counts = new int[n];
      Arrays.fill(counts, -7);
      // Pixel (1, 2): c = 0.5, which escapes in 5 passes.
      int[] rows = new int[n];
      int[] cols = new int[n];
      Arrays.fill(rows, 1);
      Arrays.fill(cols, 2);
      NativeRows.compute(job, rows, cols, n, 100, counts, null);
      int first = counts[0];
      assertTrue(first > 0 && first < 100, "escapes: " + first);
      assertTrue(Arrays.stream(counts).allMatch(c -> c == first));
    } finally {
      NativeRows.close(job);
    }
  }

  @Test
  void aSamplesLeftOpenIsClosedOnceUnreachable() throws Exception {
    Job job = Options.parse(new String[] {"--size", "4x3"}).job;
    long number = new Samples(job, Engine.ROWS).nativeJob();
    assertTrue(!closed(number), "open while reachable");
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
    while (!closed(number)) {
      assertTrue(System.nanoTime() < deadline, "still open");
      System.gc();
      Thread.sleep(20);
    }
  }

  /**
   * A string that does not parse: the pixels that read it get the error count at every
   * precision's arithmetic (the hardware and fixed-width paths decline it and MPFR cannot
   * parse it), the others their count; the message is printed once per job, on opening.
   */
  @Test
  void anUnparsableStringGivesTheErrorCountAndOneMessagePerJob() throws Exception {
    String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
    String classPath = String.join(File.pathSeparator, location(NativeRowsTest.class),
        System.getProperty("pv.render.jar"), location(plexivue.FractalLoops.NativeLibrary.class));
    Process p = new ProcessBuilder(java, "-Xcheck:jni",
        "-D" + plexivue.FractalLoops.NativeLibrary.PATH_PROPERTY + "="
            + System.getProperty(plexivue.FractalLoops.NativeLibrary.PATH_PROPERTY),
        "-cp", classPath, BadString.class.getName()).redirectErrorStream(true).start();
    p.getOutputStream().close();
    CompletableFuture<byte[]> read = CompletableFuture.supplyAsync(() -> {
      try {
        return p.getInputStream().readAllBytes();
      } catch (java.io.IOException e) {
        throw new java.io.UncheckedIOException(e);
      }
    });
    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
    String out = new String(read.get(), StandardCharsets.UTF_8);
    assertEquals(0, p.exitValue(), out);
    List<String> lines = out.lines().toList();
    assertEquals(BadString.BITS.length,
        lines.stream().filter(l -> l.startsWith("Caught an error: ")).count(), out);
    int[] good = BadString.goodCounts();
    for (int bits : BadString.BITS) {
      assertTrue(lines.contains(bits + ": -1047 " + good[0] + " -1047 -1047 " + good[1]), out);
    }
    assertTrue(!out.contains("WARNING") && !out.contains("Exception"), out);
  }

  private static String location(Class<?> c) throws Exception {
    return Path.of(c.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
  }

  /** Opens a job with a bad column at each precision and prints its counts, in two blocks. */
  static final class BadString {
    static final int[] BITS = {53, 300, 2000};
    private static final String[] COLUMNS = {"1.2.3", "-1", "0.5"};

    /** The counts of columns 1 and 2 (c = -1 + 0.5i and 0.5 + 0.5i) at cap 50. */
    static int[] goodCounts() {
      long job = open(NativeRowsTest.COLUMNS, 53);
      int[] counts = new int[2];
      NativeRows.compute(job, new int[2], new int[] {0, 2}, 2, 50, counts, null);
      NativeRows.close(job);
      return counts;
    }

    public static void main(String[] args) {
      for (int bits : BITS) {
        long job = open(COLUMNS, bits);
        int[] first = new int[2];
        int[] second = new int[3];
        double[] detail = new double[3 * NativeRows.DETAIL_STRIDE];
        NativeRows.compute(job, new int[2], new int[] {0, 1}, 2, 50, first, null);
        NativeRows.compute(job, new int[3], new int[] {0, 0, 2}, 3, 50, second, detail);
        if (!Double.isNaN(detail[0])) throw new AssertionError("detail of an error count");
        NativeRows.close(job);
        System.out.println(bits + ": " + first[0] + " " + first[1] + " " + second[0] + " "
            + second[1] + " " + second[2]);
      }
    }
  }
}
