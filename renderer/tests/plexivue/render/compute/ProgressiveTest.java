package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.util.Arrays;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import plexivue.render.picture.Options;
import plexivue.render.picture.Pictures;

/** The explorer's passes, headless: what they leave painted. */
class ProgressiveTest {
  @ParameterizedTest
  @ValueSource(strings = {"histogram", "cyclic"})
  void theLastPassLeavesTheRendererPicture(String colouring) throws Exception {
    Options o = Options.parse(new String[] {"--size", "61x37", "--iterations", "150",
        "--colouring", colouring, "--density", "1.5"});
    try (Progressive progressive = new Progressive(3)) {
      // A view before it, of another width, lends its colours to the first pass.
      for (String width : new String[] {"3.5", "3.2"}) {
        Options view = Options.parse(new String[] {"--size", "61x37", "--iterations", "150",
            "--colouring", colouring, "--density", "1.5", "--width", width});
        CompletableFuture<Progressive.Frame> done = new CompletableFuture<>();
        Progressive.Frame f = progressive.start(view.job, o.palette, o.saved.colouring, done::complete);
        done.get(60, TimeUnit.SECONDS);
        BufferedImage picture = Pictures.image(view.saved, f.counts());
        int[] expected = Arrays.stream(picture.getRGB(0, 0, f.w, f.h, null, 0, f.w))
            .map(c -> c & 0xFFFFFF).toArray();
        assertArrayEquals(expected, f.rgb, "width " + width);
        assertTrue(Arrays.stream(expected).distinct().count() > 10);
      }
    }
  }
}
