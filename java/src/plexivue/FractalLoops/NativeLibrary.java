package plexivue.FractalLoops;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Loads kernel libraries by tag from the folders named by the system property {@value
 * #PATH_PROPERTY} (a list separated by the platform's path separator) or, when it is unset,
 * from the build's output folder.
 *
 * <p>Every file is checked before it is loaded (see {@link LibraryFile}), so a truncated or
 * foreign file raises an {@link UnsatisfiedLinkError} saying what is wrong with it instead of
 * crashing the JVM.
 */
public final class NativeLibrary {
  /** System property naming the folders to load the kernel libraries from. */
  public static final String PATH_PROPERTY = "plexivue.FractalLoops.libraryPath";

  /** Why a library of a class with several could not be loaded, by tag. */
  private static final Map<String, String> FAILURES = new ConcurrentHashMap<>();

  private NativeLibrary() {}

  /** The folders searched, in order. */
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
   *     searched and why any entry could not be), or found but not a loadable library
   */
  public static void load(String tag) {
    String file = LibraryName.fileName(tag);
    Path path = find(file, searchFolders());
    String problem = LibraryFile.problem(path);
    if (problem != null) {
      throw new UnsatisfiedLinkError("kernel library " + path + " " + problem);
    }
    System.load(path.toString());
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
}
