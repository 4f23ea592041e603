package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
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
import plexivue.render.picture.Options;
import plexivue.render.picture.Pictures;

/** The explorer's passes, headless: what they leave painted. */
class ProgressiveTest {
  // 141 columns: the last pass computes its rows in blocks of 64, 64 and 13 samples.
  @ParameterizedTest(name = "{0}, {1} engine")
  @CsvSource({"histogram, ROWS", "cyclic, ROWS", "histogram, HOST"})
  void theLastPassLeavesTheRendererPicture(String colouring, Engine engine) throws Exception {
    Options o = Options.parse(new String[] {"--size", "141x37", "--iterations", "150",
        "--colouring", colouring, "--density", "1.5"});
    try (Progressive progressive = new Progressive(3, engine)) {
      // A view before it, of another width, lends its colours to the first pass.
      for (String width : new String[] {"3.5", "3.2"}) {
        Options view = Options.parse(new String[] {"--size", "141x37", "--iterations", "150",
            "--colouring", colouring, "--density", "1.5", "--width", width});
        CompletableFuture<Progressive.Frame> done = new CompletableFuture<>();
        Progressive.Frame f = progressive.start(view.job, o.palette, o.saved.colouring, done::complete);
        done.get(60, TimeUnit.SECONDS);
        assertArrayEquals(Renderer.render(view.job, 2, (d, t) -> {}, Engine.HOST, null),
            f.counts(), "width " + width);
        BufferedImage picture = Pictures.image(view.saved, f.counts());
        int[] expected = Arrays.stream(picture.getRGB(0, 0, f.w, f.h, null, 0, f.w))
            .map(c -> c & 0xFFFFFF).toArray();
        assertArrayEquals(expected, f.rgb, "width " + width);
        assertTrue(Arrays.stream(expected).distinct().count() > 10);
      }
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
        frames.add(progressive.start(view.job, o.palette, o.saved.colouring, f -> {}));
        Thread.sleep(20);
      }
      Progressive.Frame last =
          progressive.start(o.job, o.palette, o.saved.colouring, done::complete);
      frames.add(last);
      done.get(60, TimeUnit.SECONDS);
      assertArrayEquals(Renderer.render(o.job, 3, (d, t) -> {}), last.counts());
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
}
