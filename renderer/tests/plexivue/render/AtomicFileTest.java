package plexivue.render;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class AtomicFileTest {
  @TempDir Path dir;

  @Test
  void aFailedWriteLeavesTheOldFileAndNoTemporary() throws Exception {
    Path target = Files.writeString(dir.resolve("pic.png"), "old picture");
    assertThrows(AtomicFile.Unwritable.class, () -> AtomicFile.write(target, out -> {
      out.write("half a new pic".getBytes(StandardCharsets.UTF_8));
      // While the content is being written, the real name still holds the old file.
      assertEquals("old picture", Files.readString(target));
      throw new IOException("disk full");
    }));
    assertEquals("old picture", Files.readString(target));
    assertEquals(List.of(target), list());
  }

  @Test
  void aCompleteWriteReplacesTheFileReadableByOthers() throws Exception {
    Path target = Files.writeString(dir.resolve("pic.png"), "old picture");
    AtomicFile.write(target, out -> out.write("new picture".getBytes(StandardCharsets.UTF_8)));
    assertEquals("new picture", Files.readString(target));
    assertEquals(List.of(target), list());
    assertTrue(Files.getPosixFilePermissions(target).contains(
        java.nio.file.attribute.PosixFilePermission.OTHERS_READ));
  }

  private List<Path> list() throws IOException {
    try (Stream<Path> s = Files.list(dir)) {
      return s.toList();
    }
  }
}
