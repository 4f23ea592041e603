package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import plexivue.render.picture.Options;
import plexivue.render.view.View;

/** The bookmarks file and the settings beside it, without a window. */
class BookmarksTest {
  private static final String DEEP = "-0.74364388703715870475219150611477398,"
      + "0.13182590420531197049313205638513889";

  @TempDir Path home;

  @Test
  void theFolderIsXdgConfigHomesOrHomesDotConfig() {
    assertEquals(Path.of("/x/cfg/plexivue-explore"),
        Config.folder(Map.of("XDG_CONFIG_HOME", "/x/cfg", "HOME", "/home/u")));
    // Unset, empty or relative: the default.
    for (Map<String, String> env : List.of(Map.of("HOME", "/home/u"),
        Map.of("XDG_CONFIG_HOME", "", "HOME", "/home/u"),
        Map.of("XDG_CONFIG_HOME", "cfg", "HOME", "/home/u"))) {
      assertEquals(Path.of("/home/u/.config/plexivue-explore"), Config.folder(env), env.toString());
    }
  }

  @Test
  void addReadReplaceAndDeleteKeepEveryDigitAndTheLinesToMend() throws Exception {
    Config config = new Config(home.resolve("cfg/plexivue-explore"));
    Bookmarks marks = new Bookmarks(config);
    assertEquals(List.of(), marks.read().bookmarks(), "no file: no bookmarks");

    String deep = "./render --iterations auto --centre " + DEEP + " --width 1e-33 --size 80x60"
        + " --palette fire --colouring smooth";
    marks.add("deep\tone\n", deep);
    marks.add("home", "./render --size 80x60");
    assertEquals("rwx------", PosixFilePermissions.toString(
        Files.getPosixFilePermissions(config.folder)), "the folder is the user's alone");
    List<Bookmarks.Bookmark> read = marks.read().bookmarks();
    assertEquals(List.of("deep one", "home"), read.stream().map(Bookmarks.Bookmark::name).toList());
    View v = Options.parse(GoTo.options(read.get(0).commandLine()).toArray(new String[0])).job.view;
    assertEquals(DEEP, v.centreX + "," + v.centreY);

    // Damaged lines are skipped with their line numbers and stay as they were.
    Path file = marks.file();
    List<String> lines = new java.util.ArrayList<>(Files.readAllLines(file));
    lines.add("no tab here");
    lines.add("bad map\t./render --map nosuch");
    lines.add("\t./render --width 1");
    lines.add("quote\t./render --centre '0,0");
    Files.write(file, lines);
    Bookmarks.Read damaged = marks.read();
    assertEquals(2, damaged.bookmarks().size());
    assertEquals(4, damaged.skipped().size(), damaged.skipped().toString());
    assertTrue(damaged.skipped().get(0).contains("line 4 skipped"), damaged.skipped().get(0));
    assertTrue(damaged.skipped().get(1).contains("unknown map nosuch"), damaged.skipped().get(1));

    marks.add("home", "./render --size 80x60 --width 2");
    marks.delete("deep one");
    List<String> after = Files.readAllLines(file, StandardCharsets.UTF_8);
    assertEquals(List.of(Bookmarks.HEADER, "home\t./render --size 80x60 --width 2", "no tab here",
        "bad map\t./render --map nosuch", "\t./render --width 1", "quote\t./render --centre '0,0"),
        after, "replaced in place, deleted, the damaged lines kept");
    try (var left = Files.list(config.folder)) {
      assertEquals(List.of(file), left.toList(), "no temporary file left");
    }
  }

  @Test
  void settingsKeepTheirOtherLines() throws Exception {
    Config config = new Config(home.resolve("plexivue-explore"));
    assertEquals(null, config.setting(Config.WHEEL_ZOOM));
    Files.createDirectories(config.folder);
    Files.write(config.settingsFile(), List.of("# mine", "colour=blue", "wheel-zoom=4"));
    assertEquals("4", config.setting(Config.WHEEL_ZOOM));
    config.set(Config.WHEEL_ZOOM, "10");
    assertEquals(List.of("# mine", "colour=blue", "wheel-zoom=10"),
        Files.readAllLines(config.settingsFile()));
  }
}
