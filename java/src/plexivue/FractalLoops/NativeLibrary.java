package plexivue.FractalLoops;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.CodeSource;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Loads the kernel libraries by tag, from the first of:
 *
 * <ol>
 *   <li>the folders named by the system property {@value #PATH_PROPERTY} (a list separated by
 *       the platform's path separator), when it is set; nothing else is then tried;
 *   <li>the build's library folder, when these classes come from inside the build folder;
 *   <li>the host jar, which carries every library under {@code natives/<os>-<cpu>/} with a
 *       {@code SHA256SUMS} list: the library is copied into a new folder that only the user can
 *       open (under {@code java.io.tmpdir}, with an unpredictable name), its sum checked, loaded,
 *       and removed again.
 * </ol>
 *
 * <p>Every file is checked before it is loaded (see {@link LibraryFile}), so a truncated or
 * foreign file raises an {@link UnsatisfiedLinkError} saying what is wrong with it instead of
 * crashing the JVM. The JVM lets one library file be loaded by one class loader only; when the
 * host classes are loaded by several class loaders at once, each loads its own copy of each
 * library (the libraries keep no state, so copies are harmless).
 */
public final class NativeLibrary {
  /** System property naming the folders to load the kernel libraries from. */
  public static final String PATH_PROPERTY = "plexivue.FractalLoops.libraryPath";

  /** Why a library of a class with several could not be loaded, by tag. */
  private static final Map<String, String> FAILURES = new ConcurrentHashMap<>();

  /** Where each loaded library came from, by tag. */
  private static final Map<String, String> SOURCES = new ConcurrentHashMap<>();

  /** The jar's list of sums, read once: file name to lower-case hex SHA-256. */
  private static Map<String, String> sums;

  private static final boolean POSIX =
      FileSystems.getDefault().supportedFileAttributeViews().contains("posix");

  private NativeLibrary() {}

  /** The folders searched: those of the property, or else the build's library folder. */
  public static List<Path> searchFolders() {
    String configured = System.getProperty(PATH_PROPERTY);
    String list = configured == null || configured.isEmpty() ? BuildConfig.LIBRARY_DIR : configured;
    List<Path> folders = new ArrayList<>();
    for (String entry : list.split(File.pathSeparator)) {
      if (!entry.isEmpty()) folders.add(Paths.get(entry).toAbsolutePath().normalize());
    }
    return folders;
  }

  /**
   * Loads the library of one kernel tag.
   *
   * @throws UnsatisfiedLinkError naming the file and what is wrong: not found (with the folders
   *     searched and why any entry could not be), found but not a loadable library, or a jar
   *     entry whose sum does not match
   */
  public static synchronized void load(String tag) {
    String file = LibraryName.fileName(tag);
    String configured = System.getProperty(PATH_PROPERTY);
    if (configured != null && !configured.isEmpty()) {
      loadFile(find(file, searchFolders()), tag);
      return;
    }
    if (fromBuildFolder()) {
      Path built = Paths.get(BuildConfig.LIBRARY_DIR, file);
      if (Files.exists(built)) {
        loadFile(built, tag);
        return;
      }
    }
    loadFromJar(tag, file);
  }

  /**
   * Loads the libraries of a class that declares several native methods, each on its own: one
   * that fails leaves the methods of the others working, and {@link #problem} says why it
   * failed. The JVM binds a native method to a library when the method is first called, so a
   * method whose library failed raises an {@link UnsatisfiedLinkError} then.
   *
   * @throws UnsatisfiedLinkError when none of them loads, with every reason
   */
  static void loadEach(String... tags) {
    List<String> reasons = new ArrayList<>();
    for (String tag : tags) {
      try {
        load(tag);
        FAILURES.remove(tag);
      } catch (UnsatisfiedLinkError e) {
        FAILURES.put(tag, e.getMessage());
        reasons.add(e.getMessage());
      }
    }
    if (reasons.size() == tags.length) throw new UnsatisfiedLinkError(String.join("; ", reasons));
  }

  /**
   * Why the library of a tag could not be loaded by a class that loads several (see the class
   * documentation of {@link Mandelbrot}); null when it was loaded or not yet tried.
   */
  public static String problem(String tag) {
    return FAILURES.get(tag);
  }

  /** Where the library of a tag was loaded from (a file, or a jar entry); null if not loaded. */
  public static String source(String tag) {
    return SOURCES.get(tag);
  }

  /**
   * The first folder's copy of a library file.
   *
   * @throws UnsatisfiedLinkError naming the file, the folders searched and every entry that is
   *     not a folder that can be searched
   */
  static Path find(String file, List<Path> folders) {
    List<Path> searched = new ArrayList<>();
    List<String> skipped = new ArrayList<>();
    for (Path folder : folders) {
      if (Files.isDirectory(folder)) {
        if (!Files.isExecutable(folder)) {
          skipped.add(folder + " cannot be searched (permission denied)");
          continue;
        }
        searched.add(folder);
        Path candidate = folder.resolve(file);
        if (Files.exists(candidate)) return candidate;
      } else if (Files.exists(folder)) {
        skipped.add(folder + " is a file, not a folder");
      } else if (Files.notExists(folder)) {
        skipped.add(folder + " does not exist");
      } else {
        skipped.add(folder + " cannot be reached (permission denied)");
      }
    }
    StringBuilder message = new StringBuilder("kernel library " + file + " not found");
    message.append(searched.isEmpty() ? "; no folder searched" : " in " + searched);
    for (String s : skipped) message.append("; ").append(s);
    message.append(" (set -D" + PATH_PROPERTY + "=<folder>)");
    throw new UnsatisfiedLinkError(message.toString());
  }

  /** Checks and loads one file; loads a private copy when another class loader has the file. */
  private static void loadFile(Path path, String tag) {
    checkThenLoad(path, path.toString());
    SOURCES.put(tag, path.toString());
  }

  private static void checkThenLoad(Path path, String origin) {
    String problem = LibraryFile.problem(path);
    if (problem != null) throw new UnsatisfiedLinkError("kernel library " + origin + " " + problem);
    try {
      System.load(path.toString());
    } catch (UnsatisfiedLinkError e) {
      String why = e.getMessage();
      if (why == null || !why.contains("already loaded in another classloader")) throw e;
      try (InputStream in = Files.newInputStream(path)) {
        loadPrivateCopy(in, path.getFileName().toString(), null, origin);
      } catch (IOException io) {
        throw linkError("kernel library " + origin + " cannot be copied for this class loader", io);
      }
    }
  }

  /** Whether these classes were loaded from inside the build folder (a development run). */
  private static boolean fromBuildFolder() {
    try {
      CodeSource source = NativeLibrary.class.getProtectionDomain().getCodeSource();
      if (source == null || source.getLocation() == null) return false;
      Path location = Paths.get(source.getLocation().toURI()).toAbsolutePath().normalize();
      return location.startsWith(Paths.get(BuildConfig.BUILD_DIR).toAbsolutePath().normalize());
    } catch (URISyntaxException | IllegalArgumentException | SecurityException e) {
      return false;
    }
  }

  private static void loadFromJar(String tag, String file) {
    String folder = LibraryName.nativesFolder(
        System.getProperty("os.name"), System.getProperty("os.arch"));
    String entry = folder + "/" + file;
    URL url = NativeLibrary.class.getResource("/" + entry);
    if (url == null) {
      throw new UnsatisfiedLinkError("kernel library " + file + " not found: the host jar has no "
          + entry + (fromBuildFolder() ? " and the build has no " + Paths.get(BuildConfig.LIBRARY_DIR, file) : "")
          + " (set -D" + PATH_PROPERTY + "=<folder>)");
    }
    String expected = sums(folder).get(file);
    if (expected == null) {
      throw new UnsatisfiedLinkError("kernel library " + url + " has no sum in " + folder
          + "/SHA256SUMS; the jar is damaged");
    }
    try (InputStream in = url.openStream()) {
      loadPrivateCopy(in, file, expected, url.toString());
    } catch (IOException e) {
      throw linkError("kernel library " + url + " cannot be copied out of the jar", e);
    }
    SOURCES.put(tag, url.toString());
  }

  /** The sums of the jar's SHA256SUMS list in a natives folder; empty when it has none. */
  private static synchronized Map<String, String> sums(String folder) throws UnsatisfiedLinkError {
    if (sums != null) return sums;
    Map<String, String> out = new HashMap<>();
    URL list = NativeLibrary.class.getResource("/" + folder + "/SHA256SUMS");
    if (list != null) {
      try (BufferedReader r = new BufferedReader(
          new InputStreamReader(list.openStream(), StandardCharsets.UTF_8))) {
        for (String line; (line = r.readLine()) != null; ) {
          String[] parts = line.trim().split("\\s+\\*?", 2);
          if (parts.length == 2) out.put(parts[1], parts[0].toLowerCase(java.util.Locale.ROOT));
        }
      } catch (IOException e) {
        throw linkError("cannot read " + list, e);
      }
    }
    sums = out;
    return out;
  }

  /**
   * Copies a library into a new private folder, checks its sum when one is given, loads it and
   * removes the copy and the folder again. A loaded library stays mapped after its file is
   * removed (POSIX); elsewhere both are removed when the JVM exits.
   */
  private static void loadPrivateCopy(InputStream in, String file, String expectedSha256,
      String origin) throws IOException {
    Path dir = POSIX
        ? Files.createTempDirectory("plexivue-natives-", ownerOnly("rwx------"))
        : Files.createTempDirectory("plexivue-natives-");
    Path copy = dir.resolve(file);
    // Removed in reverse order of registration: the file first, then its folder.
    dir.toFile().deleteOnExit();
    copy.toFile().deleteOnExit();
    try {
      String actual = write(in, copy);
      if (expectedSha256 != null && !actual.equals(expectedSha256)) {
        throw new UnsatisfiedLinkError("kernel library " + origin + " is corrupt: its SHA-256 is "
            + actual + " but the jar's SHA256SUMS lists " + expectedSha256);
      }
      try {
        checkThenLoad(copy, origin);
      } catch (UnsatisfiedLinkError e) {
        String why = String.valueOf(e.getMessage());
        if (!why.contains("failed to map segment")) throw e;
        throw new UnsatisfiedLinkError(why + " (the temporary folder " + dir.getParent()
            + " may not allow programs: set -Djava.io.tmpdir=<folder> or -D" + PATH_PROPERTY
            + "=<folder>)");
      }
    } finally {
      if (POSIX) {
        Files.deleteIfExists(copy);
        Files.deleteIfExists(dir);
      }
    }
  }

  /** Writes a stream to a new file through the handle that creates it; returns its SHA-256. */
  private static String write(InputStream in, Path target) throws IOException {
    MessageDigest sha;
    try {
      sha = MessageDigest.getInstance("SHA-256");
    } catch (NoSuchAlgorithmException e) {
      throw new IOException("no SHA-256", e);
    }
    FileAttribute<?>[] attributes =
        POSIX ? new FileAttribute<?>[] {ownerOnly("rw-------")} : new FileAttribute<?>[0];
    try (FileChannel out = FileChannel.open(target,
        java.util.Set.of(StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE), attributes)) {
      byte[] buffer = new byte[1 << 16];
      for (int n; (n = in.read(buffer)) > 0; ) {
        sha.update(buffer, 0, n);
        ByteBuffer b = ByteBuffer.wrap(buffer, 0, n);
        while (b.hasRemaining()) out.write(b);
      }
      out.force(true);
    }
    StringBuilder hex = new StringBuilder();
    for (byte b : sha.digest()) hex.append(String.format("%02x", b));
    return hex.toString();
  }

  private static FileAttribute<?> ownerOnly(String permissions) {
    return PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(permissions));
  }

  private static UnsatisfiedLinkError linkError(String message, Throwable cause) {
    UnsatisfiedLinkError e = new UnsatisfiedLinkError(message + ": " + cause);
    e.initCause(cause);
    return e;
  }
}
