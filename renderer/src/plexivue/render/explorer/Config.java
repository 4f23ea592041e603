package plexivue.render.explorer;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import plexivue.render.files.AtomicFile;

/**
 * The explorer's folder in the user's configuration ({@code $XDG_CONFIG_HOME/plexivue-explore},
 * by default {@code ~/.config/plexivue-explore}): the bookmarks ({@link Bookmarks}) and the
 * settings kept between runs, plain UTF-8 text, each file replaced whole ({@link AtomicFile})
 * so that a crash or a full disk never leaves half of one.
 *
 * <p>The settings file holds {@code key=value} lines; lines it does not know, and comments
 * ({@code #}), are kept as they are when it is written again.
 */
final class Config {
  static final String FOLDER = "plexivue-explore";
  /** The settings' key of the wheel's zoom factor per notch. */
  static final String WHEEL_ZOOM = "wheel-zoom";

  final Path folder;

  Config(Path folder) {
    this.folder = folder;
  }

  /** The folder of an environment: $XDG_CONFIG_HOME when absolute, else $HOME/.config. */
  static Path folder(Map<String, String> env) {
    String xdg = env.get("XDG_CONFIG_HOME");
    if (xdg != null && !xdg.isEmpty() && Path.of(xdg).isAbsolute()) {
      return Path.of(xdg, FOLDER);
    }
    String home = env.getOrDefault("HOME", System.getProperty("user.home"));
    return Path.of(home, ".config", FOLDER);
  }

  Path settingsFile() {
    return folder.resolve("settings");
  }

  /** A setting's value, or null when it is not set or the file cannot be read. */
  String setting(String key) {
    for (String line : lines(settingsFile())) {
      int eq = line.indexOf('=');
      if (!line.startsWith("#") && eq > 0 && line.substring(0, eq).trim().equals(key)) {
        return line.substring(eq + 1).trim();
      }
    }
    return null;
  }

  /** Sets a setting, keeping the file's other lines. */
  void set(String key, String value) throws IOException {
    List<String> out = new ArrayList<>();
    boolean done = false;
    for (String line : lines(settingsFile())) {
      int eq = line.indexOf('=');
      if (!line.startsWith("#") && eq > 0 && line.substring(0, eq).trim().equals(key)) {
        if (!done) out.add(key + "=" + value);
        done = true;
      } else {
        out.add(line);
      }
    }
    if (!done) out.add(key + "=" + value);
    write(settingsFile(), out);
  }

  /** The lines of a file of the folder; none when it is missing or unreadable. */
  static List<String> lines(Path file) {
    try {
      return read(file);
    } catch (IOException e) {
      return List.of();
    }
  }

  /** The lines of a file; none when it is missing. */
  static List<String> read(Path file) throws IOException {
    try {
      return Files.readAllLines(file, StandardCharsets.UTF_8);
    } catch (NoSuchFileException e) {
      return List.of();
    }
  }

  /**
   * Replaces a file of the folder with lines, creating the folder (only its owner's) first;
   * the reason it cannot in one line.
   */
  void write(Path file, List<String> lines) throws IOException {
    try {
      if (!Files.isDirectory(folder)) {
        Files.createDirectories(folder,
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
      }
    } catch (IOException e) {
      throw new IOException("cannot create the folder " + folder + ": " + e.getMessage(), e);
    }
    StringBuilder s = new StringBuilder();
    for (String line : lines) s.append(line).append('\n');
    byte[] bytes = s.toString().getBytes(StandardCharsets.UTF_8);
    try {
      AtomicFile.write(file, out -> out.write(bytes));
    } catch (AtomicFile.Unwritable e) {
      throw new IOException(e.getMessage(), e);
    }
  }
}
