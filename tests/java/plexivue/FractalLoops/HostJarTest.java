package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The host jar with its libraries: alone, damaged, and in several class loaders at once. */
class HostJarTest {
  static final Path HOST_JAR = Paths.get(System.getProperty("pv.test.hostJar"));

  static String nativesFolder() {
    return LibraryName.nativesFolder(System.getProperty("os.name"), System.getProperty("os.arch"));
  }

  record Run(int status, String output) {}

  /** {@code java -jar <jar>} in a folder of its own, without the library-path property. */
  static Run runJar(Path jar, Path tmp, String... options) throws Exception {
    Path java = Paths.get(System.getProperty("java.home"), "bin", "java");
    List<String> command = new ArrayList<>(List.of(java.toString(), "-Xcheck:jni",
        "-Djava.io.tmpdir=" + tmp));
    command.addAll(List.of(options));
    command.addAll(List.of("-jar", jar.toString()));
    Process p = new ProcessBuilder(command)
        .directory(jar.getParent().toFile())
        .redirectErrorStream(true)
        .start();
    String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    return new Run(p.waitFor(), out);
  }

  static long lines(String text, String start) {
    return text.lines().filter(l -> l.startsWith(start)).count();
  }

  @Test
  void aJarCopiedAloneLoadsAndRunsEveryKernelAndLeavesNothingBehind(@TempDir Path dir)
      throws Exception {
    Path alone = Files.createDirectory(dir.resolve("alone"));
    Path tmp = Files.createDirectory(dir.resolve("tmp"));
    Path jar = Files.copy(HOST_JAR, alone.resolve("host.jar"));
    Run run = runJar(jar, tmp);
    assertEquals(0, run.status(), run.output());
    assertEquals(Kernels.ALL.size(), lines(run.output(), "ok "), run.output());
    for (Kernels.Kernel k : Kernels.ALL) {
      String entry = jar + "!/" + nativesFolder() + "/" + LibraryName.fileName(k.tag());
      assertTrue(run.output().contains(entry), entry + " in\n" + run.output());
    }
    try (Stream<Path> left = Files.list(tmp)) {
      assertEquals(List.of(), left.toList(), "private copies are removed");
    }
    try (Stream<Path> left = Files.list(alone)) {
      assertEquals(List.of(jar), left.toList(), "nothing written beside the jar");
    }
  }

  @Test
  void aCorruptedLibraryEntryIsRefusedNamingIt(@TempDir Path dir) throws Exception {
    String entry = nativesFolder() + "/" + LibraryName.fileName("phoenix");
    Path jar = dir.resolve("damaged.jar");
    try (ZipFile in = new ZipFile(HOST_JAR.toFile());
        ZipOutputStream out = new ZipOutputStream(Files.newOutputStream(jar))) {
      for (ZipEntry e : in.stream().toList()) {
        byte[] bytes;
        try (InputStream s = in.getInputStream(e)) {
          bytes = s.readAllBytes();
        }
        if (e.getName().equals(entry)) bytes[bytes.length / 2] ^= 0x5a;
        out.putNextEntry(new ZipEntry(e.getName()));
        out.write(bytes);
        out.closeEntry();
      }
    }
    Run run = runJar(jar, Files.createDirectory(dir.resolve("tmp")));
    assertEquals(1, run.status(), run.output());
    String failed = run.output().lines().filter(l -> l.startsWith("FAILED")).findFirst().orElse("");
    assertTrue(failed.startsWith("FAILED  phoenix: kernel library jar:") && failed.contains(entry)
        && failed.contains("is corrupt: its SHA-256 is"), run.output());
    assertEquals(Kernels.ALL.size() - 1, lines(run.output(), "ok "), run.output());
  }

  /** Runs SelfCheck in the given class loader; returns its output, failing when it fails. */
  static String selfCheck(ClassLoader loader) throws Exception {
    Method run = Class.forName("plexivue.FractalLoops.SelfCheck", true, loader)
        .getDeclaredMethod("run", PrintStream.class);
    run.setAccessible(true);
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    boolean ok = (Boolean) run.invoke(null, new PrintStream(bytes, true, StandardCharsets.UTF_8));
    String out = bytes.toString(StandardCharsets.UTF_8);
    assertTrue(ok, out);
    return out;
  }

  @Test
  void twoClassLoadersAtOnceEachLoadTheirOwnLibraries(@TempDir Path dir) throws Exception {
    // Outside the build folder, so that without the property the libraries come from the jar.
    URL[] jar = {Files.copy(HOST_JAR, dir.resolve("host.jar")).toUri().toURL()};
    String saved = System.getProperty(NativeLibrary.PATH_PROPERTY);
    List<URLClassLoader> loaders = new ArrayList<>();
    ExecutorService pool = Executors.newFixedThreadPool(4);
    try {
      // Two loaders find the same files through the property, two extract them from the jar.
      for (String property : new String[] {saved, null}) {
        if (property == null) System.clearProperty(NativeLibrary.PATH_PROPERTY);
        else System.setProperty(NativeLibrary.PATH_PROPERTY, property);
        List<Future<String>> outputs = new ArrayList<>();
        for (int i = 0; i < 2; i++) {
          URLClassLoader loader = new URLClassLoader(jar, ClassLoader.getPlatformClassLoader());
          loaders.add(loader);
          outputs.add(pool.submit(() -> selfCheck(loader)));
        }
        for (Future<String> out : outputs) {
          String text = out.get();
          assertEquals(Kernels.ALL.size(), lines(text, "ok "), text);
          assertEquals(property == null, text.contains("jar:"), text);
        }
      }
    } finally {
      pool.shutdown();
      System.setProperty(NativeLibrary.PATH_PROPERTY, saved);
      for (URLClassLoader l : loaders) l.close();
    }
  }

  /** The SHA256SUMS list of a natives folder in the jar, file name to sum. */
  static Map<String, String> sums(ZipFile jar, String folder) throws IOException {
    ZipEntry list = jar.getEntry(folder + "/SHA256SUMS");
    assertTrue(list != null, folder + "/SHA256SUMS in the jar");
    Map<String, String> out = new HashMap<>();
    try (InputStream in = jar.getInputStream(list)) {
      for (String line : new String(in.readAllBytes(), StandardCharsets.US_ASCII).split("\n")) {
        String[] parts = line.split("  ", 2);
        out.put(parts[1], parts[0]);
      }
    }
    return out;
  }

  /**
   * The cross-built linux-arm64 libraries, when the build makes them (the property
   * pv.test.arm64Libraries names their folder): the jar carries them under their own folder
   * beside this platform's, with sums that match, the bytes of the libraries that the C++ tests
   * ran under emulation, and headers of 64-bit ARM libraries. A JVM that reports itself as
   * running on aarch64 takes that folder: each library's sum checks and it reaches the JVM's
   * loader, which refuses it here for its processor.
   */
  @Test
  void theArm64LibrariesAreCarriedAndChosenOnAnArm64Jvm(@TempDir Path dir) throws Exception {
    String built = System.getProperty("pv.test.arm64Libraries", "");
    Assumptions.assumeFalse(built.isEmpty(),
        "no linux-arm64 libraries in this build: " + System.getProperty("pv.test.arm64Reason"));
    String folder = LibraryName.nativesFolder("Linux", "aarch64");
    assertEquals("natives/linux-arm64", folder);
    try (ZipFile jar = new ZipFile(HOST_JAR.toFile())) {
      for (String platform : new String[] {nativesFolder(), folder}) {
        boolean arm64 = platform.equals(folder);
        Map<String, String> sums = sums(jar, platform);
        TreeSet<String> expected = new TreeSet<>();
        List<String> tags = new ArrayList<>();
        for (Kernels.Kernel k : Kernels.ALL) tags.add(k.tag());
        tags.add("rowengine");  // the renderer's library, carried beside the ten
        for (String tag : tags) {
          expected.add(arm64 ? LibraryName.fileName(tag, "Linux", "aarch64")
              : LibraryName.fileName(tag));
        }
        assertEquals(expected, new TreeSet<>(sums.keySet()), platform);
        for (String file : expected) {
          byte[] bytes;
          try (InputStream in = jar.getInputStream(jar.getEntry(platform + "/" + file))) {
            bytes = in.readAllBytes();
          }
          String sum = HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(bytes));
          assertEquals(sums.get(file), sum, platform + "/" + file);
          if (!arm64) continue;
          Path copy = Files.write(dir.resolve(file), bytes);
          assertTrue(java.util.Arrays.equals(Files.readAllBytes(Paths.get(built, file)), bytes), file);
          assertNull(LibraryFile.problem(copy, "Linux", "aarch64"), file);
          String foreign = LibraryFile.problem(copy, "Linux", "amd64");
          assertTrue(foreign != null && foreign.contains("another processor"), file + ": " + foreign);
        }
      }
    }

    Path alone = Files.createDirectory(dir.resolve("alone"));
    Path tmp = Files.createDirectory(dir.resolve("tmp"));
    Path jar = Files.copy(HOST_JAR, alone.resolve("host.jar"));
    Run run = runJar(jar, tmp, "-Dos.arch=aarch64");
    assertEquals(1, run.status(), run.output());
    assertTrue(run.output().startsWith("FractalLoops " + Kernels.VERSION + ", linux-arm64\n"),
        run.output());
    for (Kernels.Kernel k : Kernels.ALL) {
      String line = run.output().lines().filter(l -> l.startsWith("FAILED  " + k.tag() + ": "))
          .findFirst().orElse("");
      String file = LibraryName.fileName(k.tag(), "Linux", "aarch64");
      assertTrue(line.contains("/" + file + ": ") && line.contains("AARCH64"), run.output());
      assertFalse(line.contains("corrupt") || line.contains("not found"), line);
    }
    try (Stream<Path> left = Files.list(tmp)) {
      assertEquals(List.of(), left.toList(), "private copies are removed");
    }
  }
}
