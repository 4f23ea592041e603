package plexivue.render.picture;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.math.BigDecimal;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.files.OutputFormat;
import plexivue.render.files.Png;
import plexivue.render.view.Cap;
import plexivue.render.view.Job;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/** Anti-aliasing, counts files and the automatic cap, without the kernels. */
class PicturesTest {
  @TempDir Path dir;

  @ParameterizedTest(name = "centre {0},{1}")
  @CsvSource({
    "0.5, -0.25",
    "-1.7499999999999999999999999999999999999999999999999999999999999999, 3",
  })
  void antiAliasingSamplesSitEvenlyInsideEachPixelExactly(String cx, String cy) throws Exception {
    // 4x2 pixels, 3x3 samples each, width 2.4e-300: the sample offsets from the centre are
    // whole multiples of 1e-301, so every coordinate is an exact decimal to compare with.
    Job job = Options.parse(new String[] {"--centre", cx + "," + cy, "--width", "2.4e-300",
        "--size", "4x2", "--aa", "3"}).job;
    assertEquals(12, job.view.pixelsWide);
    assertEquals(6, job.view.pixelsHigh);
    BigDecimal unit = new BigDecimal("1e-301");
    BigDecimal[] xs = job.view.columns(job.precision.bits);
    BigDecimal[] ys = job.view.rows(job.precision.bits);
    for (int pixel = 0; pixel < 4; pixel++) {
      for (int k = 0; k < 3; k++) {
        // centre + step * ((pixel - 1.5) + ((2k + 1) / 6 - 0.5)), step = 2.4e-300 / 4.
        BigDecimal x = new BigDecimal(cx).add(unit.multiply(BigDecimal.valueOf(6 * pixel + 2 * k - 11)));
        assertEquals(0, x.compareTo(xs[3 * pixel + k]), "pixel " + pixel + " sample " + k);
      }
    }
    for (int pixel = 0; pixel < 2; pixel++) {
      for (int k = 0; k < 3; k++) {
        BigDecimal y = new BigDecimal(cy).subtract(unit.multiply(BigDecimal.valueOf(6 * pixel + 2 * k - 5)));
        assertEquals(0, y.compareTo(ys[3 * pixel + k]), "row " + pixel + " sample " + k);
      }
    }
    assertTrue(job.precision.bits >= Precision.auto(
        new View(new BigDecimal(cx), new BigDecimal(cy), new BigDecimal("2.4e-300"), 12, 6)).bits,
        "precision separates the samples");
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    // four samples of one pixel | the pixel
    "000000 000000 FFFFFF FFFFFF | BCBCBC",
    "FF0000 FF0000 00FF00 00FF00 | BCBC00",
    "000000 000000 000000 FFFFFF | 898989",
    "7F3A10 7F3A10 7F3A10 7F3A10 | 7F3A10",
  })
  void samplesAreAveragedInLinearLight(String samples, String pixel) {
    int[] rgb = Arrays.stream(samples.trim().split(" ")).mapToInt(s -> Integer.parseInt(s, 16)).toArray();
    // One pixel of 2x2 samples: a grid of two columns and two rows.
    assertArrayEquals(new int[] {Integer.parseInt(pixel.trim(), 16)}, Pictures.average(rgb, 2, 2));
  }

  @Test
  void everyChannelValueSurvivesTheTripThroughLinearLight() {
    for (int v = 0; v < 256; v++) {
      int c = (v << 16) | ((255 - v) << 8) | v;
      assertEquals(c, Pictures.average(new int[] {c, c, c, c}, 2, 2)[0], "value " + v);
    }
  }

  @Test
  void countsFileHasTheDocumentedLayoutAndRoundTrips() throws Exception {
    SavedView view = Options.parse(new String[] {"--size", "3x2", "--aa", "2", "--iterations", "9"}).saved;
    int[] counts = new int[24];
    for (int i = 0; i < counts.length; i++) counts[i] = i % 3 == 0 ? 9 : i == 5 ? -1047 : i;
    EscapeDetail detail = new EscapeDetail(view.job, true, true);
    for (int i = 0; i < counts.length; i++) {
      boolean escaped = counts[i] >= 0 && counts[i] < 9;
      detail.continuous[i] = escaped ? counts[i] + 0.25 : Double.NaN;
      detail.distance[i] = escaped ? i / 4f : Float.NaN;
      detail.normalX[i] = escaped ? 0.6f : Float.NaN;
      detail.normalY[i] = escaped ? -0.8f : Float.NaN;
      detail.period[i] = counts[i] == 9 ? 1 + i % 4 : 0;
    }
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    CountsFile.write(bytes, view, counts, detail);
    byte[] b = bytes.toByteArray();
    ByteBuffer le = ByteBuffer.wrap(b).order(ByteOrder.LITTLE_ENDIAN);
    assertEquals("PVCOUNTS", new String(b, 0, 8, java.nio.charset.StandardCharsets.US_ASCII));
    assertEquals(2, le.getInt(8));
    assertEquals(6, le.getInt(12), "columns are samples");
    assertEquals(4, le.getInt(16));
    assertEquals(9, le.getInt(20));
    assertEquals(7, le.getInt(24), "continuous count, derivative and periods");
    int length = le.getInt(28);
    String text = new String(b, 32, length, java.nio.charset.StandardCharsets.UTF_8);
    assertTrue(text.startsWith("plexivue.map=mandelbrot\n") && text.contains("plexivue.aa=2\n"), text);
    int body = 32 + length;
    assertEquals(body + (4 + 8 + 12 + 4) * 24, b.length);
    assertEquals(-1047, le.getInt(body + 4 * 5));
    assertEquals(23, le.getInt(body + 4 * 23));
    int detailAt = body + 4 * 24;
    assertEquals(1.25, le.getDouble(detailAt + 8 * 1));
    assertTrue(Double.isNaN(le.getDouble(detailAt)));
    assertEquals(2 / 4f, le.getFloat(detailAt + 8 * 24 + 4 * 2), "distance");
    assertEquals(-0.8f, le.getFloat(detailAt + 8 * 24 + 4 * 48 + 4 * 1), "normal y");
    assertEquals(1 + 3 % 4, le.getInt(detailAt + 8 * 24 + 12 * 24 + 4 * 3), "period");

    Path file = Files.write(dir.resolve("c.counts"), b);
    CountsFile.Contents back = CountsFile.read(file);
    assertArrayEquals(counts, back.counts());
    assertEquals(view.parameters(), back.parameters());
    assertEquals(7, back.detail());
    EscapeDetail read = CountsFile.detailFor(view.job, back.detail());
    back.escape().copyInto(read, 0);
    assertArrayEquals(detail.continuous, read.continuous);
    assertArrayEquals(detail.distance, read.distance);
    assertArrayEquals(detail.normalX, read.normalX);
    assertArrayEquals(detail.normalY, read.normalY);
    assertArrayEquals(detail.period, read.period);

    // Counts alone: detail word 0 and nothing after the counts.
    ByteArrayOutputStream plain = new ByteArrayOutputStream();
    CountsFile.write(plain, view, counts, null);
    assertEquals(body + 4 * 24, plain.size());
    assertEquals(0, ByteBuffer.wrap(plain.toByteArray()).order(ByteOrder.LITTLE_ENDIAN).getInt(24));

    // Version 1, as earlier renderers wrote it: no detail word; still read, holding no detail.
    byte[] p = plain.toByteArray();
    byte[] v1 = new byte[p.length - 4];
    System.arraycopy(p, 0, v1, 0, 24);
    System.arraycopy(p, 28, v1, 24, p.length - 28);
    v1[8] = 1;
    CountsFile.Contents old = CountsFile.read(Files.write(dir.resolve("v1.counts"), v1));
    assertArrayEquals(counts, old.counts());
    assertEquals(view.parameters(), old.parameters());
    assertEquals(0, old.detail());
    assertNull(old.escape());

    String[][] bad = {
      {"short", "not a counts file"},
      {"cut", "cut short"},
      // A header that claims far more counts than the file holds: refused before allocating.
      {"huge", "cut short"},
      {"long", "more data"},
      {"version", "version 3"},
      {"word", "damaged"},
    };
    for (String[] c : bad) {
      byte[] d = switch (c[0]) {
        case "short" -> Arrays.copyOf(b, 10);
        case "cut" -> Arrays.copyOf(b, b.length - 1);
        case "long" -> Arrays.copyOf(b, b.length + 4);
        case "huge" -> {
          byte[] v = b.clone();
          ByteBuffer.wrap(v, 12, 8).order(ByteOrder.LITTLE_ENDIAN).putInt(46_000).putInt(46_000);
          yield v;
        }
        case "word" -> {
          byte[] v = b.clone();
          v[24] = 8;
          yield v;
        }
        default -> {
          byte[] v = b.clone();
          v[8] = 3;
          yield v;
        }
      };
      Path f = Files.write(dir.resolve(c[0] + ".counts"), d);
      IOException e = assertThrows(IOException.class, () -> CountsFile.read(f));
      assertTrue(e.getMessage().contains(c[1]), e.getMessage());
    }
  }

  @ParameterizedTest(name = "width {0}")
  @CsvSource({"3.2, 500", "10, 500", "0.032, 620", "1e-100, 56030", "1e-1000, 5055580"})
  void theAutomaticCapGrowsWithDepth(String width, int cap) {
    assertEquals(cap, Cap.auto(new BigDecimal(width), new BigDecimal("3.2")));
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    // what | inside samples | escaping counts: from, to (exclusive), step | hint?
    "nothing at the cap             | 0   | 1, 500, 1    | ",
    "a small interior, low counts   | 300 | 1, 200, 1    | ",
    "96 % at the cap                | 960 | 1, 41, 1     | 96.0% of the picture reached the cap",
    "escapes crowd below the cap    | 300 | 400, 500, 1  | escaped just below the cap",
  })
  void capHint(String what, int inside, String range, String hint) {
    String[] r = range.split(",");
    int from = Integer.parseInt(r[0].trim());
    int to = Integer.parseInt(r[1].trim());
    int[] counts = new int[inside + (to - from)];
    Arrays.fill(counts, 0, inside, 500);
    for (int n = from; n < to; n++) counts[inside + n - from] = n;
    String got = Cap.hint(counts, 500);
    if (hint == null) assertNull(got, what);
    else assertTrue(got != null && got.contains(hint) && !got.contains("\n"), what + ": " + got);
  }

  @Test
  void bandsCarryTheirCountsAndDetailAndJoinIntoTheWholePictureByteForByte() throws Exception {
    SavedView whole = Options.parse(new String[] {"--size", "5x4", "--aa", "2", "--colouring",
        "shaded", "--interior", "period"}).saved;
    int[] counts = SavedViewTest.grid(whole);
    EscapeDetail detail = SavedViewTest.detail(whole, counts);
    ByteArrayOutputStream expected = new ByteArrayOutputStream();
    Pictures.write(expected, OutputFormat.PNG, whole, Pictures.image(whole, counts, detail));

    // Two bands of pixel rows 0-1 and 2-3: sample rows 0-3 and 4-7 of 10 columns.
    Path[] files = new Path[2];
    for (int b = 0; b < 2; b++) {
      int[] rows = Arrays.copyOfRange(counts, 40 * b, 40 * b + 40);
      EscapeDetail part = new EscapeDetail(whole.job.withRows(4 * b, 4), true, true);
      new CountsFile.Detail(7, Arrays.copyOfRange(detail.continuous, 40 * b, 40 * b + 40),
          Arrays.copyOfRange(detail.distance, 40 * b, 40 * b + 40),
          Arrays.copyOfRange(detail.normalX, 40 * b, 40 * b + 40),
          Arrays.copyOfRange(detail.normalY, 40 * b, 40 * b + 40),
          Arrays.copyOfRange(detail.period, 40 * b, 40 * b + 40)).copyInto(part, 0);
      ByteArrayOutputStream tile = new ByteArrayOutputStream();
      // The preview pixels do not matter to the join; the whole view's chunks come first.
      Pictures.write(tile, OutputFormat.PNG, whole, Pictures.image(whole, counts, detail),
          java.util.List.of(Png.Chunk.text("plexivue.tile", b + "/2"), CountsFile.chunk(rows),
              CountsFile.detailChunk(part)));
      files[b] = Files.write(dir.resolve("tile" + b + ".png"), tile.toByteArray());
    }
    SavedView back = SavedView.read(files[1]);
    assertEquals(whole.parameters(), back.parameters(), "a band holds the whole view");
    int[] joined = new int[80];
    EscapeDetail joinedDetail = new EscapeDetail(back.job, true, true);
    for (int b = 0; b < 2; b++) {
      Png.Chunk chunk = Png.read(files[b], CountsFile.CHUNK).get(0);
      System.arraycopy(CountsFile.fromChunk(chunk, 40), 0, joined, 40 * b, 40);
      CountsFile.fromDetailChunk(Png.read(files[b], CountsFile.DETAIL_CHUNK).get(0), 40)
          .copyInto(joinedDetail, 40 * b);
    }
    ByteArrayOutputStream join = new ByteArrayOutputStream();
    Pictures.write(join, OutputFormat.PNG, back, Pictures.image(back, joined, joinedDetail));
    assertArrayEquals(expected.toByteArray(), join.toByteArray());

    IOException wrong = assertThrows(IOException.class,
        () -> CountsFile.fromChunk(CountsFile.chunk(Arrays.copyOf(counts, 40)), 41));
    assertTrue(wrong.getMessage().contains("wrong number"), wrong.getMessage());
    Png.Chunk forty = CountsFile.detailChunk(joinedDetail);
    IOException short_ = assertThrows(IOException.class, () -> CountsFile.fromDetailChunk(forty, 81));
    assertTrue(short_.getMessage().contains("too few"), short_.getMessage());
    IOException long_ = assertThrows(IOException.class, () -> CountsFile.fromDetailChunk(forty, 79));
    assertTrue(long_.getMessage().contains("more than"), long_.getMessage());
  }

  @Test
  void tileChunksFollowTheViewsAndWriteIdenticallyEachTime() throws Exception {
    SavedView view = Options.parse(new String[] {"--size", "5x4", "--colouring", "histogram"}).saved;
    int[] counts = SavedViewTest.grid(view);
    Png.Chunk band = Png.Chunk.text("plexivue.tile", "1/2");
    ByteArrayOutputStream a = new ByteArrayOutputStream();
    ByteArrayOutputStream b = new ByteArrayOutputStream();
    Pictures.write(a, OutputFormat.PNG, view, Pictures.image(view, counts), java.util.List.of(band));
    Pictures.write(b, OutputFormat.PNG, view, Pictures.image(view, counts), java.util.List.of(band));
    assertArrayEquals(a.toByteArray(), b.toByteArray());
    Path file = Files.write(dir.resolve("t.png"), a.toByteArray());
    var text = Png.readText(file);
    assertEquals(view.parameters(), text.subList(0, text.size() - 1));
    assertEquals(new Png.Text("plexivue.tile", "1/2"), text.get(text.size() - 1));
    try (OutputStream out = OutputStream.nullOutputStream()) {
      assertThrows(IllegalArgumentException.class, () -> Pictures.write(out, OutputFormat.BMP,
          view, Pictures.image(view, counts), java.util.List.of(band)));
    }
  }
}
