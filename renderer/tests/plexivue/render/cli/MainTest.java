package plexivue.render.cli;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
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
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;
import plexivue.render.compute.Memory;
import plexivue.render.picture.Options;
import plexivue.render.run.Tiles;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/** The command line as a user meets it: messages, exit statuses and the written file. */
public class MainTest {
  @TempDir Path dir;

  /** Exit status, standard output and standard error of one run. */
  public record Run(int status, String out, String err) {}

  public static Run run(String... args) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    int status = Main.run(args, new PrintStream(out, true, StandardCharsets.UTF_8),
        new PrintStream(err, true, StandardCharsets.UTF_8), false);
    return new Run(status, out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
  }

  public static void assertUsageError(Run r, String expectedInMessage) {
    assertEquals(2, r.status(), r.err());
    String[] lines = r.err().split("\n");
    assertTrue(lines[0].startsWith("render: ") && lines[0].contains(expectedInMessage), lines[0]);
    assertEquals(2, lines.length, "the message and where the options are: " + r.err());
    assertEquals("run 'render --help' for the options", lines[1]);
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
    "--engine gpu                    | --engine must be rows or host, not gpu",
    "--plane w                       | must be c or z",
    "--axes 0,2                      | outside 0..1",
    "--map mandelbrotqtn --axes 2,2  | two different",
    "--map mandelbrotqtn --axes 0,4  | outside 0..3",
    "--map mandelbrot --p 1,0        | takes no --p",
    "--z 1,2,3                       | at most 2",
    "--palette plaid                 | unknown palette plaid",
    "--width 1e-315653               | bits",
    "--width 1 --width 2             | given twice",
    "--map --palette fire            | --map needs a value",
    "--centre -o x.png               | --centre needs a value",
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
    Run missing = run("--from", dir.resolve("gone.png").toString());
    assertEquals(1, missing.status(), missing.err());
    assertOneLine(missing.err(), "cannot read " + dir.resolve("gone.png"));
    for (String[] c : cases) {
      Run r = run("--size", "4x3", "-o", c[0]);
      assertEquals(1, r.status(), r.err());
      assertOneLine(r.err(), c[1]);
      assertFalse(r.out().contains("rendering"), "refused before rendering");
    }
  }

  static void assertOneLine(String err, String expected) {
    assertEquals(1, err.split("\n").length, "one line, no usage: " + err);
    assertTrue(err.startsWith("render: ") && err.contains(expected), err);
  }

  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "--c 0.3,0.1                                  | components 0 and 1 of c ignored",
    "--c 0,0                                      | ''",
    "--plane z --z 0.5                            | component 0 of z ignored",
    "--plane z --c 0.3,0.1 --z 0,0                | ''",
    "--map mandelbrotqtn --c 0,0,0.3              | ''",
    "--map mandelbrotqtn --axes 0,2 --c 0,0,0.3   | component 2 of c ignored",
    "--map phoenixqtn --axes 3,1 --c 0,0.2,0,0.1  | components 1 and 3 of c ignored",
    "--light 30                                   | --light has no effect: colouring smooth",
    "--colouring shaded --light 30 --line 2       | --line has no effect: colouring shaded",
    "--colouring distance --line 2                | ''",
  })
  void fixedValuesThePlaneReplacesAreWarnedAbout(String args, String warning) throws Exception {
    Options o = Options.parse(args.trim().split("\\s+"));
    if (warning.isEmpty()) {
      assertEquals(List.of(), o.warnings);
    } else {
      assertEquals(1, o.warnings.size(), o.warnings.toString());
      assertTrue(o.warnings.get(0).contains(warning), o.warnings.get(0));
    }
  }

  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "--map mandelbrotqtn                        | -0.75 | 0     | 3.2",
    "--map mandelbrotqtn --axes 2,3             | 0     | 0     | 3.2",
    "--map mandelbrotqtn --axes 0,2             | -0.75 | 0     | 3.2",
    "--map mandelbrotqtn --axes 1,0             | 0     | -0.75 | 4.266666666666667",
    "--map phoenixhc --axes 3,0 --size 600x600  | 0     | -0.5  | 3.6",
    "--map mandelcubeqtn --axes 2,0 --size 200x800 | 0  | 0     | 3",
    "--map mandelbrotqtn --axes 1,0 --plane z   | 0     | 0     | 3.2",
    "--map mandelbrot                           | -0.75 | 0     | 3.2",
  })
  void defaultViewsSuitTheAxes(String args, String x, String y, String width) throws Exception {
    View v = Options.parse(args.trim().split("\\s+")).job.view;
    assertEquals(new java.math.BigDecimal(x), v.centreX);
    assertEquals(new java.math.BigDecimal(y), v.centreY);
    assertEquals(0, new java.math.BigDecimal(width).compareTo(v.width), v.width.toString());
  }

  @ParameterizedTest
  @ValueSource(strings = {"-", "/dev/stdout"})
  void dashWritesThePictureAloneToStandardOutput(String target) throws Exception {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    int status = Main.run(new String[] {"--size", "8x6", "--iterations", "20", "-o", target},
        new PrintStream(out, true, StandardCharsets.UTF_8),
        new PrintStream(err, true, StandardCharsets.UTF_8), false);
    String messages = err.toString(StandardCharsets.UTF_8);
    assertEquals(0, status, messages);
    BufferedImage image = ImageIO.read(new java.io.ByteArrayInputStream(out.toByteArray()));
    assertEquals(8, image.getWidth());
    assertTrue(messages.contains("rendering mandelbrot") && messages.contains("wrote the picture to standard output"),
        messages);
    assertFalse(Files.exists(dir.resolve("-")));
  }

  /** The renderer in a JVM of its own, with JVM options and a shell prefix. */
  private Run runJar(String shellPrefix, String jvmOption, String... args) throws Exception {
    String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
    StringBuilder command = new StringBuilder(shellPrefix + " exec '" + java + "' " + jvmOption
        + " -Dplexivue.FractalLoops.libraryPath='" + System.getProperty("plexivue.FractalLoops.libraryPath")
        + "' -jar '" + System.getProperty("pv.render.jar") + "'");
    for (String a : args) command.append(" '").append(a).append('\'');
    Process p = new ProcessBuilder("sh", "-c", command.toString()).start();
    p.getOutputStream().close();
    CompletableFuture<byte[]> out = CompletableFuture.supplyAsync(() -> readAll(p.getInputStream()));
    String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(p.waitFor(120, TimeUnit.SECONDS));
    return new Run(p.exitValue(), new String(out.get(), StandardCharsets.UTF_8), err);
  }

  private static byte[] readAll(java.io.InputStream in) {
    try {
      return in.readAllBytes();
    } catch (java.io.IOException e) {
      throw new java.io.UncheckedIOException(e);
    }
  }

  @Test
  void theHostEngineNeedsNoRowEngineAndGivesTheSamePicture() throws Exception {
    // Every library of the build but the row engine's.
    Path libraries = Files.createDirectory(dir.resolve("libraries"));
    try (Stream<Path> built = Files.list(Path.of(System.getProperty(LIBRARY_PATH)))) {
      for (Path lib : built.filter(f -> !f.getFileName().toString().contains("rowengine")).toList()) {
        Files.createSymbolicLink(libraries.resolve(lib.getFileName()), lib);
      }
    }
    Path refused = dir.resolve("refused.png");
    Run r = runJar(libraries, "--size", "8x6", "-o", refused.toString());
    assertEquals(1, r.status(), r.err());
    assertOneLine(r.err(), "the row engine is not available: ");
    assertTrue(r.err().contains("(--engine host computes without it)"), r.err());
    assertFalse(Files.exists(refused));

    // A picture, a sequence and a band, each through its own front end.
    Path host = dir.resolve("host.png");
    String frames = dir.resolve("f-%d.png").toString();
    Path band = Tiles.file(dir.resolve("poster.png"), Tiles.band(1, 2, 6));
    String[][] runs = {
      {"--size", "8x6", "-o", host.toString()},
      {"--size", "8x6", "--frames", "2", "--zoom-to", "1", "-o", frames},
      {"--size", "8x6", "--tile", "1/2", "-o", dir.resolve("poster.png").toString()},
    };
    // The host engine gives counts alone: the default colouring needs the detail.
    Run noDetail = runJar(libraries, "--size", "8x6", "--engine", "host", "-o", host.toString());
    assertEquals(2, noDetail.status(), noDetail.err());
    assertOneLine(noDetail.err(), "--engine host gives counts alone: colouring smooth needs");
    for (String[] args : runs) {
      List<String> withHost = new ArrayList<>(List.of(args));
      withHost.addAll(List.of("--engine", "host", "--colouring", "histogram"));
      Run h = runJar(libraries, withHost.toArray(new String[0]));
      assertEquals(0, h.status(), h.err());
    }
    assertTrue(Files.exists(dir.resolve("f-1.png")) && Files.exists(band));
    // The engine is not part of the picture: the row engine writes the same bytes.
    Path rows = dir.resolve("rows.png");
    assertEquals(0, run("--size", "8x6", "--colouring", "histogram", "-o", rows.toString()).status());
    assertArrayEquals(Files.readAllBytes(host), Files.readAllBytes(rows));
  }

  private static final String LIBRARY_PATH = plexivue.FractalLoops.NativeLibrary.PATH_PROPERTY;

  // The renderer's jar in a JVM of its own, loading the libraries of a folder.
  private Run runJar(Path libraries, String... args) throws Exception {
    String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
    List<String> command = new ArrayList<>(List.of(java, "-Djava.awt.headless=true",
        "-D" + LIBRARY_PATH + "=" + libraries, "-jar", System.getProperty("pv.render.jar")));
    command.addAll(List.of(args));
    Process p = new ProcessBuilder(command).directory(dir.toFile()).start();
    p.getOutputStream().close();
    CompletableFuture<byte[]> out = CompletableFuture.supplyAsync(() -> readAll(p.getInputStream()));
    String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(p.waitFor(120, TimeUnit.SECONDS));
    return new Run(p.exitValue(), new String(out.get(), StandardCharsets.UTF_8), err);
  }

  @Test
  void aPictureTooLargeForTheHeapIsRefusedUpFrontInOneLine() throws Exception {
    Path out = dir.resolve("big.png");
    Run r = runJar("", "-Xmx64m", "--size", "4000x4000", "--iterations", "1", "-o", out.toString());
    assertEquals(2, r.status(), r.err());
    assertOneLine(r.err(), "a 4000x4000 picture needs about 703 MiB of memory, and Java may use ");
    assertTrue(r.err().contains("JDK_JAVA_OPTIONS=-Xmx1g"), r.err());
    assertFalse(r.out().contains("rendering"), r.out());
    assertFalse(Files.exists(out));
  }

  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "800   | 600   | 64  | 0  | ''",
    "32768 | 32768 | 6   | 24 | needs about 15.0 GiB of memory, and Java may use 6.0 GiB: give it more with JDK_JAVA_OPTIONS=-Xmx16g",
    "32768 | 32768 | 6   | 8  | this machine has 8.0 GiB: render a smaller picture",
  })
  void memoryNeededIsSaidWithTheRemedy(int w, int h, long heapGiB, long machineGiB, String expected) {
    String why = Memory.refusal(w, h, false, heapGiB == 64 ? 64L << 20 : heapGiB << 30, machineGiB << 30);
    if (expected.isEmpty()) assertEquals(null, why);
    else assertTrue(why != null && why.contains(expected), why);
  }

  @Test
  void aStoppedRenderSaysWhatItAbandonedAndLeavesTheOldPicture() throws Exception {
    Path out = Files.writeString(dir.resolve("kept.png"), "old picture");
    String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
    // Points beside the parabolic point -0.75 at a huge cap: seconds per row, still running.
    Process p = new ProcessBuilder(java,
        "-Dplexivue.FractalLoops.libraryPath=" + System.getProperty("plexivue.FractalLoops.libraryPath"),
        "-jar", System.getProperty("pv.render.jar"), "--size", "64x48", "--centre", "-0.75,0",
        "--width", "1e-10", "--iterations", "100000000",
        "--threads", "2", "-o", out.toString()).start();
    p.getOutputStream().close();
    java.io.BufferedReader stdout = new java.io.BufferedReader(
        new java.io.InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8));
    String first = stdout.readLine();
    assertTrue(first != null && first.startsWith("rendering"), String.valueOf(first));
    Thread.sleep(500);
    // SIGTERM, handled as Ctrl-C is (whose SIGINT a background job may ignore); not
    // Process.destroy, which closes the streams before the message can be read.
    assertEquals(0, new ProcessBuilder("kill", "-TERM", Long.toString(p.pid())).start().waitFor());
    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
    String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(err.contains("render: stopped at ") && err.contains(" of 48 rows, after ")
        && err.contains("the render is abandoned; " + out + " left as it was"), err);
    assertEquals("old picture", Files.readString(out));
    try (Stream<Path> files = Files.list(dir)) {
      assertEquals(List.of(out), files.toList(), "no temporary file left");
    }
  }

  @Test
  void anOpenDescriptorIsWrittenThrough() throws Exception {
    // What a shell's 3>&1 or process substitution hands over: /dev/fd/3, here a pipe, whose
    // /proc link names the open pipe rather than a path to create.
    String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
    Process p = new ProcessBuilder("sh", "-c", "cd '" + dir + "' && exec '" + java
        + "' -Djava.awt.headless=true '-Dplexivue.FractalLoops.libraryPath="
        + System.getProperty("plexivue.FractalLoops.libraryPath") + "' -jar '"
        + System.getProperty("pv.render.jar") + "' --size 8x6 --iterations 20 -o /dev/fd/3"
        + " 3>&1 >/dev/null").start();
    p.getOutputStream().close();
    CompletableFuture<byte[]> picture = CompletableFuture.supplyAsync(() -> readAll(p.getInputStream()));
    String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
    assertEquals(0, p.exitValue(), err);
    assertEquals(8, ImageIO.read(new java.io.ByteArrayInputStream(picture.get())).getWidth());
    try (Stream<Path> files = Files.list(dir)) {
      assertEquals(List.of(), files.toList(), "nothing created");
    }
  }

  @Test
  void aNewPictureGets0666LessTheUmask() throws Exception {
    Path out = dir.resolve("masked.png");
    Run r = runJar("umask 027 &&", "", "--size", "4x3", "--iterations", "5", "-o", out.toString());
    assertEquals(0, r.status(), r.err());
    assertEquals("rw-r-----", java.nio.file.attribute.PosixFilePermissions.toString(
        Files.getPosixFilePermissions(out)));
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
