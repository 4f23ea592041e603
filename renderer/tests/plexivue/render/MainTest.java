package plexivue.render;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/** The command line as a user meets it: messages, exit statuses and the written file. */
class MainTest {
  @TempDir Path dir;

  /** Exit status, standard output and standard error of one run. */
  record Run(int status, String out, String err) {}

  static Run run(String... args) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    int status = Main.run(args, new PrintStream(out, true, StandardCharsets.UTF_8),
        new PrintStream(err, true, StandardCharsets.UTF_8), false);
    return new Run(status, out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
  }

  static void assertUsageError(Run r, String expectedInMessage) {
    assertEquals(2, r.status(), r.err());
    String[] lines = r.err().split("\n");
    assertTrue(lines[0].startsWith("render: ") && lines[0].contains(expectedInMessage), lines[0]);
    assertTrue(lines[1].startsWith("Usage: render"), "usage follows the message");
    assertFalse(r.err().contains("Exception") || r.err().contains("\tat "), r.err());
  }

  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "--bogus                         | unknown option --bogus",
    "--map nosuch                    | unknown map nosuch",
    "--width                         | --width needs a value",
    "--width 0                       | must be positive",
    "--width -1                      | must be positive",
    "--width abc                     | not a decimal number: abc",
    "--centre 1                      | two numbers",
    "--centre 1,2,3                  | at most 2",
    "--size 800                      | WIDTHxHEIGHT",
    "--size 0x10                     | outside 1..",
    "--iterations -3                 | outside 0..",
    "--precision 1                   | outside 2..",
    "--precision lots                | not a whole number",
    "--threads 0                     | outside 1..",
    "--plane w                       | must be c or z",
    "--axes 0,2                      | outside 0..1",
    "--map mandelbrotqtn --axes 2,2  | two different",
    "--map mandelbrotqtn --axes 0,4  | outside 0..3",
    "--map mandelbrot --p 1,0        | takes no --p",
    "--z 1,2,3                       | at most 2",
    "--palette plaid                 | unknown palette plaid",
    "--width 1e-400000               | bits",
    "--width 1 --width 2             | given twice",
  })
  void badOptionsGiveOneLineTheUsageAndStatus2(String args, String message) {
    assertUsageError(run(args.trim().split("\\s+")), message);
  }

  @Test
  void unwritableOutputsAreRefusedBeforeRendering() throws Exception {
    Path file = Files.writeString(dir.resolve("plain.txt"), "x");
    String[][] cases = {
      {dir.resolve("missing/out.png").toString(), "does not exist"},
      {file.resolve("out.png").toString(), "is not a folder"},
      {dir.toString(), "is a folder"},
    };
    for (String[] c : cases) {
      Run r = run("--size", "4x3", "-o", c[0]);
      assertUsageError(r, c[1]);
      assertFalse(r.out().contains("rendering"), "refused before rendering");
    }
  }

  @Test
  void writesThePictureAndStatesPrecisionAndPlace() throws Exception {
    Path out = dir.resolve("tiny.png");
    Run r = run("--size", "32x24", "--iterations", "50", "--width", "1e-30", "--centre",
        "-1.74999841099374081749002483162428393452822172335808534616943930976364725846655540417646727085571962736578151132907961927190726789896685696750162524460775546580822744596887978637416593715319388030232414667046419863755743802804780843375,0.0000000000000000000000000000000001", "-o", out.toString(),
        "--palette", "ocean", "--threads", "2");
    assertEquals(0, r.status(), r.err());
    BufferedImage image = ImageIO.read(out.toFile());
    assertEquals(32, image.getWidth());
    assertEquals(24, image.getHeight());
    assertTrue(r.out().contains("precision " + Precision.auto(
        new View(new java.math.BigDecimal("-1.75"), java.math.BigDecimal.ZERO,
            new java.math.BigDecimal("1e-30"), 32, 24)).bits + " bits (auto: "), r.out());
    assertTrue(r.out().contains("1749002483162428393452822172335808534616943930976364725846655540417646727085571962736578151132907961927190726789896685696750162524460775546580822744596887978637416593715319388030232414667046419863755743802804780843375"),
        "the centre keeps every digit");
    assertTrue(r.out().contains("wrote " + out.toAbsolutePath()), r.out());
    assertTrue(r.err().contains("100%  rows 24/24"), r.err());
    try (Stream<Path> files = Files.list(dir)) {
      assertEquals(List.of(out), files.toList(), "no temporary file left");
    }
  }

  @ParameterizedTest
  @ValueSource(strings = {"--list", "--help"})
  void listAndHelpExitZero(String option) {
    Run r = run(option);
    assertEquals(0, r.status());
    if (option.equals("--list")) {
      for (FractalMap m : FractalMap.values()) assertTrue(r.out().contains(m.shortName), m.shortName);
    } else {
      assertTrue(r.out().startsWith("Usage: render"));
    }
  }

  @Test
  void missingKernelLibraryIsOneClearLine() throws Exception {
    // A fresh JVM whose library folder is empty: every map is unavailable.
    Path empty = Files.createDirectory(dir.resolve("nolibs"));
    String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
    List<String> command = new ArrayList<>(List.of(java,
        "-Dplexivue.FractalLoops.libraryPath=" + empty, "-jar", System.getProperty("pv.render.jar"),
        "--size", "4x3", "-o", dir.resolve("x.png").toString()));
    Process p = new ProcessBuilder(command).redirectErrorStream(false).start();
    p.getOutputStream().close();
    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
    String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(1, p.exitValue(), err);
    assertEquals(1, err.split("\n").length, err);
    assertTrue(err.startsWith("render: map mandelbrot is not available: kernel library libpv_"), err);
    assertFalse(err.contains("\tat "), err);
    assertFalse(Files.exists(dir.resolve("x.png")));
  }
}
