package plexivue.render.files;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Reaches a file through a descriptor this process holds open, not through its name: the
 * entry of {@code /proc/self/fd} that refers to it. Changing the mode, the owner or reading the
 * identity of that entry acts on the open file itself, wherever its name now points, so another
 * user who swaps the name for a symbolic link or another file cannot redirect the change.
 */
final class Handle {
  private static final Path DESCRIPTORS = Paths.get("/proc/self/fd");

  private Handle() {}

  /** Whether open files can be reached by descriptor here (Linux). */
  static boolean available() {
    return Files.isDirectory(DESCRIPTORS);
  }

  /**
   * The descriptor entry of the file this process opened under the absolute real path
   * {@code opened}.
   *
   * @throws IOException when no open descriptor reads that path any more: the file was moved or
   *     removed by someone else since it was opened
   */
  static Path of(Path opened) throws IOException {
    try (DirectoryStream<Path> fds = Files.newDirectoryStream(DESCRIPTORS)) {
      for (Path fd : fds) {
        Path link;
        try {
          link = Files.readSymbolicLink(fd);
        } catch (IOException e) {
          continue; // closed meanwhile, or the stream's own descriptor
        }
        if (link.equals(opened)) return DESCRIPTORS.resolve(fd.getFileName());
      }
    }
    throw new IOException("the temporary file " + opened + " was moved or removed while being written");
  }

  /** The identity (device and inode) of the open file behind a descriptor entry. */
  static Object key(Path handle) throws IOException {
    return Files.readAttributes(handle, java.nio.file.attribute.BasicFileAttributes.class).fileKey();
  }
}
