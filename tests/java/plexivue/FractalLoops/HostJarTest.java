package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertEquals;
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
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;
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
  static Run runJar(Path jar, Path tmp) throws Exception {
    Path java = Paths.get(System.getProperty("java.home"), "bin", "java");
    Process p = new ProcessBuilder(java.toString(), "-Xcheck:jni", "-Djava.io.tmpdir=" + tmp,
        "-jar", jar.toString())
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
}
