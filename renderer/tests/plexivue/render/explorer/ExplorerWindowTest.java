package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.awt.Point;
import java.awt.Robot;
import java.awt.event.InputEvent;
import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import javax.imageio.ImageIO;
import javax.swing.SwingUtilities;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import plexivue.render.cli.Main;
import plexivue.render.colour.Palette;
import plexivue.render.compute.Memory;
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
    SwingUtilities.invokeAndWait(() -> explorer = Explorer.open(options));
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
    assumeTrue(Memory.refusal(side, side) != null,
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
    SwingUtilities.invokeAndWait(() -> explorer.save(saved, "400x300"));
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
    while (!Files.exists(saved) && System.nanoTime() < deadline) Thread.sleep(50);
    assertTrue(Files.exists(saved), "saved file");
    View sized = new View(view.centreX, view.centreY, view.width, 400, 300);
    assertPixelsEqual(render(sized, "sized.png"), ImageIO.read(saved.toFile()));
    // The saved picture carries its view: the renderer makes it again byte for byte.
    Path again = folder.resolve("again.png");
    java.io.PrintStream quiet = new java.io.PrintStream(java.io.OutputStream.nullOutputStream());
    assertEquals(ExitStatus.OK, Main.run(new String[] {"--from", saved.toString(), "-o", again.toString()},
        quiet, quiet, false));
    assertArrayEquals(Files.readAllBytes(saved), Files.readAllBytes(again));

    // And the explorer reopens it: the same view, the same pixels.
    Options reopen = Options.parse(new String[] {"--from", saved.toString()});
    Explorer second = onEdt(() -> Explorer.open(reopen));
    try {
      CompletableFuture<BufferedImage> done = new CompletableFuture<>();
      SwingUtilities.invokeAndWait(() -> second.whenFinished(f -> done.complete(
          second.finishedImage())));
      assertPixelsEqual(ImageIO.read(saved.toFile()), done.get(60, TimeUnit.SECONDS));
      View v = onEdt(second::view);
      assertEquals(400, v.pixelsWide);
      assertEquals(300, v.pixelsHigh);
      assertEquals(0, v.centreX.compareTo(view.centreX));
      assertEquals(0, v.width.compareTo(view.width));
      assertTrue(onEdt(() -> second.commandLine(v)).stream().noneMatch(a -> a.equals("--from")),
          "the reopened settings are plain values");
    } finally {
      SwingUtilities.invokeAndWait(() -> second.window().dispose());
    }
  }

  // ---- helpers ----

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
