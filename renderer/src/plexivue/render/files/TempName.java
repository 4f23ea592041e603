package plexivue.render.files;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.security.SecureRandom;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Names of the temporary files a picture is written to before it is renamed into place:
 * {@code .NAME.PID.RANDOM.tmp} beside the target, with the writer's process id, shortened so
 * that the whole name stays within the file system's 255-byte limit. A temporary whose writer
 * is gone (its process no longer exists and nobody holds the lock the writer keeps on it) is
 * stale and is removed by the next write of the same target.
 */
final class TempName {
  /** The longest file name, in bytes, that Linux and macOS file systems accept. */
  static final int NAME_MAX = 255;

  private static final String LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
  private static final int RANDOM_LENGTH = 6;
  private static final Pattern TEMP = Pattern.compile(
      "\\.(.*)\\.([0-9]{1,19})\\.[a-z0-9]{" + RANDOM_LENGTH + "}\\.tmp", Pattern.DOTALL);
  private static final SecureRandom RANDOM = new SecureRandom();

  private TempName() {}

  /** A fresh temporary name for the target file name, written by process {@code pid}. */
  static String of(String target, long pid) {
    StringBuilder random = new StringBuilder();
    for (int i = 0; i < RANDOM_LENGTH; i++) random.append(LETTERS.charAt(RANDOM.nextInt(LETTERS.length())));
    String tail = "." + pid + "." + random + ".tmp";
    int room = NAME_MAX - 1 - tail.getBytes(StandardCharsets.UTF_8).length;
    return "." + prefix(target, room) + tail;
  }

  /** The longest prefix of {@code s}, whole code points only, that fits in {@code bytes} bytes of UTF-8. */
  static String prefix(String s, int bytes) {
    int used = 0;
    int end = 0;
    while (end < s.length()) {
      int cp = s.codePointAt(end);
      int size = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
      if (used + size > bytes) break;
      used += size;
      end += Character.charCount(cp);
    }
    return s.substring(0, end);
  }

  /**
   * Removes the stale temporary files of the target in its folder: those named for it whose
   * writer process is gone and which nobody holds locked. Anything that cannot be shown stale
   * is left alone; failures are ignored, since a leftover is harmless.
   */
  static void removeStale(Path folder, String target) {
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(folder, ".*.tmp")) {
      for (Path entry : entries) {
        Matcher m = TEMP.matcher(entry.getFileName().toString());
        if (!m.matches() || !ofTarget(m.group(1), entry, target)) continue;
        long pid;
        try {
          pid = Long.parseLong(m.group(2));
        } catch (NumberFormatException e) {
          continue;
        }
        if (ProcessHandle.of(pid).isPresent()) continue; // its writer may be running
        removeIfUnlocked(entry);
      }
    } catch (IOException | RuntimeException e) {
      // Leftovers stay: they are visible to ls -a and named for their target.
    }
  }

  // The name part is the target's, or a shortened one that filled the name to the limit.
  private static boolean ofTarget(String part, Path entry, String target) {
    if (part.equals(target)) return true;
    int bytes = entry.getFileName().toString().getBytes(StandardCharsets.UTF_8).length;
    return !part.isEmpty() && target.startsWith(part) && bytes > NAME_MAX - 4;
  }

  // The writer keeps an exclusive lock on its temporary file while it lives; the lock also
  // covers writers whose process ids are not visible here (another host, another pid namespace).
  private static void removeIfUnlocked(Path entry) throws IOException {
    BasicFileAttributes a = Files.readAttributes(entry, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
    if (!a.isRegularFile()) return;
    // Read and write, so that a FIFO swapped in meanwhile cannot block the open.
    try (FileChannel ch = FileChannel.open(entry, StandardOpenOption.READ, StandardOpenOption.WRITE,
        LinkOption.NOFOLLOW_LINKS)) {
      FileLock lock;
      try {
        lock = ch.tryLock();
      } catch (OverlappingFileLockException e) {
        return; // held by this very process
      }
      if (lock == null) return;
      try {
        Files.deleteIfExists(entry);
      } finally {
        lock.release();
      }
    }
  }
}
