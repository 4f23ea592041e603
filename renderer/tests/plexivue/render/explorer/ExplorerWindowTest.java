package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.awt.Point;
import java.awt.Robot;
import java.awt.event.InputEvent;
import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import javax.imageio.ImageIO;
import javax.swing.JMenu;
import javax.swing.JMenuBar;
import javax.swing.JMenuItem;
import javax.swing.SwingUtilities;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import plexivue.render.cli.Main;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.compute.Memory;
import plexivue.render.compute.Progressive;
import plexivue.render.picture.Options;
import plexivue.render.run.ExitStatus;
import plexivue.render.view.Job;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/** The explorer's window on a real (virtual) display, driven as a user would. */
class ExplorerWindowTest {
  private static final String[] START = {"--size", "120x90", "--iterations", "200"};

  @TempDir Path folder;
  private Explorer explorer;

  @BeforeEach
  void open() throws Exception {
    Options options = Options.parse(START);
    SwingUtilities.invokeAndWait(() -> explorer = Explorer.open(options, folder.resolve("config")));
    awaitFinished();
  }

  @AfterEach
  void close() throws Exception {
    SwingUtilities.invokeAndWait(() -> explorer.window().dispose());
  }

  @Test
  void firstViewIsTheRendererPicturePixelForPixel() throws Exception {
    BufferedImage shown = awaitFinished();
    assertPixelsEqual(render(explorer.view(), "first.png"), shown);
  }

  @Test
  void clickZoomsInTwiceAboutTheClickedPixel() throws Exception {
    View before = onEdt(explorer::view);
    Navigator expected = new Navigator(before, v -> Precision.auto(v).bits);
    View wanted = expected.zoomAbout(30, 20, Navigator.HALF);

    Point origin = onEdt(() -> explorer.canvas().getLocationOnScreen());
    Robot robot = new Robot();
    robot.setAutoDelay(20);
    robot.mouseMove(origin.x + 30, origin.y + 20);
    robot.mousePress(InputEvent.BUTTON1_DOWN_MASK);
    robot.mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
    robot.waitForIdle();

    BufferedImage shown = awaitView(wanted);
    View now = onEdt(explorer::view);
    assertEquals(0, wanted.centreX.compareTo(now.centreX));
    assertEquals(0, wanted.centreY.compareTo(now.centreY));
    assertEquals(0, before.width.multiply(Navigator.HALF).compareTo(now.width));
    assertPixelsEqual(render(now, "click.png"), shown);
  }

  @Test
  void burstOfChangesLeavesOnlyTheLastViewDrawnAndNoWorkerAlive() throws Exception {
    SwingUtilities.invokeAndWait(() -> {
      for (int i = 0; i < 6; i++) {
        explorer.zoomAt(10 + 13 * i, 80 - 11 * i, Navigator.WHEEL_IN);
        explorer.scaleCap(i % 2 == 0);
        explorer.setPalette(Palette.values()[i % Palette.values().length]);
      }
      explorer.back();
      explorer.forward();
    });
    BufferedImage shown = awaitFinished();
    View last = onEdt(explorer::view);
    Job job = onEdt(explorer::job);
    assertEquals(200, job.maxIterations, "200 doubled and halved three times");
    assertPixelsEqual(render(last, "burst.png"), shown);
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
    while (workers() > 0 && System.nanoTime() < deadline) Thread.sleep(100);
    assertEquals(0, workers(), "pool threads outlived the last view");
  }

  @Test
  void aSaveTooLargeForTheHeapIsRefusedAtOnce() throws Exception {
    int side = Options.MAX_SIDE;
    assumeTrue(Memory.refusal(side, side, true) != null,
        "this heap holds the largest picture");
    Path saved = folder.resolve("huge.png");
    SwingUtilities.invokeAndWait(() -> explorer.save(saved, side + "x" + side));
    String said = onEdt(explorer::message);
    assertTrue(said.contains("needs about"), said);
    assertFalse(Files.exists(saved), "nothing written");
  }

  @Test
  void savedPictureIsTheRendererPictureAtTheChosenSize() throws Exception {
    Path saved = folder.resolve("saved.png");
    View view = onEdt(explorer::view);
    // Wider than the menu bar, which sets the window's least width.
    SwingUtilities.invokeAndWait(() -> explorer.save(saved, "600x300"));
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
    while (!Files.exists(saved) && System.nanoTime() < deadline) Thread.sleep(50);
    assertTrue(Files.exists(saved), "saved file");
    assertEquals(1, onEdt(explorer::savesComputed), "another size is computed");
    View sized = new View(view.centreX, view.centreY, view.width, 600, 300);
    assertPixelsEqual(render(sized, "sized.png"), ImageIO.read(saved.toFile()));
    // The saved picture carries its view: the renderer makes it again byte for byte.
    Path again = folder.resolve("again.png");
    java.io.PrintStream quiet = new java.io.PrintStream(java.io.OutputStream.nullOutputStream());
    assertEquals(ExitStatus.OK, Main.run(new String[] {"--from", saved.toString(), "-o", again.toString()},
        quiet, quiet, false));
    assertArrayEquals(Files.readAllBytes(saved), Files.readAllBytes(again));

    // And the explorer reopens it: the same view, the same pixels.
    Options reopen = Options.parse(new String[] {"--from", saved.toString()});
    Explorer second = onEdt(() -> Explorer.open(reopen, folder.resolve("config")));
    try {
      CompletableFuture<BufferedImage> done = new CompletableFuture<>();
      SwingUtilities.invokeAndWait(() -> second.whenFinished(f -> done.complete(
          second.finishedImage())));
      assertPixelsEqual(ImageIO.read(saved.toFile()), done.get(60, TimeUnit.SECONDS));
      View v = onEdt(second::view);
      assertEquals(600, v.pixelsWide);
      assertEquals(300, v.pixelsHigh);
      assertEquals(0, v.centreX.compareTo(view.centreX));
      assertEquals(0, v.width.compareTo(view.width));
      assertTrue(onEdt(() -> second.commandLine(v)).stream().noneMatch(a -> a.equals("--from")),
          "the reopened settings are plain values");
    } finally {
      SwingUtilities.invokeAndWait(() -> second.window().dispose());
    }
  }

  @Test
  void theColouringMenuColoursThePictureAgainFromWhatTheFrameKept() throws Exception {
    Progressive.Frame frame = onEdt(explorer::frame);
    long points = frame.points();
    View v = onEdt(explorer::view);
    Set<List<Integer>> seen = new HashSet<>();
    String period = Controls.INTERIOR_BY_PERIOD;
    // Each item as a user picks it, the colouring it gives and whether the interior is by
    // period: the last two keep shaded and turn the period on and off.
    String[][] picks = {{"distance", "distance", ""}, {"shaded", "shaded", ""},
        {"histogram", "histogram", ""}, {"cyclic", "cyclic", ""}, {"smooth", "smooth", ""},
        {"shaded", "shaded", ""}, {period, "shaded", "period"}, {period, "shaded", ""}};
    for (int k = 0; k < picks.length; k++) {
      String pick = picks[k][0];
      SwingUtilities.invokeAndWait(() -> menuItem("Colouring", pick).doClick());
      Colouring c = onEdt(explorer::colouring);
      String what = c.describe();
      assertSame(frame, onEdt(explorer::frame), what + ": no frame started");
      assertEquals(points, frame.points(), what + ": nothing computed again");
      BufferedImage shown = onEdt(explorer::finishedImage);
      assertNotNull(shown, what);
      List<String> line = onEdt(() -> explorer.commandLine(v));
      assertEquals(picks[k][1], line.get(line.indexOf("--colouring") + 1), line.toString());
      assertEquals(!picks[k][2].isEmpty(), line.contains("period"), line.toString());
      assertPixelsEqual(render(v, "colouring" + k + ".png"), shown);
      seen.add(Arrays.stream(shown.getRGB(0, 0, v.pixelsWide, v.pixelsHigh, null, 0, v.pixelsWide))
          .boxed().toList());
      if (k == 6) {
        // Saved in it: the renderer's file of the same command line, byte for byte.
        Path saved = folder.resolve("saved-period.png");
        SwingUtilities.invokeAndWait(() -> explorer.save(saved, v.pixelsWide + "x" + v.pixelsHigh));
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        while (!Files.exists(saved) && System.nanoTime() < deadline) Thread.sleep(50);
        assertArrayEquals(Files.readAllBytes(folder.resolve("colouring6.png")),
            Files.readAllBytes(saved));
      }
    }
    assertEquals(6, seen.size(), "six colourings, six pictures (the last pick is shaded again)");

    // A frame in flight takes the colouring chosen while it computes.
    SwingUtilities.invokeAndWait(() -> {
      explorer.zoomAt(40, 30, Navigator.HALF);
      menuItem("Colouring", "distance").doClick();
    });
    BufferedImage shown = awaitFinished();
    assertPixelsEqual(render(onEdt(explorer::view), "in-flight.png"), shown);
  }

  @Test
  void withTheHostEngineOnlyTheColouringsOfCountsAreOffered() throws Exception {
    SwingUtilities.invokeAndWait(() -> explorer.window().dispose());
    Options host = Options.parse(new String[] {"--size", "120x90", "--iterations", "200",
        "--engine", "host", "--colouring", "histogram"});
    SwingUtilities.invokeAndWait(() -> explorer = Explorer.open(host, folder.resolve("config")));
    awaitFinished();
    for (String m : new String[] {"smooth", "distance", "shaded", Controls.INTERIOR_BY_PERIOD}) {
      assertFalse(onEdt(() -> menuItem("Colouring", m).isEnabled()), m);
    }
    Progressive.Frame frame = onEdt(explorer::frame);
    SwingUtilities.invokeAndWait(() -> menuItem("Colouring", "cyclic").doClick());
    assertSame(frame, onEdt(explorer::frame));
    View v = onEdt(explorer::view);
    assertPixelsEqual(render(v, "cyclic.png"), onEdt(explorer::finishedImage));
    // Asked for anyway, a colouring of the detail is refused with the reason.
    SwingUtilities.invokeAndWait(() -> explorer.setColouring(Colouring.Method.SMOOTH));
    assertEquals(Colouring.Method.CYCLIC, onEdt(explorer::colouring).method);
    assertTrue(onEdt(explorer::message).contains("row engine"), onEdt(explorer::message));
  }

  // ---- helpers ----

  /** The item of a menu of the menu bar whose label starts with a text. */
  private JMenuItem menuItem(String menu, String label) {
    JMenuBar bar = explorer.window().getJMenuBar();
    for (int i = 0; i < bar.getMenuCount(); i++) {
      JMenu m = bar.getMenu(i);
      if (!m.getText().equals(menu)) continue;
      for (int j = 0; j < m.getItemCount(); j++) {
        JMenuItem it = m.getItem(j);
        if (it != null && it.getText().startsWith(label)) return it;
      }
    }
    throw new AssertionError("no item " + label + " in menu " + menu);
  }

  private static int workers() {
    int n = 0;
    for (Thread t : Thread.getAllStackTraces().keySet()) {
      if (t.getName().matches("explore-\\d+") && t.isAlive()) n++;
    }
    return n;
  }

  /** The picture ./render writes for the explorer's settings over a view. */
  private BufferedImage render(View v, String name) throws Exception {
    Path out = folder.resolve(name);
    List<String> args = new ArrayList<>(onEdt(() -> explorer.commandLine(v)));
    args.add("-o");
    args.add(out.toString());
    java.io.ByteArrayOutputStream sink = new java.io.ByteArrayOutputStream();
    java.io.PrintStream quiet = new java.io.PrintStream(sink, true, "UTF-8");
    int status = Main.run(args.toArray(new String[0]), quiet, quiet, false);
    assertEquals(ExitStatus.OK, status, () -> sink.toString());
    return ImageIO.read(out.toFile());
  }

  private BufferedImage awaitFinished() throws Exception {
    CompletableFuture<BufferedImage> done = new CompletableFuture<>();
    SwingUtilities.invokeAndWait(() -> explorer.whenFinished(f -> done.complete(
        explorer.finishedImage())));
    BufferedImage image = done.get(60, TimeUnit.SECONDS);
    assertNotNull(image);
    return image;
  }

  private BufferedImage awaitView(View wanted) throws Exception {
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
    while (System.nanoTime() < deadline) {
      View now = onEdt(explorer::view);
      if (now.width.compareTo(wanted.width) == 0) return awaitFinished();
      Thread.sleep(20);
    }
    throw new AssertionError("the click did not change the view");
  }

  // f on the event thread, its result or its exception here.
  static <T> T onEdt(java.util.concurrent.Callable<T> f) throws Exception {
    Object[] out = new Object[1];
    Exception[] failed = new Exception[1];
    SwingUtilities.invokeAndWait(() -> {
      try {
        out[0] = f.call();
      } catch (Exception e) {
        failed[0] = e;
      }
    });
    if (failed[0] != null) throw failed[0];
    @SuppressWarnings("unchecked")
    T t = (T) out[0];
    return t;
  }

  private static void assertPixelsEqual(BufferedImage expected, BufferedImage actual) {
    assertEquals(expected.getWidth(), actual.getWidth());
    assertEquals(expected.getHeight(), actual.getHeight());
    int w = expected.getWidth();
    int h = expected.getHeight();
    int[] a = expected.getRGB(0, 0, w, h, null, 0, w);
    int[] b = actual.getRGB(0, 0, w, h, null, 0, w);
    assertArrayEquals(a, b);
    assertTrue(java.util.Arrays.stream(a).distinct().count() > 3, "a picture with structure");
  }
}
