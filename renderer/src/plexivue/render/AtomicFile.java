package plexivue.render;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;

/**
 * Writes a file under its real name only when it is complete: the bytes go to a hidden
 * temporary file in the same folder, which is then renamed over the target in one step. A
 * failed or interrupted write leaves the target as it was.
 */
final class AtomicFile {
  /** Writes the whole content to the stream. */
  interface Content {
    void writeTo(OutputStream out) throws IOException;
  }

  /** Why a path cannot be written, in one line. */
  static final class Unwritable extends Exception {
    private static final long serialVersionUID = 1L;

    Unwritable(String message) {
      super(message);
    }
  }

  private AtomicFile() {}

  /**
   * Checks before a long render that the target can be written: its folder exists and takes a
   * new file, and the target is not a folder.
   */
  static void checkWritable(Path target) throws Unwritable {
    Path folder = folderOf(target);
    if (Files.isDirectory(target)) throw new Unwritable("output " + target + " is a folder");
    if (!Files.exists(folder)) throw new Unwritable("output folder " + folder + " does not exist");
    if (!Files.isDirectory(folder)) throw new Unwritable("output folder " + folder + " is not a folder");
    try {
      Files.delete(createTemp(target));
    } catch (IOException e) {
      throw new Unwritable("cannot write in " + folder + ": " + reason(e));
    }
  }

  static void write(Path target, Content content) throws Unwritable {
    Path temp;
    try {
      temp = createTemp(target);
    } catch (IOException e) {
      throw new Unwritable("cannot write in " + folderOf(target) + ": " + reason(e));
    }
    Path absolute = temp;
    Thread cleanup = new Thread(() -> deleteQuietly(absolute));
    Runtime.getRuntime().addShutdownHook(cleanup);
    try {
      try (OutputStream out = Files.newOutputStream(temp)) {
        content.writeTo(out);
      }
      try {
        Files.setPosixFilePermissions(temp, PosixFilePermissions.fromString("rw-r--r--"));
      } catch (UnsupportedOperationException e) {
        // Not a POSIX file system: the temporary file's default permissions stay.
      }
      Files.move(temp, target, StandardCopyOption.ATOMIC_MOVE);
    } catch (IOException e) {
      deleteQuietly(temp);
      throw new Unwritable("cannot write " + target + ": " + reason(e));
    } finally {
      deleteQuietly(temp);
      try {
        Runtime.getRuntime().removeShutdownHook(cleanup);
      } catch (IllegalStateException e) {
        // Already shutting down: the hook runs and deletes the temporary file.
      }
    }
  }

  private static Path createTemp(Path target) throws IOException {
    return Files.createTempFile(folderOf(target), "." + target.getFileName() + ".", ".tmp");
  }

  private static Path folderOf(Path target) {
    Path parent = target.toAbsolutePath().normalize().getParent();
    return parent == null ? target.toAbsolutePath().getRoot() : parent;
  }

  private static void deleteQuietly(Path p) {
    try {
      Files.deleteIfExists(p);
    } catch (IOException e) {
      // Best effort: a stray hidden temporary file is harmless.
    }
  }

  private static String reason(IOException e) {
    if (e instanceof NotDirectoryException) return "not a folder";
    if (e instanceof NoSuchFileException) return "no such file or folder";
    if (e instanceof FileSystemException) {
      String r = ((FileSystemException) e).getReason();
      if (r != null) return r;
    }
    return e.getMessage() == null ? e.getClass().getSimpleName() : e.getMessage();
  }
}
