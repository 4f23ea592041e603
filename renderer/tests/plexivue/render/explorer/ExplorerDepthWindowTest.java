package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.math.BigDecimal;
import java.nio.file.Path;
import java.util.concurrent.Callable;
import java.util.concurrent.TimeUnit;
import javax.imageio.ImageIO;
import javax.swing.SwingUtilities;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import plexivue.render.cli.Main;
import plexivue.render.compute.Progressive;
import plexivue.render.files.Png;
import plexivue.render.picture.Options;
import plexivue.render.run.ExitStatus;
import plexivue.render.view.Cap;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/**
 * The explorer at depth on a virtual display, driven by real input events (xdotool): the
 * wheel down to width 1e-30, the cap raised by the picture alone, the Julia key and Back.
 */
class ExplorerDepthWindowTest {
  // Every sample near this point escapes at about 8000 at these widths, above where the
  // automatic cap starts: without raising, a flat picture at the cap.
  private static final String CENTRE = "-0.7436438870371587,0.1318259042053120";
  /** 1e-30 × 1.25^21: 21 wheel notches (× 0.8 each, exact) from here reach 1e-30. */
  private static final String START_WIDTH = "1.08420217248550443400745280086994171142578125e-28";
  private static final long TIMEOUT = TimeUnit.SECONDS.toNanos(120);

  @TempDir Path folder;
  private Explorer explorer;

  private void open(String... args) throws Exception {
    Options options = Options.parse(args);
    SwingUtilities.invokeAndWait(() -> explorer = Explorer.open(options, folder.resolve("config")));
    await("the first view finished", () -> explorer.finishedImage() != null);
  }

  @AfterEach
  void close() throws Exception {
    if (explorer != null) SwingUtilities.invokeAndWait(() -> explorer.window().dispose());
  }

  @Test
  void wheelToDepthThenJuliaOfThePointAndBack() throws Exception {
    // A low window: every sample at this depth costs some 15000 passes.
    open("--centre", CENTRE, "--width", START_WIDTH, "--size", "120x30");
    Point origin = ExplorerWindowTest.onEdt(() -> explorer.canvas().getLocationOnScreen());
    xdotool("mousemove", "--sync", Integer.toString(origin.x + 60), Integer.toString(origin.y + 15));
    xdotool("click", "--repeat", "21", "--delay", "15", "4");
    BigDecimal deep = new BigDecimal("1e-30");
    await("the wheel reached width 1e-30", () -> explorer.view().width.compareTo(deep) == 0
        && explorer.finishedImage() != null);
    View c = ExplorerWindowTest.onEdt(explorer::view);
    Job job = ExplorerWindowTest.onEdt(explorer::job);
    String where = ExplorerWindowTest.onEdt(() -> explorer.where().text());
    assertTrue(where.contains("width 1e-30   \u00d73.2e30"), where);
    int start = ExplorerWindowTest.onEdt(explorer::startCap);
    assertEquals(Cap.auto(deep, new BigDecimal("3.2")), start);
    assertTrue(job.maxIterations > start, "the cap was raised by the picture: " + job.maxIterations);
    screenshot("deep.png");
    // ./render --iterations auto raises it the same way: the same cap, the same pixels.
    assertEquals(job.maxIterations, assertSameAsRender(c));

    // J over a pixel: the z plane with c that pixel's sampled point.
    BigDecimal[] point = new Navigator(c, v -> Precision.auto(v).bits).pixel(30, 20);
    xdotool("mousemove", "--sync", Integer.toString(origin.x + 30), Integer.toString(origin.y + 20));
    xdotool("key", "j");
    await("the Julia set", () -> explorer.job().plane == Job.Plane.Z
        && explorer.finishedImage() != null);
    Job julia = ExplorerWindowTest.onEdt(explorer::job);
    assertEquals(0, julia.c[0].compareTo(point[0]), julia.c[0] + " for " + point[0]);
    assertEquals(0, julia.c[1].compareTo(point[1]), julia.c[1] + " for " + point[1]);
    assertEquals(0, julia.view.width.compareTo(new BigDecimal(julia.map.shape.zWidth)));
    screenshot("julia.png");

    // Back: the view over c again, at the same depth.
    xdotool("key", "BackSpace");
    await("back over c", () -> explorer.job().plane == Job.Plane.C);
    View back = ExplorerWindowTest.onEdt(explorer::view);
    assertEquals(0, back.width.compareTo(deep));
    assertEquals(0, back.centreX.compareTo(c.centreX));
    assertEquals(0, back.centreY.compareTo(c.centreY));

    // A click on the line of where the view is: every digit of it, selected to copy.
    Rectangle field = ExplorerWindowTest.onEdt(() -> {
      javax.swing.JTextField f = explorer.where().centreField();
      return new Rectangle(f.getLocationOnScreen(), f.getSize());
    });
    xdotool("mousemove", "--sync", Integer.toString(field.x + 20),
        Integer.toString(field.y + field.height / 2));
    xdotool("click", "1");
    String whole = "centre " + c.centreX + ", " + c.centreY + "   width " + c.width;
    await("the whole view selected", () -> whole.equals(
        explorer.where().centreField().getSelectedText()));
    assertEquals(whole, ExplorerWindowTest.onEdt(() -> explorer.where().centreField().getToolTipText()));
  }

  @Test
  void pointMenuGivesTheJuliaSetAndGoToTakesACommandLineBackReturns() throws Exception {
    open("--size", "120x90");
    View start = ExplorerWindowTest.onEdt(explorer::view);
    Point origin = ExplorerWindowTest.onEdt(() -> explorer.canvas().getLocationOnScreen());
    xdotool("mousemove", "--sync", Integer.toString(origin.x + 40), Integer.toString(origin.y + 30));
    xdotool("keydown", "ctrl", "click", "3", "keyup", "ctrl");
    await("the menu of the point", () -> explorer.pointMenu() != null
        && explorer.pointMenu().isShowing());
    Rectangle item = ExplorerWindowTest.onEdt(() -> {
      java.awt.Component first = explorer.pointMenu().getComponent(0);
      return new Rectangle(first.getLocationOnScreen(), first.getSize());
    });
    xdotool("mousemove", "--sync", Integer.toString(item.x + item.width / 2),
        Integer.toString(item.y + item.height / 2));
    xdotool("click", "1");
    await("the Julia set", () -> explorer.job().plane == Job.Plane.Z);
    BigDecimal[] point = new Navigator(start, v -> Precision.auto(v).bits).pixel(40, 30);
    Job julia = ExplorerWindowTest.onEdt(explorer::job);
    assertEquals(0, julia.c[0].compareTo(point[0]));
    assertEquals(0, julia.c[1].compareTo(point[1]));
    assertEquals(0, julia.view.width.compareTo(new BigDecimal(julia.map.shape.zWidth)),
        "the z plane's default view, not a zoom (the right click opened the menu only)");

    // A pasted command line: its map, settings, palette and view; Back returns to the Julia set.
    SwingUtilities.invokeAndWait(() -> explorer.goTo("./render --map mandelcube --centre"
        + " '0.1,0.2' --width 0.5 --iterations 300 --palette fire --size 9x9 -o x.png"));
    Job cube = ExplorerWindowTest.onEdt(explorer::job);
    assertEquals(FractalMap.byName("mandelcube"), cube.map);
    assertEquals(Job.Plane.C, cube.plane);
    assertEquals(300, cube.maxIterations);
    assertEquals(0, cube.view.width.compareTo(new BigDecimal("0.5")));
    assertEquals(start.pixelsWide, cube.view.pixelsWide, "the window's size, not the pasted one");
    // The status line's whole view, given back, is the same view.
    String full = ExplorerWindowTest.onEdt(() -> explorer.where().full());
    SwingUtilities.invokeAndWait(() -> explorer.goTo(full));
    View again = ExplorerWindowTest.onEdt(explorer::view);
    assertEquals(0, again.centreX.compareTo(new BigDecimal("0.1")));
    assertEquals(0, again.centreY.compareTo(new BigDecimal("0.2")));
    xdotool("key", "BackSpace");
    xdotool("key", "BackSpace");
    await("back at the Julia set", () -> explorer.job().plane == Job.Plane.Z
        && explorer.job().map == julia.map);
    assertEquals(0, ExplorerWindowTest.onEdt(explorer::job).c[0].compareTo(point[0]));
  }

  @Test
  void aDeepViewShowsItsPictureWhileItsCapIsRaisedAndItsTimeCountsEveryFrame() throws Exception {
    // Two threads: the raise lasts long enough to be watched.
    open("--size", "160x120", "--threads", "2");
    java.util.List<Progressive.Frame> frames = new java.util.ArrayList<>();
    // Every sample of this view reaches the cap it starts from: at that cap it is all interior,
    // the picture the explorer showed (black) until the raised cap's picture was done.
    SwingUtilities.invokeAndWait(() -> {
      explorer.goTo(CENTRE.replace(",", ", ") + ", 1e-30");
      frames.add(explorer.frame());
    });
    int inside = ExplorerWindowTest.onEdt(() -> explorer.palette().colour(1, 1)) & 0xFFFFFF;
    long mostShown = 0;
    while (true) {
      Object[] seen = ExplorerWindowTest.onEdt(() -> {
        Progressive.Frame f = explorer.frame();
        java.awt.image.BufferedImage shown = explorer.shownImage();
        long outside = f.seeded && !f.finished()
            ? java.util.Arrays.stream(shown.getRGB(0, 0, shown.getWidth(), shown.getHeight(), null,
                0, shown.getWidth())).filter(c -> (c & 0xFFFFFF) != inside).count() : 0;
        return new Object[] {f, outside, explorer.finishedImage() != null};
      });
      Progressive.Frame f = (Progressive.Frame) seen[0];
      if (!frames.contains(f)) frames.add(f);
      if ((long) seen[1] > mostShown) {
        if (mostShown == 0) screenshot("raising.png");
        mostShown = (long) seen[1];
      }
      if ((boolean) seen[2]) break;
      Thread.sleep(20);
    }
    Progressive.Frame first = frames.get(0);
    assertTrue(frames.size() >= 2 && frames.get(1).seeded, "the cap was raised");
    assertTrue(java.util.Arrays.stream(first.counts()).allMatch(n -> n >= first.job().maxIterations),
        "all at the lower cap");
    assertTrue(mostShown > 0, "while the cap was raised the window showed its passes");

    // The time shown is the view's since it was asked for: every frame's, the raises too.
    double sum = frames.stream().mapToDouble(Progressive.Frame::seconds).sum();
    double shown = ExplorerWindowTest.onEdt(explorer::viewSeconds);
    assertTrue(shown >= sum, shown + " s shown for frames of " + sum + " s");
    String summary = ExplorerWindowTest.onEdt(explorer::summary);
    assertTrue(summary.contains("done " + plexivue.render.compute.Progress.seconds(shown)), summary);
  }

  // ---- helpers ----

  /** Checks the explorer's finished picture against ./render's; returns render's cap. */
  private int assertSameAsRender(View v) throws Exception {
    Path out = folder.resolve("render.png");
    java.util.List<String> args = new java.util.ArrayList<>(ExplorerWindowTest.onEdt(() -> explorer.commandLine(v)));
    assertTrue(args.containsAll(java.util.List.of("--iterations", "auto")), args.toString());
    args.add("-o");
    args.add(out.toString());
    java.io.ByteArrayOutputStream sink = new java.io.ByteArrayOutputStream();
    java.io.PrintStream quiet = new java.io.PrintStream(sink, true, "UTF-8");
    assertEquals(ExitStatus.OK, Main.run(args.toArray(new String[0]), quiet, quiet, false),
        () -> sink.toString());
    java.awt.image.BufferedImage expected = ImageIO.read(out.toFile());
    java.awt.image.BufferedImage shown = ExplorerWindowTest.onEdt(explorer::finishedImage);
    int w = expected.getWidth();
    int h = expected.getHeight();
    assertEquals(w, shown.getWidth());
    assertEquals(h, shown.getHeight());
    org.junit.jupiter.api.Assertions.assertArrayEquals(expected.getRGB(0, 0, w, h, null, 0, w),
        shown.getRGB(0, 0, w, h, null, 0, w));
    String cap = Png.readText(out).stream().filter(t -> t.keyword().equals("plexivue.cap"))
        .findFirst().orElseThrow().text();
    return Integer.parseInt(cap.substring("auto ".length()));
  }

  private static void xdotool(String... args) throws Exception {
    String[] command = new String[args.length + 1];
    command[0] = "xdotool";
    System.arraycopy(args, 0, command, 1, args.length);
    Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
    String said = new String(p.getInputStream().readAllBytes());
    assertEquals(0, p.waitFor(), String.join(" ", command) + ": " + said);
  }

  private void screenshot(String name) throws Exception {
    Rectangle r = ExplorerWindowTest.onEdt(() -> {
      Point at = explorer.window().getLocationOnScreen();
      return new Rectangle(at, explorer.window().getSize());
    });
    ImageIO.write(new Robot().createScreenCapture(r), "png", folder.resolve(name).toFile());
    String keep = System.getProperty("pv.screenshots");
    if (keep != null) {
      java.nio.file.Files.copy(folder.resolve(name), Path.of(keep, name),
          java.nio.file.StandardCopyOption.REPLACE_EXISTING);
    }
  }

  private static void await(String what, Callable<Boolean> condition) throws Exception {
    long deadline = System.nanoTime() + TIMEOUT;
    while (System.nanoTime() < deadline) {
      if (ExplorerWindowTest.onEdt(condition)) return;
      Thread.sleep(20);
    }
    throw new AssertionError("timed out waiting for " + what);
  }
}
