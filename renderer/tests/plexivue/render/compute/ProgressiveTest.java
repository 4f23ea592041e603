package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.picture.Options;
import plexivue.render.picture.Pictures;
import plexivue.render.picture.SavedView;
import plexivue.render.view.Cap;
import plexivue.render.view.Job;

/** The explorer's passes, headless: what they compute and what they leave painted. */
class ProgressiveTest {
  /** The colours of a palette and colouring, as the explorer paints them. */
  private record Paint(Palette palette, Colouring colouring) implements Progressive.Painter {
    @Override
    public Progressive.Colours colours(int[] counts, int cap, EscapeDetail detail) {
      Colouring.Lookup l = colouring.lookup(counts, cap, palette);
      return detail == null ? (c, d, i) -> l.colour(c[i]) : l::colour;
    }

    @Override
    public int first(int count, int cap) {
      return palette.colour(count, cap);
    }
  }

  private static Paint paint(Options o) {
    return new Paint(o.palette, o.saved.colouring);
  }

  // 141 columns: the last pass computes its rows in blocks of 64, 64 and 13 samples. The
  // default centre lies on the real axis, where the renderer mirrors rows the passes compute.
  @ParameterizedTest(name = "{0} {1}, {2} engine")
  @CsvSource({"histogram, flat, ROWS", "cyclic, flat, ROWS", "smooth, flat, ROWS",
      "distance, period, ROWS", "shaded, flat, ROWS", "histogram, flat, HOST"})
  void theLastPassLeavesTheRendererCountsDetailAndPicture(String colouring, String interior,
      Engine engine) throws Exception {
    try (Progressive progressive = new Progressive(3, engine)) {
      Progressive.Painter painter = null;
      // A view before it, of another width, lends its colours to the first pass.
      for (String width : new String[] {"3.5", "3.2"}) {
        Options view = Options.parse(new String[] {"--size", "141x37", "--iterations", "150",
            "--colouring", colouring, "--interior", interior, "--density", "1.5",
            "--width", width});
        if (painter == null) painter = paint(view);
        Progressive.Frame f = finish(progressive.start(view.job, painter, null, null, x -> {}));
        EscapeDetail rendered =
            engine == Engine.ROWS ? new EscapeDetail(view.job, true, true) : null;
        assertArrayEquals(Renderer.render(view.job, 2, (d, t) -> {}, engine, rendered),
            f.counts(), "width " + width);
        if (rendered == null) {
          assertNull(f.detail());
        } else {
          assertSameDetail(rendered, f.detail());
          assertTrue(Arrays.stream(rendered.period).anyMatch(p -> p > 0), "periods found");
          assertTrue(Arrays.stream(rendered.continuous).filter(Double::isFinite).count() > 1000);
        }
        int[] expected = pixels(Pictures.image(view.saved, f.counts(), f.detail()));
        assertArrayEquals(expected, f.rgb, "width " + width);
        assertTrue(Arrays.stream(expected).distinct().count() > 10);
      }
    }
  }

  @Test
  void aSeededFrameComputesOnlyTheSamplesAtTheCapAndKeepsTheOthersDetail() throws Exception {
    Options low = Options.parse(new String[] {"--size", "120x40", "--iterations", "40"});
    Job high = low.job.withCap(400);
    try (Progressive progressive = new Progressive(3)) {
      Progressive.Frame below = finish(progressive.start(low.job, paint(low), x -> {}));
      double[] belowContinuous = below.detail().continuous.clone();
      int[] seed = Cap.Raising.kept(below.counts(), 40, Progressive.NOT_COMPUTED);
      long atCap = Arrays.stream(below.counts()).filter(c -> c >= 40).count();
      assertTrue(atCap > 100 && atCap < seed.length - 1000, atCap + " samples at the cap");

      Progressive.Frame raised =
          finish(progressive.start(high, paint(low), seed, below.detail(), x -> {}));
      assertEquals(atCap, raised.work());
      assertEquals(atCap, raised.points(), "only the samples at the old cap computed");
      EscapeDetail rendered = new EscapeDetail(high, true, true);
      assertArrayEquals(Renderer.render(high, 2, (d, t) -> {}, Engine.ROWS, rendered),
          raised.counts());
      assertSameDetail(rendered, raised.detail());
      // The frame below, whose picture the explorer shows meanwhile, is left as it was.
      assertArrayEquals(bits(belowContinuous), bits(below.detail().continuous));
    }
  }

  /**
   * A raise of a finished frame's cap: the samples seen to repeat take the new cap without a
   * pass, the others go on from their kept states in the native job the two frames share, and
   * the counts and detail are a frame's at the higher cap from pass 0. The native job is
   * closed once both frames are done with it.
   */
  @Test
  void aRaisedFrameGoesOnFromTheKeptStatesAndSkipsTheSettledSamples() throws Exception {
    Options low = Options.parse(new String[] {"--size", "120x40", "--iterations", "300"});
    try (Progressive progressive = new Progressive(3)) {
      Progressive.Frame below = finish(progressive.start(low.job, paint(low), x -> {}));
      long atCap = Arrays.stream(below.counts()).filter(c -> c >= 300).count();
      byte[] settled = below.settled();
      long repeating = 0;
      for (int i = 0; i < settled.length; i++) {
        if (settled[i] != 0) {
          assertEquals(300, below.counts()[i]);
          repeating++;
        }
      }
      assertTrue(repeating > 0 && repeating < atCap, repeating + " of " + atCap + " seen to repeat");
      Progressive.Frame raised = finish(progressive.raise(below, 3000, paint(low), x -> {}));
      assertEquals(atCap - repeating, raised.points(), "only the samples that may yet escape");
      Job high = low.job.withCap(3000);
      EscapeDetail rendered = new EscapeDetail(high, true, true);
      assertArrayEquals(Renderer.render(high, 2, (d, t) -> {}, Engine.ROWS, rendered),
          raised.counts());
      assertSameDetail(rendered, raised.detail());
      assertTrue(raised.samples == below.samples, "one native job");
      progressive.start(low.job, paint(low), x -> {});
      long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
      while (!NativeRowsTest.closed(below.samples.nativeJob())) {
        assertTrue(System.nanoTime() < deadline, "the shared job still open");
        Thread.sleep(10);
      }
    }
  }

  @Test
  void aNewPainterRepaintsAFrameInFlightAndAFinishedOne() throws Exception {
    Options o = Options.parse(new String[] {"--size", "160x90", "--iterations", "300",
        "--colouring", "histogram"});
    Palette palette = o.palette;
    Colouring shaded = o.saved.colouring.with(Colouring.Method.SHADED);
    Colouring distance = o.saved.colouring.with(Colouring.Method.DISTANCE)
        .with(Colouring.Interior.PERIOD);
    try (Progressive progressive = new Progressive(2)) {
      CompletableFuture<Progressive.Frame> done = new CompletableFuture<>();
      Progressive.Frame f = progressive.start(o.job, paint(o), done::complete);
      f.paintWith(new Paint(palette, shaded));
      done.get(60, TimeUnit.SECONDS);
      assertArrayEquals(picture(o.job, palette, shaded, f), f.rgb, "painted while in flight");
      f.paintWith(new Paint(palette, distance));
      assertArrayEquals(picture(o.job, palette, distance, f), f.rgb, "painted once finished");
    }
  }

  @Test
  void everyFrameClosesItsNativeJobAbandonedOrFinished() throws Exception {
    Options o = Options.parse(new String[] {"--size", "200x150", "--iterations", "3000"});
    List<Progressive.Frame> frames = new ArrayList<>();
    CompletableFuture<Progressive.Frame> done = new CompletableFuture<>();
    try (Progressive progressive = new Progressive(3)) {
      // Each abandoned while its rows run; only the last finishes.
      for (String width : new String[] {"3.3", "3.1", "2.9", "2.7"}) {
        Options view = Options.parse(new String[] {"--size", "200x150", "--iterations", "3000",
            "--width", width});
        frames.add(progressive.start(view.job, paint(o), f -> {}));
        Thread.sleep(20);
      }
      Progressive.Frame last = progressive.start(o.job, paint(o), done::complete);
      frames.add(last);
      done.get(60, TimeUnit.SECONDS);
      assertArrayEquals(Renderer.render(o.job, 3, (d, t) -> {}), last.counts());
      // A finished frame keeps its job (a raise of its cap goes on there) until the next one.
      assertTrue(!NativeRowsTest.closed(last.samples.nativeJob()), "the latest frame's job is open");
      progressive.start(o.job.withCap(10), paint(o), f -> {});
      for (Progressive.Frame f : frames) {
        long job = f.samples.nativeJob();
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
        while (!NativeRowsTest.closed(job)) {
          assertTrue(System.nanoTime() < deadline, "job of a frame still open");
          Thread.sleep(10);
        }
      }
    }
  }

  @Test
  void closingWhilePassesRunLeavesNoWorkerWithAnException() throws Exception {
    Options o = Options.parse(new String[] {"--size", "120x90", "--iterations", "200"});
    List<Throwable> uncaught = java.util.Collections.synchronizedList(new ArrayList<>());
    Thread.UncaughtExceptionHandler before = Thread.getDefaultUncaughtExceptionHandler();
    Thread.setDefaultUncaughtExceptionHandler((t, e) -> uncaught.add(e));
    try {
      // Closed at moments spread over the passes: one of them lands between a worker's last
      // look at its frame and its queueing of the next pass.
      for (int i = 0; i < 200; i++) {
        try (Progressive progressive = new Progressive(3)) {
          progressive.start(o.job, paint(o), f -> {});
          TimeUnit.MICROSECONDS.sleep(50L * (i % 40));
        }
      }
      Thread.sleep(200);
    } finally {
      Thread.setDefaultUncaughtExceptionHandler(before);
    }
    assertEquals(List.of(), uncaught);
  }

  // ---- helpers ----

  /** A frame once finished; it calls back only when started last, so this waits for it. */
  private static Progressive.Frame finish(Progressive.Frame f) throws InterruptedException {
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
    while (!f.finished()) {
      assertTrue(System.nanoTime() < deadline, "frame not finished");
      Thread.sleep(5);
    }
    return f;
  }

  private static int[] picture(Job job, Palette palette, Colouring c, Progressive.Frame f) {
    return pixels(Pictures.image(new SavedView(job, 1, false, palette, c), f.counts(), f.detail()));
  }

  private static int[] pixels(BufferedImage picture) {
    int w = picture.getWidth();
    return Arrays.stream(picture.getRGB(0, 0, w, picture.getHeight(), null, 0, w))
        .map(c -> c & 0xFFFFFF).toArray();
  }

  /** Bit for bit, NaN included. */
  static void assertSameDetail(EscapeDetail expected, EscapeDetail actual) {
    assertArrayEquals(bits(expected.continuous), bits(actual.continuous), "continuous");
    assertArrayEquals(bits(expected.distance), bits(actual.distance), "distance");
    assertArrayEquals(bits(expected.normalX), bits(actual.normalX), "normal x");
    assertArrayEquals(bits(expected.normalY), bits(actual.normalY), "normal y");
    assertArrayEquals(expected.period, actual.period, "period");
  }

  private static long[] bits(double[] a) {
    return Arrays.stream(a).mapToLong(Double::doubleToRawLongBits).toArray();
  }

  private static int[] bits(float[] a) {
    int[] out = new int[a.length];
    for (int i = 0; i < a.length; i++) out[i] = Float.floatToRawIntBits(a[i]);
    return out;
  }
}
