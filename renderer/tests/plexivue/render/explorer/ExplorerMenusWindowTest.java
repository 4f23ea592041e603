package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static plexivue.render.explorer.ExplorerWindowTest.onEdt;

import java.awt.Point;
import java.math.BigDecimal;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import javax.swing.JMenu;
import javax.swing.JMenuItem;
import javax.swing.SwingUtilities;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import plexivue.render.picture.Options;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;
import plexivue.render.view.Places;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/**
 * The explorer's menus and keys on a virtual display, by real input events (xdotool): the
 * bookmarks across a restart, the places, the wheel's zoom, Shift+J and the keys after a
 * dialog.
 */
class ExplorerMenusWindowTest {
  private static final String[] START = {"--size", "120x90", "--iterations", "200"};

  @TempDir Path folder;
  private Explorer explorer;

  private Path config() {
    return folder.resolve("config");
  }

  private void open() throws Exception {
    Options options = Options.parse(START);
    SwingUtilities.invokeAndWait(() -> explorer = Explorer.open(options, config()));
    Input.await("the first view", () -> explorer.finishedImage() != null);
    Input.focus("xdotool", explorer.window());
  }

  private void restart() throws Exception {
    SwingUtilities.invokeAndWait(() -> explorer.window().dispose());
    open();
  }

  @AfterEach
  void close() throws Exception {
    if (explorer != null) SwingUtilities.invokeAndWait(() -> explorer.window().dispose());
  }

  @Test
  void bookmarksAreAddedGoneToAndDeletedAndOutliveTheWindow() throws Exception {
    open();
    click(explorer.canvas(), 30, 20);
    Input.await("zoomed in", () -> explorer.view().width.compareTo(new BigDecimal("1.6")) == 0
        && explorer.finishedImage() != null);
    View marked = onEdt(explorer::view);

    pick("Bookmarks", "Add bookmark");
    Input.dialog("the name dialog");
    xdotool("key", "--clearmodifiers", "ctrl+a");
    xdotool("type", "--delay", "20", "left of the bulb");
    xdotool("key", "Return");
    Path file = config().resolve("bookmarks");
    Input.await("the bookmark written", () -> Files.exists(file)
        && Files.readString(file).contains("left of the bulb\t./render "));
    String line = Files.readAllLines(file).get(1);
    assertEquals(onEdt(explorer::commandText), line.substring(line.indexOf('\t') + 1));

    xdotool("key", "Home");
    Input.await("home", () -> explorer.view().width.compareTo(new BigDecimal("3.2")) == 0);
    pick("Bookmarks", "left of the bulb");
    Input.await("the bookmarked view", () -> sameView(marked, explorer.view()));

    // A damaged line is skipped with a message; the others stay in the menu.
    Files.writeString(file, Files.readString(file) + "broken line without a tab\n");
    restart();
    assertFalse(sameView(marked, onEdt(explorer::view)));
    JMenu menu = Input.menu(explorer.window(), "Bookmarks");
    click(menu, -1, -1);
    JMenuItem again = Input.item(menu, "left of the bulb");
    String said = onEdt(explorer::message);
    assertTrue(said.contains("line 3 skipped"), said);
    click(again, -1, -1);
    Input.await("the bookmarked view after a restart", () -> sameView(marked, explorer.view()));

    pick("Bookmarks", "Delete bookmark");
    JMenu delete = (JMenu) Input.item(Input.menu(explorer.window(), "Bookmarks"), "Delete bookmark");
    click(Input.item(delete, "left of the bulb"), -1, -1);
    Input.await("the bookmark deleted", () -> !Files.readString(file).contains("left of the bulb"));
    assertTrue(Files.readString(file).contains("broken line without a tab"), "kept to mend");
    JMenu marks = Input.menu(explorer.window(), "Bookmarks");
    click(marks, -1, -1);
    Input.item(marks, "Add bookmark");
    assertFalse(Input.items(marks).contains("left of the bulb"), Input.items(marks).toString());
    xdotool("key", "Escape");
  }

  @Test
  void thePlacesMenuGoesToEachPlacesView() throws Exception {
    open();
    pick("Places", "rabbit");
    Input.await("the rabbit", () -> explorer.job().plane == Job.Plane.Z
        && explorer.finishedImage() != null);
    View v = onEdt(explorer::view);
    Job placed = Options.parse(new String[] {"--place", "rabbit", "--size",
        v.pixelsWide + "x" + v.pixelsHigh}).job;
    Job shown = onEdt(explorer::job);
    assertArrayEquals(placed.c, shown.c);
    assertTrue(sameView(placed.view, v));
    String summary = onEdt(explorer::summary);
    assertTrue(summary.startsWith("mandelbrot over z, c " + StatusLine.shorten(
        placed.c[0].toString(), Summary.C_KEEP)), summary);

    // A place on another map, with its palette and colouring.
    pick("Places", "quaternion-star");
    Input.await("the quaternion slice", () -> explorer.job().map == FractalMap.MANDELBROT_QTN);
    Places.Place q = Places.byName("quaternion-star");
    String line = String.join(" ", onEdt(() -> explorer.commandLine(explorer.view())));
    for (int i = 0; i < q.options().size(); i += 2) {
      String option = q.options().get(i);
      if (option.equals("--width") || option.equals("--centre")) continue;
      assertTrue(line.contains(option + " " + q.options().get(i + 1)), option + " in " + line);
    }
    assertEquals(0, onEdt(explorer::view).width.compareTo(new BigDecimal("1e-60")));
    Input.screenshot(explorer.window(), folder, "place-quaternion.png");
  }

  @Test
  void theWheelsZoomIsChosenAndKeptAndJWorksWithShift() throws Exception {
    open();
    pick("View", "Wheel zoom per notch");
    JMenu zooms = (JMenu) Input.item(Input.menu(explorer.window(), "View"), "Wheel zoom");
    click(Input.item(zooms, "\u00d74"), -1, -1);
    Input.await("the factor chosen", () -> explorer.wheelZoom().compareTo(BigDecimal.valueOf(4)) == 0);
    Point p = Input.at(explorer.canvas(), 60, 45);
    xdotool("mousemove", "--sync", Integer.toString(p.x), Integer.toString(p.y));
    xdotool("click", "4");
    Input.await("a notch in", () -> explorer.view().width.compareTo(new BigDecimal("0.8")) == 0);
    restart();
    assertEquals(0, onEdt(explorer::wheelZoom).compareTo(BigDecimal.valueOf(4)));
    assertEquals(List.of("wheel-zoom=4"),
        Files.readAllLines(config().resolve("settings")));

    // Shift+J: the Julia set of the point under the cursor, as J gives it.
    View start = onEdt(explorer::view);
    BigDecimal[] point = new Navigator(start, v -> Precision.auto(v).bits).pixel(30, 20);
    p = Input.at(explorer.canvas(), 30, 20);
    xdotool("mousemove", "--sync", Integer.toString(p.x), Integer.toString(p.y));
    xdotool("key", "shift+j");
    Input.await("the Julia set", () -> explorer.job().plane == Job.Plane.Z);
    Job julia = onEdt(explorer::job);
    assertEquals(0, julia.c[0].compareTo(point[0]));
    assertEquals(0, julia.c[1].compareTo(point[1]));
  }

  @Test
  void afterGoToTheKeysReachThePicture() throws Exception {
    open();
    xdotool("key", "ctrl+g");
    Input.dialog("the go-to dialog");
    xdotool("key", "--clearmodifiers", "ctrl+a");
    xdotool("type", "--delay", "20", " -0.5, 0.25, 0.01");
    xdotool("key", "Return");
    Input.await("the view gone to", () -> explorer.view().width.compareTo(new BigDecimal("0.01")) == 0);
    Input.await("the picture's focus", () -> explorer.canvas().isFocusOwner());
    xdotool("key", "Left");
    Input.await("panned by a tenth", () -> explorer.view().centreX.compareTo(new BigDecimal("-0.501")) == 0);

    // The same after a dialog given up.
    pick("Values", "Set cap");
    Input.dialog("the cap dialog");
    xdotool("key", "Escape");
    Input.await("the picture's focus", () -> explorer.canvas().isFocusOwner());
    xdotool("key", "Right");
    Input.await("panned back", () -> explorer.view().centreX.compareTo(new BigDecimal("-0.5")) == 0);
  }

  @Test
  void savingAtTheSizeOnScreenTakesTheScreensCountsAndTheChooserKeepsItsFolder() throws Exception {
    open();
    click(explorer.canvas(), 70, 30);
    Input.await("zoomed in", () -> explorer.view().width.compareTo(new BigDecimal("1.6")) == 0
        && explorer.finishedImage() != null);
    Path saved = folder.resolve("pictures/saved.png");
    Files.createDirectories(saved.getParent());
    xdotool("key", "ctrl+s");
    javax.swing.JFileChooser chooser = chooser();
    assertEquals(Path.of(System.getProperty("user.dir")).toAbsolutePath(),
        onEdt(() -> chooser.getCurrentDirectory().toPath().toAbsolutePath()),
        "the first save starts in the current folder");
    Input.screenshot(Input.window("the chooser", w -> w instanceof javax.swing.JDialog), folder,
        "chooser.png");
    xdotool("key", "--clearmodifiers", "ctrl+a");
    xdotool("type", "--delay", "10", saved.toString());
    xdotool("key", "Return");
    Input.await("the size dialog", () -> !chooser.isShowing());
    Input.dialog("the size dialog");
    xdotool("key", "Return");
    Input.await("the saved file", () -> Files.exists(saved)
        && explorer.message() != null && explorer.message().startsWith("saved "));
    assertEquals(0, onEdt(explorer::savesComputed), "nothing computed again");

    // The bytes render writes for the explorer's command line.
    List<String> args = new java.util.ArrayList<>(onEdt(() -> explorer.commandLine(explorer.view())));
    Path rendered = folder.resolve("rendered.png");
    args.addAll(List.of("-o", rendered.toString()));
    java.io.PrintStream quiet = new java.io.PrintStream(java.io.OutputStream.nullOutputStream());
    assertEquals(0, plexivue.render.cli.Main.run(args.toArray(new String[0]), quiet, quiet, false));
    assertArrayEquals(Files.readAllBytes(rendered), Files.readAllBytes(saved));

    // The next save starts in the folder of the last.
    xdotool("key", "ctrl+s");
    javax.swing.JFileChooser next = chooser();
    assertEquals(saved.getParent(), onEdt(() -> next.getCurrentDirectory().toPath()));
    xdotool("key", "Escape");
    Input.await("the chooser closed", () -> !next.isShowing());
    Input.await("the picture's focus", () -> explorer.canvas().isFocusOwner());
  }

  // ---- helpers ----

  /** The file chooser of the save dialog, once it shows. */
  private static javax.swing.JFileChooser chooser() throws Exception {
    java.awt.Window w = Input.window("the save dialog", d -> d instanceof javax.swing.JDialog
        && find(((javax.swing.JDialog) d).getContentPane()) != null
        && d.getFocusOwner() instanceof javax.swing.text.JTextComponent);
    return onEdt(() -> find(((javax.swing.JDialog) w).getContentPane()));
  }

  private static javax.swing.JFileChooser find(java.awt.Container c) {
    if (c instanceof javax.swing.JFileChooser) return (javax.swing.JFileChooser) c;
    for (java.awt.Component k : c.getComponents()) {
      if (k instanceof java.awt.Container) {
        javax.swing.JFileChooser f = find((java.awt.Container) k);
        if (f != null) return f;
      }
    }
    return null;
  }

  private static boolean sameView(View a, View b) {
    return a.centreX.compareTo(b.centreX) == 0 && a.centreY.compareTo(b.centreY) == 0
        && a.width.compareTo(b.width) == 0;
  }

  /** Opens a menu of the menu bar and clicks one of its items, as a user does. */
  private void pick(String menu, String item) throws Exception {
    JMenu m = Input.menu(explorer.window(), menu);
    click(m, -1, -1);
    JMenuItem it = Input.item(m, item);
    click(it, -1, -1);
  }

  private static void click(java.awt.Component c, int x, int y) throws Exception {
    Point p = Input.at(c, x, y);
    xdotool("mousemove", "--sync", Integer.toString(p.x), Integer.toString(p.y));
    xdotool("click", "1");
  }

  private static void xdotool(String... args) throws Exception {
    Input.run("xdotool", args);
  }
}
