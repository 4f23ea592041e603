package plexivue.render;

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
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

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

  @BeforeEach
  void open() throws Exception {
    Options options = Options.parse(new String[] {"--centre", CENTRE, "--width", START_WIDTH,
        "--size", "120x90"});
    SwingUtilities.invokeAndWait(() -> explorer = Explorer.open(options));
    await("the first view finished", () -> explorer.finishedImage() != null);
  }

  @AfterEach
  void close() throws Exception {
    SwingUtilities.invokeAndWait(() -> explorer.window().dispose());
  }

  @Test
  void wheelToDepthThenJuliaOfThePointAndBack() throws Exception {
    Point origin = onEdt(() -> explorer.canvas().getLocationOnScreen());
    xdotool("mousemove", "--sync", Integer.toString(origin.x + 60), Integer.toString(origin.y + 45));
    xdotool("click", "--repeat", "21", "--delay", "15", "4");
    BigDecimal deep = new BigDecimal("1e-30");
    await("the wheel reached width 1e-30", () -> explorer.view().width.compareTo(deep) == 0
        && explorer.finishedImage() != null);
    View c = onEdt(explorer::view);
    Job job = onEdt(explorer::job);
    String where = onEdt(() -> explorer.where().text());
    assertTrue(where.contains("width 1e-30   \u00d73.2e30"), where);
    int start = onEdt(explorer::startCap);
    assertEquals(Cap.auto(deep, new BigDecimal("3.2")), start);
    assertTrue(job.maxIterations > start, "the cap was raised by the picture: " + job.maxIterations);
    screenshot("deep.png");

    // J over a pixel: the z plane with c that pixel's sampled point.
    BigDecimal[] point = new Navigator(c, v -> Precision.auto(v).bits).pixel(30, 20);
    xdotool("mousemove", "--sync", Integer.toString(origin.x + 30), Integer.toString(origin.y + 20));
    xdotool("key", "j");
    await("the Julia set", () -> explorer.job().plane == Job.Plane.Z
        && explorer.finishedImage() != null);
    Job julia = onEdt(explorer::job);
    assertEquals(0, julia.c[0].compareTo(point[0]), julia.c[0] + " for " + point[0]);
    assertEquals(0, julia.c[1].compareTo(point[1]), julia.c[1] + " for " + point[1]);
    assertEquals(0, julia.view.width.compareTo(new BigDecimal(julia.map.shape.zWidth)));
    screenshot("julia.png");

    // Back: the view over c again, at the same depth.
    xdotool("key", "BackSpace");
    await("back over c", () -> explorer.job().plane == Job.Plane.C);
    View back = onEdt(explorer::view);
    assertEquals(0, back.width.compareTo(deep));
    assertEquals(0, back.centreX.compareTo(c.centreX));
    assertEquals(0, back.centreY.compareTo(c.centreY));
  }

  // ---- helpers ----

  private static void xdotool(String... args) throws Exception {
    String[] command = new String[args.length + 1];
    command[0] = "xdotool";
    System.arraycopy(args, 0, command, 1, args.length);
    Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
    String said = new String(p.getInputStream().readAllBytes());
    assertEquals(0, p.waitFor(), String.join(" ", command) + ": " + said);
  }

  private void screenshot(String name) throws Exception {
    Rectangle r = onEdt(() -> {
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
      if (onEdt(condition)) return;
      Thread.sleep(20);
    }
    throw new AssertionError("timed out waiting for " + what);
  }

  private static <T> T onEdt(Callable<T> f) throws Exception {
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
}
