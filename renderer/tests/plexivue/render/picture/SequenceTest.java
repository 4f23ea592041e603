package plexivue.render.picture;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertDoesNotThrow;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import java.math.MathContext;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.cli.MainTest;
import plexivue.render.view.Sequence;
import plexivue.render.view.View;

/** Frame arithmetic of zoom sequences, and sequences through the command line. */
class SequenceTest {
  @TempDir Path dir;

  @ParameterizedTest(name = "{0} to {1} in {3}, frame {2}")
  @CsvSource({
    // w0, w1, k, n, width of frame k (40 significant digits, trailing zeros dropped)
    "3,     1e-14,  0, 6, 3",
    "3,     1e-14,  5, 6, 1E-14",
    "1,     1e-12,  1, 5, 0.001",
    "1,     1e-12,  3, 5, 1E-9",
    "2,     0.5,    1, 3, 1",
    "1,     2,      1, 3, 1.414213562373095048801688724209698078570",
    "1,     1e-3000, 1, 4, 1E-1000",
    "1e-3000, 1,    2, 4, 1E-1000",
    "5,     5,      7, 9, 5",
    "1,     1e-300000, 500000, 1000001, 1E-150000",
  })
  void widthsFollowTheGeometricProgression(String w0, String w1, int k, int n, String expected) {
    BigDecimal w = Sequence.width(new BigDecimal(w0), new BigDecimal(w1), k, n);
    assertEquals(0, w.compareTo(new BigDecimal(expected)), w.toString());
  }

  @Test
  void consecutiveWidthsShareOneRatio() {
    BigDecimal w0 = new BigDecimal("3.2");
    BigDecimal w1 = new BigDecimal("1e-120");
    int n = 37;
    MathContext mc = new MathContext(34);
    BigDecimal ratio = null;
    for (int k = 1; k < n; k++) {
      BigDecimal r = Sequence.width(w0, w1, k, n).divide(Sequence.width(w0, w1, k - 1, n), mc);
      if (ratio != null) {
        assertTrue(ratio.subtract(r).abs().compareTo(ratio.movePointLeft(30)) <= 0,
            "frame " + k + ": " + r + " vs " + ratio);
      }
      ratio = r;
    }
  }

  @Test
  void centreMovesLinearlyAndEndsExactly() {
    BigDecimal a = new BigDecimal("-0.75");
    BigDecimal b = new BigDecimal("-0.7436438870371587067261698");
    BigDecimal[] exactEnds = {a, b};
    int n = 7;
    for (int k = 0; k < n; k++) {
      BigDecimal width = Sequence.width(new BigDecimal("3"), new BigDecimal("1e-20"), k, n);
      BigDecimal x = Sequence.centre(a, b, k, n, width, 640);
      if (k == 0 || k == n - 1) {
        assertEquals(exactEnds[k == 0 ? 0 : 1], x, "end frames are the given centres");
      }
      // Exactly a + (b - a) k / (n - 1), to within far less than a pixel step.
      BigDecimal exactTimesSix = a.multiply(BigDecimal.valueOf(n - 1 - k))
          .add(b.multiply(BigDecimal.valueOf(k)));
      BigDecimal error = x.multiply(BigDecimal.valueOf(n - 1)).subtract(exactTimesSix).abs();
      BigDecimal step = width.divide(BigDecimal.valueOf(640), MathContext.DECIMAL64);
      assertTrue(error.compareTo(step.movePointLeft(8)) < 0, "frame " + k + ": " + x);
    }
    assertEquals(a, Sequence.centre(a, null, 3, n, BigDecimal.ONE, 640), "fixed centre");
  }

  @Test
  void eachFrameIsThePlainPictureOfItsViewWithItsOwnPrecisionAndCap() throws Exception {
    String[] common = {"--iterations", "auto", "--aa", "2", "--size", "40x30"};
    Options seq = Options.parse(java.util.stream.Stream.concat(java.util.Arrays.stream(common),
        java.util.stream.Stream.of("--frames", "4", "--zoom-to", "1e-60")).toArray(String[]::new));
    int[] bits = new int[4];
    int[] caps = new int[4];
    for (int k = 0; k < 4; k++) {
      Options frame = seq.batch.frameOptions(seq, k);
      View v = seq.batch.sequence.frame(k);
      Options plain = Options.parse(java.util.stream.Stream.concat(java.util.Arrays.stream(common),
          java.util.stream.Stream.of("--centre", v.centreX + "," + v.centreY, "--width",
              v.width.toString())).toArray(String[]::new));
      assertEquals(plain.saved.parameters(), frame.saved.parameters(), "frame " + k);
      assertEquals(null, frame.batch, "a frame is one plain picture");
      bits[k] = frame.job.precision.bits;
      caps[k] = frame.job.maxIterations;
    }
    for (int k = 1; k < 4; k++) {
      assertTrue(bits[k] > bits[k - 1] && caps[k] > caps[k - 1],
          java.util.Arrays.toString(bits) + " " + java.util.Arrays.toString(caps));
    }
    Options fixed = Options.parse(new String[] {"--frames", "4", "--zoom-to", "1e-60",
        "--precision", "300"});
    assertEquals(300, fixed.batch.frameOptions(fixed, 3).job.precision.bits);
  }

  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "frames/f-%05d.png | ok",
    "%d.png            | ok",
    "100%%-%3d.png     | ok",
    "plain.png         | one integer",
    "%d-%d.png         | one integer",
    "%s.png            | one integer",
    "%x-%d.png         | one integer",
    "%d-100%.png       | one integer",
  })
  void outputPatternsHoldOneInteger(String pattern, String verdict) {
    if (verdict.equals("ok")) {
      assertDoesNotThrow(() -> Batch.checkPattern(pattern));
    } else {
      Options.BadOption e = assertThrows(Options.BadOption.class,
          () -> Batch.checkPattern(pattern));
      assertTrue(e.getMessage().contains(verdict), e.getMessage());
    }
  }

  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "--zoom-to 1e-5                         | --zoom-to needs --frames",
    "--frame 2                              | --frame needs --frames",
    "--frames 0                             | outside 1..",
    "--frames 3 --frame 3                   | outside 0..2",
    "--frames 3 --zoom-to 0                 | must be positive",
    "--frames 3 --centre-to 1               | two numbers",
    "--frames 3 -o x.png                    | one integer",
    "--frames 3 --video v.mp4 --frame 1     | not with --frame",
    "--fps 30                               | --fps needs --video",
    "--size 8x3 --tile 0/4                  | outside 1..3",
    "--tile 2/2                             | outside 0..1",
    "--tile 1                               | I/N",
  })
  void badSequenceOptionsAreUsageErrors(String args, String message) {
    MainTest.assertUsageError(MainTest.run(args.trim().split("\\s+")), message);
  }

  @Test
  void frameKIsThePlainPictureOfItsViewAndResumeSkipsWhatExists() throws Exception {
    // Into a folder not there yet: the sequence makes it.
    Path frames = dir.resolve("frames");
    String pattern = frames.resolve("f-%02d.png").toString();
    String[] sequence = {"--size", "24x16", "--iterations", "80", "--centre", "-0.75,0.1",
        "--width", "3", "--frames", "4", "--zoom-to", "0.003", "--centre-to", "-0.7453,0.1127",
        "-o", pattern, "--threads", "2"};
    MainTest.Run all = MainTest.run(sequence);
    assertEquals(0, all.status(), all.err());
    assertTrue(all.out().contains("frame 2 of 0..3: width 0.03, precision "), all.out());
    assertTrue(all.out().contains("4 of 4 frames, none left"), all.out());
    assertTrue(all.out().contains("created the folder " + frames), all.out());

    // Frame 2 again on its own, as a plain picture of the view the sequence gives it.
    View v = Options.parse(sequence).batch.sequence.frame(2);
    Path plain = frames.resolve("plain.png");
    MainTest.Run one = MainTest.run("--size", "24x16", "--iterations", "80", "--centre",
        v.centreX + "," + v.centreY, "--width", v.width.toString(), "-o", plain.toString());
    assertEquals(0, one.status(), one.err());
    assertArrayEquals(Files.readAllBytes(frames.resolve("f-02.png")), Files.readAllBytes(plain));

    // Remove frame 1; --resume renders only that one, byte for byte as before.
    byte[] before = Files.readAllBytes(frames.resolve("f-01.png"));
    Files.delete(frames.resolve("f-01.png"));
    String[] resume = java.util.Arrays.copyOf(sequence, sequence.length + 1);
    resume[sequence.length] = "--resume";
    MainTest.Run again = MainTest.run(resume);
    assertEquals(0, again.status(), again.err());
    assertEquals(1, again.out().split("wrote ", -1).length - 1, again.out());
    assertEquals(3, again.out().split("exists, skipped", -1).length - 1, again.out());
    assertArrayEquals(before, Files.readAllBytes(frames.resolve("f-01.png")));
  }
}
