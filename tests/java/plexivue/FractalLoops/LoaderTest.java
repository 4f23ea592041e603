package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** The loader's checks of library files and folders, and loading the libraries one by one. */
class LoaderTest {
  static final String LINUX = "Linux";
  static final String MAC = "Mac OS X";

  /** The build's Mandelbrot library: a real ELF shared library of this platform. */
  static Path builtLibrary(String tag) {
    return NativeLibrary.searchFolders().get(0).resolve(LibraryName.fileName(tag));
  }

  /** Makes one fixture file in a folder from the bytes of a real library. */
  interface Fixture {
    Path make(Path dir, byte[] elf) throws IOException;
  }

  static Fixture bytes(java.util.function.UnaryOperator<byte[]> edit) {
    return (dir, elf) -> Files.write(dir.resolve("lib.so"), edit.apply(elf.clone()));
  }

  static byte[] patch16(byte[] b, int at, int value) {
    ByteBuffer.wrap(b).order(ByteOrder.LITTLE_ENDIAN).putShort(at, (short) value);
    return b;
  }

  /** A 64-bit little-endian Mach-O header with the given CPU type, file type and commands. */
  static byte[] macho(int cpu, int type, int sizeofcmds, int fileSize) {
    ByteBuffer b = ByteBuffer.allocate(fileSize).order(ByteOrder.LITTLE_ENDIAN);
    b.putInt(0xfeedfacf).putInt(cpu).putInt(3).putInt(type).putInt(1).putInt(sizeofcmds);
    return b.array();
  }

  /** A universal (fat) file with one slice of the given CPU type holding a dylib header. */
  static byte[] fat(int cpu, int sliceSize, int fileSize) {
    ByteBuffer b = ByteBuffer.allocate(fileSize).order(ByteOrder.BIG_ENDIAN);
    b.putInt(0xcafebabe).putInt(1).putInt(cpu).putInt(3).putInt(64).putInt(sliceSize).putInt(12);
    byte[] slice = macho(cpu, 6, 0, 32);
    System.arraycopy(slice, 0, b.array(), 64, Math.min(32, fileSize - 64));
    return b.array();
  }

  static final int X86_64 = 0x01000007;
  static final int ARM64 = 0x0100000c;

  static Stream<Arguments> files() {
    return Stream.of(
        Arguments.of("the built library", LINUX, "amd64", bytes(b -> b), null),
        Arguments.of("cut to half", LINUX, "amd64",
            bytes(b -> Arrays.copyOf(b, b.length / 2)), "truncated"),
        Arguments.of("cut inside the program headers", LINUX, "amd64",
            bytes(b -> Arrays.copyOf(b, 100)), "program headers end at byte"),
        Arguments.of("cut inside the ELF header", LINUX, "amd64",
            bytes(b -> Arrays.copyOf(b, 40)), "truncated"),
        Arguments.of("empty", LINUX, "amd64", bytes(b -> new byte[0]), "empty"),
        Arguments.of("a text file", LINUX, "amd64",
            bytes(b -> "not a library\n".getBytes()), "not an ELF shared library"),
        Arguments.of("32-bit class", LINUX, "amd64",
            bytes(b -> { b[4] = 1; return b; }), "32-bit library"),
        Arguments.of("another machine", LINUX, "amd64",
            bytes(b -> patch16(b, 18, 183)), "another processor (ELF machine 183"),
        Arguments.of("for arm64 on arm64", LINUX, "aarch64", bytes(b -> patch16(b, 18, 183)), null),
        Arguments.of("an executable", LINUX, "amd64",
            bytes(b -> patch16(b, 16, 2)), "not a shared library"),
        Arguments.of("a folder", LINUX, "amd64",
            (Fixture) (dir, elf) -> Files.createDirectory(dir.resolve("lib.so")), "is a folder"),
        Arguments.of("a device", LINUX, "amd64",
            (Fixture) (dir, elf) -> Paths.get("/dev/null"), "not a regular file"),
        Arguments.of("missing", LINUX, "amd64",
            (Fixture) (dir, elf) -> dir.resolve("none.so"), "does not exist"),
        Arguments.of("unreadable", LINUX, "amd64",
            (Fixture) (dir, elf) -> {
              Path f = Files.write(dir.resolve("lib.so"), elf);
              Files.setPosixFilePermissions(f, PosixFilePermissions.fromString("---------"));
              return f;
            }, "permission denied"),
        Arguments.of("ELF on macOS", MAC, "x86_64", bytes(b -> b), "not a Mach-O library"),
        Arguments.of("Mach-O dylib", MAC, "x86_64", bytes(b -> macho(X86_64, 6, 16, 64)), null),
        Arguments.of("Mach-O bundle on arm64", MAC, "aarch64",
            bytes(b -> macho(ARM64, 8, 0, 32)), null),
        Arguments.of("Mach-O for arm64 on x86_64", MAC, "x86_64",
            bytes(b -> macho(ARM64, 6, 0, 32)), "another processor"),
        Arguments.of("Mach-O executable", MAC, "x86_64",
            bytes(b -> macho(X86_64, 2, 0, 32)), "not a library"),
        Arguments.of("Mach-O load commands cut", MAC, "x86_64",
            bytes(b -> macho(X86_64, 6, 4096, 64)), "load commands end at byte 4128"),
        Arguments.of("Mach-O header cut", MAC, "x86_64",
            bytes(b -> Arrays.copyOf(macho(X86_64, 6, 0, 32), 20)), "truncated"),
        Arguments.of("universal with x86_64", MAC, "x86_64", bytes(b -> fat(X86_64, 32, 96)), null),
        Arguments.of("universal without arm64", MAC, "aarch64",
            bytes(b -> fat(X86_64, 32, 96)), "without a slice"),
        Arguments.of("universal slice cut", MAC, "x86_64",
            bytes(b -> fat(X86_64, 32, 80)), "architecture slices end at byte 96"));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("files")
  void eachFileIsLoadableOrSaysWhatIsWrong(String name, String os, String arch, Fixture fixture,
      String expected, @TempDir Path dir) throws IOException {
    Path file = fixture.make(dir, Files.readAllBytes(builtLibrary("mandelbrot")));
    // Root reads any file, so the unreadable case has nothing to show there.
    assumeFalse(name.equals("unreadable") && Files.isReadable(file), "root reads every file");
    String problem = LibraryFile.problem(file, os, arch);
    if (expected == null) {
      assertNull(problem, name);
    } else {
      assertNotNull(problem, name + " passes the check");
      assertTrue(problem.contains(expected), name + ": " + problem);
    }
  }

  @Test
  void aTruncatedLibraryIsRefusedBeforeTheDynamicLoaderSeesIt(@TempDir Path dir) throws IOException {
    // Loading this file would end the JVM with SIGBUS if the check let it through.
    String file = LibraryName.fileName("mandelbrothc");
    byte[] elf = Files.readAllBytes(builtLibrary("mandelbrothc"));
    Files.write(dir.resolve(file), Arrays.copyOf(elf, elf.length * 3 / 4));
    String saved = System.getProperty(NativeLibrary.PATH_PROPERTY);
    System.setProperty(NativeLibrary.PATH_PROPERTY, dir.toString());
    try {
      UnsatisfiedLinkError e =
          assertThrows(UnsatisfiedLinkError.class, () -> NativeLibrary.load("mandelbrothc"));
      assertTrue(e.getMessage().contains(dir.resolve(file).toString()), e.getMessage());
      assertTrue(e.getMessage().contains("truncated"), e.getMessage());
    } finally {
      System.setProperty(NativeLibrary.PATH_PROPERTY, saved);
    }
  }

  @Test
  void eachPathEntryThatIsNoFolderSaysWhy(@TempDir Path dir) throws IOException {
    Path file = Files.createFile(dir.resolve("a-file"));
    Path missing = dir.resolve("missing");
    Path locked = Files.createDirectory(dir.resolve("locked"));
    Files.setPosixFilePermissions(locked, PosixFilePermissions.fromString("---------"));
    Path empty = Files.createDirectory(dir.resolve("empty"));
    UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class,
        () -> NativeLibrary.find("libx.so", List.of(file, missing, locked, empty)));
    String m = e.getMessage();
    assertTrue(m.startsWith("kernel library libx.so not found in [" + empty + "]")
        || m.startsWith("kernel library libx.so not found in [" + locked + ", " + empty + "]"), m);
    assertTrue(m.contains(file + " is a file, not a folder"), m);
    assertTrue(m.contains(missing + " does not exist"), m);
    if (!Files.isExecutable(locked)) {
      assertTrue(m.contains(locked + " cannot be searched (permission denied)"), m);
    }
  }

  @Test
  void oneMissingLibraryOfMandelbrotLeavesTheOtherMethodWorking(@TempDir Path dir)
      throws Exception {
    // Only the quadratic library, in a class loader of its own so that Mandelbrot initialises
    // afresh against this folder.
    Files.copy(builtLibrary("mandelbrot"), dir.resolve(LibraryName.fileName("mandelbrot")));
    URL hostJar = NativeLibrary.class.getProtectionDomain().getCodeSource().getLocation();
    String saved = System.getProperty(NativeLibrary.PATH_PROPERTY);
    System.setProperty(NativeLibrary.PATH_PROPERTY, dir.toString());
    try (URLClassLoader loader =
        new URLClassLoader(new URL[] {hostJar}, ClassLoader.getPlatformClassLoader())) {
      Class<?> mandelbrot = Class.forName("plexivue.FractalLoops.Mandelbrot", true, loader);
      Class<?>[] types = {String.class, String.class, String.class, String.class, int.class,
          int.class};
      Method quadratic = mandelbrot.getMethod("compiledMandelbrot", types);
      Method cubic = mandelbrot.getMethod("compiledMandelCube", types);
      assertEquals(2, quadratic.invoke(null, "0", "0", "1", "0", 100, 53));
      InvocationTargetException e = assertThrows(InvocationTargetException.class,
          () -> cubic.invoke(null, "0", "0", "-2", "0", 100, 53));
      assertTrue(e.getCause() instanceof UnsatisfiedLinkError, e.getCause().toString());
      String why = (String) loader.loadClass("plexivue.FractalLoops.NativeLibrary")
          .getMethod("problem", String.class).invoke(null, "mandelcube");
      assertNotNull(why);
      assertTrue(why.contains(LibraryName.fileName("mandelcube")) && why.contains("not found"), why);
      assertFalse(why.contains(LibraryName.fileName("mandelbrot")), why);
    } finally {
      System.setProperty(NativeLibrary.PATH_PROPERTY, saved);
    }
  }
}
