package plexivue.FractalLoops;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Loads kernel libraries by tag from the folders named by the system property {@value
 * #PATH_PROPERTY} (a list separated by the platform's path separator) or, when it is unset,
 * from the build's output folder.
 */
public final class NativeLibrary {
  /** System property naming the folders to load the kernel libraries from. */
  public static final String PATH_PROPERTY = "plexivue.FractalLoops.libraryPath";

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
   * @throws UnsatisfiedLinkError naming the file and the folders searched when it is not found
   */
  public static void load(String tag) {
    String file = LibraryName.fileName(tag);
    List<Path> folders = searchFolders();
    for (Path folder : folders) {
      Path candidate = folder.resolve(file);
      if (Files.isRegularFile(candidate)) {
        System.load(candidate.toString());
        return;
      }
    }
    throw new UnsatisfiedLinkError(
        "kernel library " + file + " not found; searched " + folders
            + " (set -D" + PATH_PROPERTY + "=<folder>)");
  }
}
