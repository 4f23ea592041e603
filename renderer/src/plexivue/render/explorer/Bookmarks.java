package plexivue.render.explorer;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import plexivue.render.picture.Options;

/**
 * The explorer's bookmarks: views kept under a name in the file {@code bookmarks} of the
 * configuration folder, one a line, the name, a tab, and the view as the {@code ./render}
 * command line the explorer copies ({@link Explorer#commandLine}), every digit of it:
 *
 * <pre>
 * # explore bookmarks: a name, a tab, and the view as a ./render command line
 * Seahorse	./render --iterations auto --centre -0.7436,0.1318 --width 1e-5 --size 800x600 ...
 * </pre>
 *
 * <p>Blank lines and comments are skipped, and so is a damaged line (no tab, no name, or a
 * command line that render refuses), with the reason; every change reads the file again and
 * writes it back whole with those lines as they were, so a bookmark added by another window
 * in between, or a line to mend by hand, is not lost.
 */
final class Bookmarks {
  static final String HEADER =
      "# explore bookmarks: a name, a tab, and the view as a ./render command line";

  /** A bookmark: its name and its render command line. */
  record Bookmark(String name, String commandLine) {}

  /** The bookmarks of the file, and one line for each line skipped. */
  record Read(List<Bookmark> bookmarks, List<String> skipped) {}

  private final Config config;

  Bookmarks(Config config) {
    this.config = config;
  }

  Path file() {
    return config.folder.resolve("bookmarks");
  }

  /** The bookmarks in the file's order; a file that cannot be read is one line skipped. */
  Read read() {
    List<String> lines;
    try {
      lines = Config.read(file());
    } catch (IOException e) {
      return new Read(List.of(), List.of("cannot read " + file() + ": " + e.getMessage()));
    }
    List<Bookmark> out = new ArrayList<>();
    List<String> skipped = new ArrayList<>();
    for (int i = 0; i < lines.size(); i++) {
      String line = lines.get(i);
      if (line.isBlank() || line.startsWith("#")) continue;
      try {
        out.add(parse(line));
      } catch (Options.BadOption e) {
        skipped.add(file() + " line " + (i + 1) + " skipped: " + e.getMessage());
      }
    }
    return new Read(out, skipped);
  }

  /** A line as a bookmark, or why it is not one. */
  static Bookmark parse(String line) throws Options.BadOption {
    int tab = line.indexOf('\t');
    if (tab < 0) throw new Options.BadOption("no tab between a name and a command line");
    String name = line.substring(0, tab).trim();
    String command = line.substring(tab + 1).trim();
    if (name.isEmpty()) throw new Options.BadOption("no name");
    if (!GoTo.isCommandLine(command)) throw new Options.BadOption("not a render command line");
    Options.parse(GoTo.options(command).toArray(new String[0]));
    return new Bookmark(name, command);
  }

  /** A name as a line keeps it: no tabs or line breaks, no blanks around it. */
  static String clean(String name) {
    return name.replaceAll("[\\t\\r\\n]+", " ").trim();
  }

  /** Adds a bookmark at the end, or replaces the one of the same name where it is. */
  void add(String name, String commandLine) throws IOException {
    String line = clean(name) + "\t" + commandLine;
    List<String> out = new ArrayList<>();
    boolean replaced = false;
    for (String l : current()) {
      if (named(l, clean(name))) {
        if (!replaced) out.add(line);
        replaced = true;
      } else {
        out.add(l);
      }
    }
    if (!replaced) out.add(line);
    config.write(file(), out);
  }

  /** Deletes the bookmarks of a name. */
  void delete(String name) throws IOException {
    List<String> out = new ArrayList<>();
    for (String l : current()) {
      if (!named(l, name)) out.add(l);
    }
    config.write(file(), out);
  }

  // The file's lines as they are, with the header first; a file that cannot be read is not
  // written over.
  private List<String> current() throws IOException {
    List<String> lines = new ArrayList<>(Config.read(file()));
    if (lines.isEmpty() || !lines.get(0).equals(HEADER)) lines.add(0, HEADER);
    return lines;
  }

  private static boolean named(String line, String name) {
    int tab = line.indexOf('\t');
    return !line.startsWith("#") && tab >= 0 && line.substring(0, tab).trim().equals(name);
  }
}
