package plexivue.render.files;

import java.io.BufferedOutputStream;
import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.SocketChannel;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.EnumSet;
import java.util.Set;

/**
 * Writes a picture to where the user asked, without ever leaving a half-written file under the
 * real name or touching a file other than the one asked for.
 *
 * <p>A regular file (or a new one) is replaced atomically: the bytes go to a temporary file
 * created exclusively beside it, written, given the mode of the file it replaces and synced
 * through the one handle that created it, and renamed over the target; the folder is synced
 * after. A new file gets 0666 less the umask. A symbolic link is followed and its final target
 * replaced, the link kept. A device or a FIFO is written into directly, a Unix socket through a
 * connection: nothing is renamed over them.
 */
public final class AtomicFile {
  /** Writes the whole content to the stream. */
  public interface Content {
    void writeTo(OutputStream out) throws IOException;
  }

  /** Why a path cannot be written, in one line. */
  public static final class Unwritable extends Exception {
    private static final long serialVersionUID = 1L;

    Unwritable(String message) {
      super(message);
    }
  }

  private enum Kind { MISSING, REGULAR, FOLDER, SOCKET, OTHER, DESCRIPTOR }

  // This process's open descriptors (/dev/fd/N, /dev/stdout, a shell's process substitution).
  private static final java.util.regex.Pattern DESCRIPTORS =
      java.util.regex.Pattern.compile("/proc/(self|[0-9]+)(/task/[0-9]+)?/fd");

  private static final int MAX_LINKS = 40;
  private static final Set<PosixFilePermission> GROUP = EnumSet.of(PosixFilePermission.GROUP_READ,
      PosixFilePermission.GROUP_WRITE, PosixFilePermission.GROUP_EXECUTE);

  private AtomicFile() {}

  /**
   * Checks before a long render that the target can be written: its folder exists and takes a
   * new file, or it is a device or FIFO open to writing, and it is not a folder.
   */
  public static void checkWritable(Path target) throws Unwritable {
    Path real = resolve(target);
    switch (kind(real)) {
      case FOLDER:
        throw new Unwritable("output " + target + " is a folder");
      case SOCKET:
      case DESCRIPTOR:
        return;
      case OTHER:
        if (!Files.isWritable(real)) throw new Unwritable("permission denied: cannot write into " + real);
        return;
      default:
        Path folder = real.getParent();
        Temp temp = Temp.create(folder, real.getFileName().toString(), null);
        temp.discard();
    }
  }

  public static void write(Path target, Content content) throws Unwritable {
    Path real = resolve(target);
    switch (kind(real)) {
      case FOLDER:
        throw new Unwritable("output " + target + " is a folder");
      case SOCKET:
        send(real, content);
        return;
      case OTHER:
        writeInto(real, content);
        return;
      case DESCRIPTOR:
        writeDescriptor(real, content);
        return;
      default:
        replace(real, content);
    }
  }

  /** Writes the content to standard output (the stream given), which must take all of it. */
  public static void write(PrintStream standardOutput, Content content) throws Unwritable {
    try {
      writeAll(standardOutput, content);
    } catch (IOException e) {
      throw new Unwritable("cannot write to standard output: " + reason(e));
    }
    if (standardOutput.checkError()) {
      throw new Unwritable("standard output was closed before the whole picture was written");
    }
  }

  /** Whether a write replaces the target only when complete (a regular or new file). */
  public static boolean replacedWhole(Path target) {
    try {
      Kind k = kind(resolve(target));
      return k == Kind.REGULAR || k == Kind.MISSING;
    } catch (Unwritable e) {
      return true;
    }
  }

  /**
   * The file a target name leads to: its folder's real path, and symbolic links followed to
   * the end, which need not exist yet.
   */
  static Path resolve(Path target) throws Unwritable {
    Path p = target.toAbsolutePath();
    for (int links = 0; ; links++) {
      Path name = p.getFileName();
      Path parent = p.getParent();
      if (name == null || parent == null) return p;
      Path folder;
      try {
        folder = parent.toRealPath();
      } catch (NoSuchFileException e) {
        throw new Unwritable("output folder " + parent + " does not exist");
      } catch (IOException e) {
        throw new Unwritable("output folder " + parent + ": " + reason(e));
      }
      if (!Files.isDirectory(folder)) throw new Unwritable("output folder " + parent + " is not a folder");
      p = folder.resolve(name);
      if (isDescriptor(p)) return p; // its link names the open file, not a path to follow
      if (!Files.isSymbolicLink(p)) return p;
      if (links == MAX_LINKS) throw new Unwritable("output " + target + ": too many levels of symbolic links");
      try {
        p = folder.resolve(Files.readSymbolicLink(p));
      } catch (IOException e) {
        throw new Unwritable("output " + p + ": " + reason(e));
      }
    }
  }

  private static boolean isDescriptor(Path p) {
    Path parent = p.getParent();
    return parent != null && DESCRIPTORS.matcher(parent.toString()).matches();
  }

  /** Whether the target is this process's standard output ({@code /dev/stdout}, {@code /dev/fd/1}). */
  public static boolean isStandardOutput(Path target) {
    try {
      Path real = resolve(target);
      return isDescriptor(real) && real.getFileName().toString().equals("1")
          && real.getParent().getParent().getFileName().toString()
              .equals(Long.toString(ProcessHandle.current().pid()));
    } catch (Unwritable e) {
      return false;
    }
  }

  private static Kind kind(Path p) throws Unwritable {
    if (isDescriptor(p)) return Kind.DESCRIPTOR;
    BasicFileAttributes a;
    try {
      a = Files.readAttributes(p, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
    } catch (NoSuchFileException e) {
      return Kind.MISSING;
    } catch (IOException e) {
      throw new Unwritable("output " + p + ": " + reason(e));
    }
    if (a.isDirectory()) return Kind.FOLDER;
    if (a.isRegularFile()) return Kind.REGULAR;
    try {
      int mode = (Integer) Files.getAttribute(p, "unix:mode", LinkOption.NOFOLLOW_LINKS);
      if ((mode & 0170000) == 0140000) return Kind.SOCKET;
    } catch (IOException | RuntimeException e) {
      // No unix view: treat it as a device, which open() reports on if it is not one.
    }
    return Kind.OTHER;
  }

  private static void replace(Path real, Content content) throws Unwritable {
    Path folder = real.getParent();
    String name = real.getFileName().toString();
    TempName.removeStale(folder, name);
    PosixFileAttributes old = null;
    try {
      old = Files.readAttributes(real, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
    } catch (IOException | UnsupportedOperationException e) {
      // A new file, or no POSIX attributes to keep.
    }
    Temp temp = Temp.create(folder, name, old == null ? null : old.permissions());
    Thread cleanup = new Thread(temp::discard);
    Runtime.getRuntime().addShutdownHook(cleanup);
    try {
      writeAll(Channels.newOutputStream(temp.channel), content);
      Path handle = Handle.available() ? Handle.of(temp.path) : null;
      if (handle != null && old != null) keepOwnerAndMode(handle, old);
      temp.channel.force(true);
      if (handle != null && !Handle.key(handle).equals(Files.readAttributes(temp.path,
          BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS).fileKey())) {
        throw new IOException("the temporary file " + temp.path + " was replaced while being written");
      }
      Files.move(temp.path, real, StandardCopyOption.ATOMIC_MOVE);
      temp.renamed = true;
      syncFolder(folder);
    } catch (IOException e) {
      throw new Unwritable(failure(real, folder, e, !temp.renamed));
    } finally {
      temp.discard();
      try {
        Runtime.getRuntime().removeShutdownHook(cleanup);
      } catch (IllegalStateException e) {
        // Already shutting down: the hook runs and removes the temporary file.
      }
    }
  }

  // The owner and group (where this user may set them) and the mode of the replaced file, set
  // through the open handle. Group rights are not passed on to a group the file did not have.
  private static void keepOwnerAndMode(Path handle, PosixFileAttributes old) throws IOException {
    PosixFileAttributeView view = Files.getFileAttributeView(handle, PosixFileAttributeView.class);
    try {
      view.setOwner(old.owner());
    } catch (IOException e) {
      // Only root may give a file to another user; the writer keeps it.
    }
    try {
      view.setGroup(old.group());
    } catch (IOException e) {
      // Not a member of that group.
    }
    Set<PosixFilePermission> mode = EnumSet.noneOf(PosixFilePermission.class);
    mode.addAll(old.permissions());
    if (!view.readAttributes().group().equals(old.group())) mode.removeAll(GROUP);
    view.setPermissions(mode);
  }

  private static void syncFolder(Path folder) throws IOException {
    FileChannel dir;
    try {
      dir = FileChannel.open(folder, StandardOpenOption.READ);
    } catch (IOException | UnsupportedOperationException e) {
      return; // a platform that cannot open folders: the rename is as durable as it makes it
    }
    try (dir) {
      dir.force(true);
    }
  }

  private static void writeInto(Path real, Content content) throws Unwritable {
    try (FileChannel ch = FileChannel.open(real, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
      if (Handle.available()
          && Files.readAttributes(Handle.of(real), BasicFileAttributes.class).isRegularFile()) {
        throw new IOException("it became a regular file while being opened");
      }
      writeAll(Channels.newOutputStream(ch), content);
    } catch (IOException e) {
      throw new Unwritable(failure(real, null, e, false));
    }
  }

  // An open descriptor: reopened through its /proc entry, which reaches the open file itself,
  // and written from the start (a regular file behind it is truncated first).
  private static void writeDescriptor(Path descriptor, Content content) throws Unwritable {
    try (FileChannel ch = FileChannel.open(descriptor, StandardOpenOption.WRITE,
        StandardOpenOption.TRUNCATE_EXISTING)) {
      writeAll(Channels.newOutputStream(ch), content);
    } catch (IOException e) {
      throw new Unwritable(failure(descriptor, null, e, false));
    }
  }

  private static void send(Path socket, Content content) throws Unwritable {
    try (SocketChannel ch = SocketChannel.open(StandardProtocolFamily.UNIX)) {
      ch.connect(UnixDomainSocketAddress.of(socket));
      writeAll(Channels.newOutputStream(ch), content);
      ch.shutdownOutput();
    } catch (IOException e) {
      throw new Unwritable("cannot write to socket " + socket + ": " + reason(e));
    }
  }

  // The whole content, buffered, and not closed by the content: the channel is closed by the
  // caller, after the sync.
  private static void writeAll(OutputStream raw, Content content) throws IOException {
    OutputStream out = new BufferedOutputStream(new Unclosed(raw), 1 << 16);
    content.writeTo(out);
    out.flush();
  }

  private static final class Unclosed extends FilterOutputStream {
    Unclosed(OutputStream out) {
      super(out);
    }

    @Override
    public void write(byte[] b, int off, int len) throws IOException {
      out.write(b, off, len);
    }

    @Override
    public void close() throws IOException {
      flush();
    }
  }

  /** A temporary file beside the target, open for writing and locked by this process. */
  private static final class Temp {
    final Path path;
    final FileChannel channel;
    boolean renamed;
    private boolean discarded;

    private Temp(Path path, FileChannel channel) {
      this.path = path;
      this.channel = channel;
    }

    // Created exclusively (never through an existing name or link) with the given mode, or
    // 0666 for the umask to reduce; locked so that other writers see it is in use.
    static Temp create(Path folder, String target, Set<PosixFilePermission> mode) throws Unwritable {
      FileAttribute<?>[] attrs = {PosixFilePermissions.asFileAttribute(
          mode != null ? mode : PosixFilePermissions.fromString("rw-rw-rw-"))};
      long pid = ProcessHandle.current().pid();
      for (int attempt = 0; ; attempt++) {
        Path path = folder.resolve(TempName.of(target, pid));
        try {
          FileChannel ch;
          try {
            ch = FileChannel.open(path, EnumSet.of(StandardOpenOption.CREATE_NEW,
                StandardOpenOption.WRITE), attrs);
          } catch (UnsupportedOperationException e) {
            ch = FileChannel.open(path, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE);
          }
          lockQuietly(ch);
          return new Temp(path, ch);
        } catch (FileAlreadyExistsException e) {
          if (attempt == 20) throw new Unwritable("cannot create a file in " + folder + ": every name tried exists");
        } catch (IOException e) {
          if (e instanceof AccessDeniedException) {
            throw new Unwritable("permission denied: cannot create a file in " + folder);
          }
          throw new Unwritable(failure(folder.resolve(target), folder, e, true));
        }
      }
    }

    private static void lockQuietly(FileChannel ch) {
      try {
        FileLock unused = ch.tryLock();
      } catch (IOException e) {
        // A file system without locks: the process id in the name still marks the writer.
      }
    }

    synchronized void discard() {
      if (discarded) return;
      discarded = true;
      try {
        channel.close();
      } catch (IOException e) {
        // Nothing more can be done with it.
      }
      if (renamed) return;
      try {
        Files.deleteIfExists(path);
      } catch (IOException e) {
        // Left behind: the next write of the same target removes it.
      }
    }
  }

  /**
   * One line for a failed write. {@code folder} is the folder the temporary file was in (null
   * for a direct write); {@code unchanged} says that the target still holds its old content.
   */
  static String failure(Path target, Path folder, IOException e, boolean unchanged) {
    String why = reason(e);
    String kept = unchanged ? " (" + target + " left as it was)" : "";
    Path where = folder != null ? folder : target;
    if (why.contains("No space left on device") || noSpace(where)) {
      return "no space left on " + (folder != null ? "the device of " + folder : target.toString()) + kept;
    }
    if (why.contains("Disk quota exceeded")) return "disk quota exceeded in " + where + kept;
    if (e instanceof AccessDeniedException) return "permission denied: cannot write " + target + kept;
    if (why.contains("Read-only file system")) return "read-only file system: cannot write in " + where;
    return "cannot write " + target + ": " + why + kept;
  }

  private static boolean noSpace(Path where) {
    try {
      return Files.getFileStore(where).getUsableSpace() == 0;
    } catch (IOException | RuntimeException e) {
      return false;
    }
  }

  static String reason(IOException e) {
    if (e instanceof NotDirectoryException) return "not a folder";
    if (e instanceof NoSuchFileException) return "no such file or folder";
    if (e instanceof FileSystemException) {
      String r = ((FileSystemException) e).getReason();
      if (r != null) return r;
    }
    return e.getMessage() == null ? e.getClass().getSimpleName() : e.getMessage();
  }
}
