package plexivue.render.files;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.io.InputStream;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.ServerSocketChannel;
import java.nio.channels.SocketChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

class AtomicFileTest {
  private static final byte[] PICTURE = "a new picture".getBytes(StandardCharsets.UTF_8);
  private static final boolean ROOT = "root".equals(System.getProperty("user.name"));

  @TempDir Path dir;

  /** Where the bytes must end up, and what the target must still be afterwards. */
  enum Target {
    NEW_FILE, REPLACED_0640, REPLACED_0666, LINK_TO_FILE, DANGLING_LINK, LINK_CHAIN, FIFO, SOCKET,
    DEVICE
  }

  @ParameterizedTest
  @ValueSource(strings = {"NEW_FILE", "REPLACED_0640", "REPLACED_0666", "LINK_TO_FILE",
      "DANGLING_LINK", "LINK_CHAIN", "FIFO", "SOCKET", "DEVICE"})
  void everyKindOfTargetGetsThePictureAndStaysWhatItWas(Target kind) throws Exception {
    Path target = dir.resolve("out.png");
    Path file = target; // the regular file that must hold the picture
    CompletableFuture<byte[]> received = null;
    switch (kind) {
      case NEW_FILE:
        break;
      case REPLACED_0640:
      case REPLACED_0666:
        Files.writeString(target, "old picture");
        Files.setPosixFilePermissions(target, PosixFilePermissions.fromString(
            kind == Target.REPLACED_0640 ? "rw-r-----" : "rw-rw-rw-"));
        break;
      case LINK_TO_FILE:
        file = Files.writeString(dir.resolve("real.png"), "old");
        Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rw----r--"));
        Files.createSymbolicLink(target, Paths.get("real.png"));
        break;
      case DANGLING_LINK:
        file = Files.createDirectory(dir.resolve("sub")).resolve("made.png");
        Files.createSymbolicLink(target, Paths.get("sub/made.png"));
        break;
      case LINK_CHAIN:
        file = Files.writeString(dir.resolve("c.png"), "old");
        Files.createSymbolicLink(dir.resolve("b.png"), dir.resolve("c.png"));
        Files.createSymbolicLink(target, Paths.get("b.png"));
        break;
      case FIFO:
        assertEquals(0, new ProcessBuilder("mkfifo", target.toString()).start().waitFor());
        received = CompletableFuture.supplyAsync(() -> readAll(target));
        break;
      case SOCKET:
        ServerSocketChannel server = ServerSocketChannel.open(StandardProtocolFamily.UNIX);
        server.bind(UnixDomainSocketAddress.of(target));
        received = CompletableFuture.supplyAsync(() -> {
          try (server; SocketChannel s = server.accept()) {
            return Channels.newInputStream(s).readAllBytes();
          } catch (IOException e) {
            throw new RuntimeException(e);
          }
        });
        break;
      case DEVICE:
        assumeTrue(ROOT, "making a device node needs root");
        assertEquals(0, new ProcessBuilder("mknod", target.toString(), "c", "1", "3").start().waitFor());
        break;
    }
    boolean wasLink = Files.isSymbolicLink(target);
    Object nodeBefore = Files.exists(target) ? attributes(target).fileKey() : null;
    String modeBefore = Files.exists(file) ? mode(file) : null;
    Object[] writtenKey = {null};
    Path folder = file.getParent();

    AtomicFile.write(target, out -> {
      writtenKey[0] = temporaryKey(folder);
      out.write(PICTURE);
    });

    assertEquals(List.of(), temporaries(), "no temporary file left");
    if (received != null) {
      assertArrayEquals(PICTURE, received.get(30, TimeUnit.SECONDS));
    }
    if (kind == Target.FIFO || kind == Target.SOCKET || kind == Target.DEVICE) {
      BasicFileAttributes after = attributes(target);
      assertTrue(after.isOther(), "still a " + kind);
      assertEquals(nodeBefore, after.fileKey(), "the same node, not replaced");
      assertEquals(null, writtenKey[0], "written directly, without a temporary file");
      return;
    }
    assertArrayEquals(PICTURE, Files.readAllBytes(file));
    assertEquals(wasLink, Files.isSymbolicLink(target), "a link stays a link");
    assertNotNull(writtenKey[0], "written through a temporary file");
    assertEquals(writtenKey[0], attributes(file).fileKey(), "the file renamed is the one written");
    if (modeBefore != null) {
      assertEquals(modeBefore, mode(file), "a replaced file keeps its mode");
    } else {
      Path probe = Files.createFile(dir.resolve("probe"),
          PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rw-rw-rw-")));
      assertEquals(mode(probe), mode(file), "a new file gets 0666 less the umask");
    }
  }

  @Test
  void aFailedWriteLeavesTheOldFileAndNoTemporary() throws Exception {
    Path target = Files.writeString(dir.resolve("pic.png"), "old picture");
    AtomicFile.Unwritable e = assertThrows(AtomicFile.Unwritable.class, () -> AtomicFile.write(target, out -> {
      out.write("half a new pic".getBytes(StandardCharsets.UTF_8));
      out.flush();
      // While the content is being written, the real name still holds the old file.
      assertEquals("old picture", Files.readString(target));
      throw new IOException("encoder broke");
    }));
    assertTrue(e.getMessage().contains("encoder broke") && e.getMessage().contains("left as it was"),
        e.getMessage());
    assertEquals("old picture", Files.readString(target));
    assertEquals(List.of(), temporaries());
  }

  @Test
  void aTemporarySwappedForALinkWhileWritingIsNeverFollowed() throws Exception {
    // Another user of a world-writable folder swaps the temporary file for a link to a file of
    // root's: neither the mode change nor the bytes may reach that file, and nothing is renamed.
    Path victim = Files.writeString(dir.resolve("victim"), "secret");
    Files.setPosixFilePermissions(victim, PosixFilePermissions.fromString("rw-------"));
    Path target = Files.writeString(dir.resolve("pic.png"), "old picture");
    Files.setPosixFilePermissions(target, PosixFilePermissions.fromString("rw-rw-r--"));
    AtomicFile.Unwritable e = assertThrows(AtomicFile.Unwritable.class, () -> AtomicFile.write(target, out -> {
      out.write(PICTURE);
      Path temp = temporaries().get(0);
      Files.move(temp, dir.resolve("moved-away"));
      Files.createSymbolicLink(temp, victim);
    }));
    assertTrue(e.getMessage().contains("moved or removed while being written")
        || e.getMessage().contains("replaced while being written"), e.getMessage());
    assertEquals("secret", Files.readString(victim));
    assertEquals("rw-------", mode(victim));
    assertEquals("old picture", Files.readString(target));
  }

  @Test
  void failuresSayWhatIsWrongInOneLine() throws Exception {
    // A full device: as root a private copy of /dev/full, so that a fault cannot replace the
    // system's; other users cannot replace /dev/full itself.
    Path full = Paths.get("/dev/full");
    if (ROOT) {
      full = dir.resolve("full");
      assertEquals(0, new ProcessBuilder("mknod", full.toString(), "c", "1", "7").start().waitFor());
    }
    assumeTrue(Files.exists(full));
    String[][] cases = {
      {full.toString(), "no space left on " + full},
      {dir.toString(), "is a folder"},
      {dir.resolve("missing/out.png").toString(), "does not exist"},
    };
    for (String[] c : cases) {
      AtomicFile.Unwritable e = assertThrows(AtomicFile.Unwritable.class,
          () -> AtomicFile.write(Paths.get(c[0]), out -> out.write(new byte[1 << 20])), c[0]);
      assertTrue(e.getMessage().startsWith(c[1]) || e.getMessage().endsWith(c[1]), e.getMessage());
      assertFalse(e.getMessage().contains("\n"), e.getMessage());
    }
    assertTrue(attributes(full).isOther(), full + " is still the device");
  }

  @Test
  void aFolderWithoutWritePermissionIsNamed() throws Exception {
    // Root may write anywhere, so as root the renderer runs as nobody in a JVM of its own.
    Path base = ROOT ? Files.createTempDirectory("pv-permission") : dir;
    try {
      Files.setPosixFilePermissions(base, PosixFilePermissions.fromString("rwxr-xr-x"));
      Path locked = Files.createDirectory(base.resolve("locked"));
      Files.setPosixFilePermissions(locked, PosixFilePermissions.fromString("r-xr-xr-x"));
      String expected = "permission denied: cannot create a file in " + locked.toRealPath();
      if (!ROOT) {
        AtomicFile.Unwritable e = assertThrows(AtomicFile.Unwritable.class,
            () -> AtomicFile.checkWritable(locked.resolve("out.png")));
        assertEquals(expected, e.getMessage());
        return;
      }
      String java = System.getProperty("java.home") + "/bin/java";
      List<String> asNobody = List.of("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups");
      List<String> jar = List.of(java, "-Djava.awt.headless=true",
          "-Dplexivue.FractalLoops.libraryPath=" + System.getProperty("plexivue.FractalLoops.libraryPath"),
          "-jar", System.getProperty("pv.render.jar"));
      Process probe = new ProcessBuilder(concat(asNobody, List.of("test", "-r", jar.get(4)))).start();
      assumeTrue(probe.waitFor() == 0, "the build folder is not readable by nobody");
      Process p = new ProcessBuilder(concat(asNobody, concat(jar,
          List.of("--size", "4x3", "-o", locked.resolve("out.png").toString())))).start();
      p.getOutputStream().close();
      String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
      assertTrue(p.waitFor(60, TimeUnit.SECONDS));
      assertEquals(1, p.exitValue(), err);
      assertEquals("render: " + expected + "\n", err);
    } finally {
      if (ROOT) {
        try (Stream<Path> s = Files.walk(base)) {
          for (Path q : s.sorted(java.util.Comparator.reverseOrder()).toList()) Files.delete(q);
        }
      }
    }
  }

  private static List<String> concat(List<String> a, List<String> b) {
    List<String> out = new java.util.ArrayList<>(a);
    out.addAll(b);
    return out;
  }

  @Test
  void temporaryNamesFitTheLimitEvenForTheLongestTargetName() throws Exception {
    // 127 two-byte letters and one more byte: a 255-byte name, the longest allowed.
    String name = "é".repeat(127) + "p";
    assertEquals(TempName.NAME_MAX, name.getBytes(StandardCharsets.UTF_8).length);
    String temp = TempName.of(name, Long.MAX_VALUE);
    assertTrue(temp.getBytes(StandardCharsets.UTF_8).length <= TempName.NAME_MAX, temp);
    Path target = dir.resolve(name);
    AtomicFile.write(target, out -> out.write(PICTURE));
    assertArrayEquals(PICTURE, Files.readAllBytes(target));
    assertEquals(List.of(), temporaries());
  }

  @Test
  void staleTemporariesOfTheTargetAreRemovedAndLiveOnesKept() throws Exception {
    Process gone = new ProcessBuilder("true").start();
    gone.waitFor();
    long dead = gone.pid();
    long alive = ProcessHandle.current().pid();
    String longName = "x".repeat(250) + ".png";
    Path stale = touch(TempName.of("pic.png", dead));
    Path staleLong = touch(TempName.of(longName, dead));
    Path locked = touch(TempName.of("pic.png", dead));
    Path live = touch(TempName.of("pic.png", alive));
    Path otherTarget = touch(TempName.of("pic.png.bak", dead));
    Path notOurs = touch(".pic.png.tmp");
    try (FileChannel ch = FileChannel.open(locked, StandardOpenOption.WRITE)) {
      FileLock lock = ch.lock();
      AtomicFile.write(dir.resolve("pic.png"), out -> out.write(PICTURE));
      AtomicFile.write(dir.resolve(longName), out -> out.write(PICTURE));
      assertTrue(lock.isValid());
    }
    assertFalse(Files.exists(stale), "its writer is gone");
    assertFalse(Files.exists(staleLong), "a shortened name is recognised too");
    for (Path kept : List.of(locked, live, otherTarget, notOurs)) {
      assertTrue(Files.exists(kept), kept.getFileName() + " is kept");
    }
    AtomicFile.write(dir.resolve("pic.png"), out -> out.write(PICTURE));
    assertFalse(Files.exists(locked), "removed once its lock is released");
  }

  private Path touch(String name) throws IOException {
    return Files.writeString(dir.resolve(name), "half a picture");
  }

  private static Object temporaryKey(Path folder) throws IOException {
    try (Stream<Path> s = Files.list(folder)) {
      List<Path> temps = s.filter(p -> p.getFileName().toString().endsWith(".tmp")).toList();
      return temps.isEmpty() ? null : attributes(temps.get(0)).fileKey();
    }
  }

  private List<Path> temporaries() throws IOException {
    try (Stream<Path> s = Files.walk(dir)) {
      return s.filter(p -> p.getFileName().toString().endsWith(".tmp")).toList();
    }
  }

  private static BasicFileAttributes attributes(Path p) throws IOException {
    return Files.readAttributes(p, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
  }

  private static String mode(Path p) throws IOException {
    return PosixFilePermissions.toString(Files.getPosixFilePermissions(p));
  }

  private static byte[] readAll(Path fifo) {
    try (InputStream in = Files.newInputStream(fifo)) {
      return in.readAllBytes();
    } catch (IOException e) {
      throw new RuntimeException(e);
    }
  }
}
