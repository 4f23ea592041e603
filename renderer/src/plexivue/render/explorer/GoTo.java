package plexivue.render.explorer;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.picture.Options;
import plexivue.render.view.View;

/**
 * What the explorer's Go to dialog reads: a centre and a width ("X, Y, W", or the status
 * line's "centre X, Y   width W"), or a pasted render command line, as render options.
 */
final class GoTo {
  private static final Pattern PLAIN = Pattern.compile(
      "\\s*(?:centre|center)?\\s*([^\\s,]+)\\s*,\\s*([^\\s,]+)\\s*(?:,|\\s)\\s*(?:width)?\\s*([^\\s,]+)\\s*");

  private GoTo() {}

  /**
   * Where a text goes: the settings, palette and colouring there, and the view at the window's
   * size.
   */
  record Target(Map<String, String> settings, Palette palette, Colouring colouring, View view) {}

  /**
   * The view a text gives at a window's size: a centre and a width under the current settings,
   * palette and colouring, or a render command line's view, settings, palette and colouring
   * (the current palette, or colouring, when it names none of its options); its size and
   * output do not apply.
   */
  static Target read(String text, Map<String, String> settings, Palette palette,
      Colouring colouring, int w, int h) throws Options.BadOption {
    List<String> view = options(text);
    Map<String, String> there = settings;
    if (isCommandLine(text)) {
      Options pasted = Options.parse(view.toArray(new String[0]));
      if (pasted.help || pasted.list || pasted.version) {
        throw new Options.BadOption("go to needs a view, not --help, --list or --version");
      }
      there = Explorer.settingsOf(pasted);
      // A place's palette and colouring count as given.
      Map<String, String> given = Explorer.withPlace(pasted.given);
      if (given.containsKey("--palette")) palette = pasted.palette;
      if (Explorer.COLOURING_OPTIONS.stream().anyMatch(given::containsKey)) {
        colouring = pasted.saved.colouring;
      }
      View grid = pasted.job.view;
      view = List.of("--centre", grid.centreX + "," + grid.centreY, "--width",
          grid.width.toString());
    }
    List<String> args = new ArrayList<>();
    for (Map.Entry<String, String> s : there.entrySet()) {
      args.add(s.getKey());
      args.add(s.getValue());
    }
    args.addAll(view);
    args.add("--size");
    args.add(w + "x" + h);
    return new Target(new LinkedHashMap<>(there), palette, colouring,
        Options.parse(args.toArray(new String[0])).job.view);
  }

  /** Whether the text is a command line (it has options) rather than a centre and a width. */
  static boolean isCommandLine(String text) {
    return text.contains("--");
  }

  /**
   * The render options of a text: a command line's words after the program's name, or
   * --centre and --width for a centre and a width.
   */
  static List<String> options(String text) throws Options.BadOption {
    if (!isCommandLine(text)) {
      Matcher m = PLAIN.matcher(text);
      if (!m.matches()) {
        throw new Options.BadOption("go to needs a centre and a width, like -0.75, 0.1, 1e-5,"
            + " or a render command line");
      }
      return List.of("--centre", m.group(1) + "," + m.group(2), "--width", m.group(3));
    }
    List<String> words = words(text);
    if (!words.isEmpty() && !words.get(0).startsWith("-")) words.remove(0);
    return words;
  }

  /**
   * The words of a line as a POSIX shell splits them: blanks separate, single quotes keep
   * everything, double quotes and backslashes as the shell reads them; a backslash before a
   * line break joins the lines.
   */
  static List<String> words(String line) throws Options.BadOption {
    List<String> out = new ArrayList<>();
    StringBuilder word = new StringBuilder();
    boolean inWord = false;
    for (int i = 0; i < line.length(); i++) {
      char ch = line.charAt(i);
      if (ch == '\'') {
        int end = line.indexOf('\'', i + 1);
        if (end < 0) throw new Options.BadOption("unmatched ' in the command line");
        word.append(line, i + 1, end);
        i = end;
        inWord = true;
      } else if (ch == '"') {
        i++;
        for (; i < line.length() && line.charAt(i) != '"'; i++) {
          char q = line.charAt(i);
          if (q == '\\' && i + 1 < line.length() && "\"\\$`\n".indexOf(line.charAt(i + 1)) >= 0) {
            q = line.charAt(++i);
            if (q == '\n') continue;
          }
          word.append(q);
        }
        if (i >= line.length()) throw new Options.BadOption("unmatched \" in the command line");
        inWord = true;
      } else if (ch == '\\' && i + 1 < line.length()) {
        char next = line.charAt(++i);
        if (next != '\n') {
          word.append(next);
          inWord = true;
        }
      } else if (Character.isWhitespace(ch)) {
        if (inWord) out.add(word.toString());
        word.setLength(0);
        inWord = false;
      } else {
        word.append(ch);
        inWord = true;
      }
    }
    if (inWord) out.add(word.toString());
    return out;
  }
}
