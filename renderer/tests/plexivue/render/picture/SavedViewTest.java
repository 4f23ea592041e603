package plexivue.render.picture;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.OutputStream;
import java.math.BigDecimal;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.files.OutputFormat;
import plexivue.render.files.Png;
import plexivue.render.view.Cap;
import plexivue.render.view.Job;
import plexivue.render.view.Precision;

/** The view parameters in PNG text chunks, and the next view by zooming. */
class SavedViewTest {
  @TempDir Path dir;

  static final String DEEP = "-0.1010963638456221610257854457386225654638054428262534838769311776"
      + "6078084074047058427482121981051677903340453190855674119397154614426091188235570390768030"
      + "1615758418143435454482306810666402941937826741189160781952644899539699533446682339312669"
      + "9009817557150425206538866991861344333961600610562775385144259609560703568221643279956133";

  @ParameterizedTest
  @ValueSource(strings = {
    "--size 12x9",
    "--map phoenixhc --plane z --axes 3,1 --z 0.1,0,0.2,-0.3 --c 0.3,0.1,0,0.05 --p -0.4,0,0.1,0"
        + " --size 7x5 --aa 2 --palette ocean --colouring cyclic --density 2.5 --offset -0.125",
    "--centre " + DEEP + ",0.95628651080914150077 --width 1e-300 --size 5x4 --iterations auto"
        + " --precision 1100",
    "--map mandelcube --plane z --c 0.55,0.35 --width 0.25 --size 3x2 --iterations 7 --aa 3",
  })
  void parametersRoundTripThroughAPng(String args) throws Exception {
    SavedView view = Options.parse(args.split(" ")).saved;
    Path png = dir.resolve("v.png");
    try (OutputStream out = Files.newOutputStream(png)) {
      Pictures.write(out, OutputFormat.PNG, view, image(view));
    }
    SavedView back = SavedView.read(png);
    assertEquals(view.parameters(), back.parameters());
    assertEquals(view.job.precision.bits, back.job.precision.bits);
    assertEquals(view.job.maxIterations, back.job.maxIterations);
    assertArrayEquals(view.job.view.columns(view.job.precision.bits),
        back.job.view.columns(back.job.precision.bits));
    assertEquals(Png.readText(png).stream().map(Png.Text::keyword).toList(),
        view.parameters().stream().map(Png.Text::keyword).toList(), "nothing but ours, in order");
  }

  @Test
  void theSameViewGivesTheSameBytesAndTheKeywordsAreFixed() throws Exception {
    String[] args = {"--size", "6x4", "--map", "phoenix", "--aa", "2"};
    byte[] one = encode(Options.parse(args).saved);
    byte[] two = encode(Options.parse(args).saved);
    assertArrayEquals(one, two);
    List<String> keys = new ArrayList<>();
    for (Png.Text t : Options.parse(args).saved.parameters()) keys.add(t.keyword());
    assertEquals(List.of("plexivue.map", "plexivue.plane", "plexivue.axes", "plexivue.centre",
        "plexivue.width", "plexivue.size", "plexivue.cap", "plexivue.precision", "plexivue.z",
        "plexivue.c", "plexivue.p", "plexivue.palette", "plexivue.colouring", "plexivue.density",
        "plexivue.offset", "plexivue.aa"), keys);
  }

  @Test
  void aSavedAutomaticValueIsKeptForItsViewAndChosenAfreshForAnother() throws Exception {
    // A picture whose automatic precision and cap were chosen by another rule than today's.
    SavedView view = Options.parse(new String[] {"--size", "8x6", "--iterations", "auto"}).saved;
    List<Png.Chunk> chunks = new ArrayList<>();
    for (Png.Text t : view.parameters()) {
      String text = switch (t.keyword()) {
        case "plexivue.precision" -> "auto 192";
        case "plexivue.cap" -> "auto 777";
        default -> t.text();
      };
      chunks.add(Png.Chunk.text(t.keyword(), text));
    }
    Path png = dir.resolve("old.png");
    try (OutputStream out = Files.newOutputStream(png)) {
      Png.write(out, image(view), chunks);
    }
    SavedView same = SavedView.read(png);
    assertEquals(192, same.job.precision.bits);
    assertTrue(same.job.precision.automatic);
    assertEquals(777, same.job.maxIterations);
    assertTrue(same.capAuto);

    Job zoomed = Options.parse(new String[] {"--from", png.toString(), "--zoom-at", "1,1"}).job;
    assertEquals(Precision.auto(zoomed.view).bits, zoomed.precision.bits);
    assertEquals(Cap.auto(zoomed.view.width, new BigDecimal("3.2")), zoomed.maxIterations);
    Job resized = Options.parse(new String[] {"--from", png.toString(), "--size", "9x6"}).job;
    assertEquals(Precision.auto(resized.view).bits, resized.precision.bits);
    assertEquals(777, resized.maxIterations, "the cap depends on the width alone");
  }

  @ParameterizedTest(name = "{0} from {1}")
  @CsvSource(delimiter = '|', value = {
    // saved picture's options | options given with --from | expected z | c | p
    "--map phoenixqtn --p 0.1,0.2,0.3,0.4 --z 0.5,0,0,0 | --map mandelbrot | 0,0 | 0,0 | ",
    "--map phoenix --p 0.1,0.2 --z 0.5,0.25 | --map mandelbrot | 0.5,0.25 | 0,0 | ",
    "--map mandelbrot --z 0.5,0.25 | --map phoenix | 0.5,0.25 | 0,0 | -0.5,0",
    "--map mandelbrotqtn --c 0.7,0.8,0.1,0.2 --axes 0,2 | --map looptetra2qtn | 0,0,0,0 | 0,0.8,0,0.2 | ",
  })
  void anotherMapKeepsTheSavedValuesThatFitIt(String saved, String given, String z, String c,
      String p) throws Exception {
    SavedView view = Options.parse((saved.trim() + " --size 4x3").split(" ")).saved;
    Path png = dir.resolve("s.png");
    try (OutputStream out = Files.newOutputStream(png)) {
      Pictures.write(out, OutputFormat.PNG, view, image(view));
    }
    List<String> args = new ArrayList<>(List.of("--from", png.toString()));
    args.addAll(List.of(given.trim().split(" ")));
    SavedView next = Options.parse(args.toArray(new String[0])).saved;
    java.util.Map<String, String> text = new java.util.HashMap<>();
    for (Png.Text t : next.parameters()) text.put(t.keyword(), t.text());
    assertEquals(z, text.get("plexivue.z"));
    assertEquals(c, text.get("plexivue.c"), "the varying components saved as 0");
    assertEquals(p, text.get("plexivue.p"));
  }

  @ParameterizedTest(name = "{0} at {3},{4} by {5}")
  @CsvSource(delimiter = '|', value = {
    // centre x, y | width | size | x, y | factor | new centre x, y | new width
    "-0.75,0   | 3.2    | 400x300 | 199.5,149.5 | 2    | -0.75,0        | 1.6",
    "-0.75,0   | 3.2    | 400x300 | 0,0         | 2    | -2.346,1.196   | 1.6",
    "-0.75,0   | 3.2    | 400x300 | 399,299     | 0.5  | 0.846,-1.196   | 6.4",
    "0,0       | 3      | 3x3     | 2,0         | 3    | 1,1            | 1",
    // A third is rounded to 34 digits, the centre ten digits below the new pixel step.
    "1,1       | 1      | 3x1     | 0,0         | 3    | 0.666666666667,1 | 0.3333333333333333333333333333333333",
    "1e-300,-2e-300 | 4e-300 | 4x2 | 3.5,-0.5 | 1e10 | 3e-300,-1e-300 | 4E-310",
  })
  void zoomingCentresOnTheGivenPixel(String centre, String width, String size, String at,
      String factor, String newCentre, String newWidth) throws Exception {
    String[] wh = size.split("x");
    String[] c = centre.split(",");
    String[] xy = at.split(",");
    BigDecimal[] z = SavedView.zoom(new BigDecimal(c[0]), new BigDecimal(c[1]),
        new BigDecimal(width), Integer.parseInt(wh[0]), Integer.parseInt(wh[1]),
        new BigDecimal(xy[0]), new BigDecimal(xy[1]), new BigDecimal(factor));
    String[] expected = newCentre.split(",");
    assertEquals(0, new BigDecimal(expected[0]).compareTo(z[0]), "x " + z[0]);
    assertEquals(0, new BigDecimal(expected[1]).compareTo(z[1]), "y " + z[1]);
    assertEquals(0, new BigDecimal(newWidth).compareTo(z[2]), "width " + z[2]);
  }

  @Test
  void zoomingAtAPixelCentresTheNextViewOnItsCoordinates() throws Exception {
    // The pixel's centre from the view itself equals the new centre, digit for digit.
    String centre = DEEP.substring(0, 100);
    Options o = Options.parse(new String[] {"--centre", centre + ",0.9", "--width", "1e-200",
        "--size", "40x30"});
    BigDecimal[] xs = o.job.view.columns(o.job.precision.bits);
    BigDecimal[] ys = o.job.view.rows(o.job.precision.bits);
    Options next = Options.parse(new String[] {"--centre", centre + ",0.9", "--width", "1e-200",
        "--size", "40x30", "--zoom-at", "7,22", "--factor", "10"});
    assertEquals(0, xs[7].compareTo(next.job.view.centreX));
    assertEquals(0, ys[22].compareTo(next.job.view.centreY));
    assertEquals(0, new BigDecimal("1e-201").compareTo(next.job.view.width));
  }

  @Test
  void damagedOrForeignFilesAreOneLineErrors() throws Exception {
    Path text = Files.writeString(dir.resolve("notes.png"), "not a picture");
    Path plain = dir.resolve("plain.png");
    javax.imageio.ImageIO.write(new java.awt.image.BufferedImage(2, 2, 1), "png", plain.toFile());
    SavedView view = Options.parse(new String[] {"--size", "4x3"}).saved;
    byte[] good = encode(view);
    Path cut = Files.write(dir.resolve("cut.png"), java.util.Arrays.copyOf(good, 60));
    byte[] flipped = good.clone();
    flipped[50] ^= 1;
    Path damaged = Files.write(dir.resolve("damaged.png"), flipped);
    String[][] cases = {
      {text.toString(), "not a PNG file"},
      {plain.toString(), "holds no view parameters"},
      {cut.toString(), "cut short"},
      {damaged.toString(), "checksum"},
      {dir.resolve("missing.png").toString(), "no such file"},
    };
    for (String[] c : cases) {
      Options.BadOption e = assertThrows(Options.BadOption.class, () -> SavedView.read(Path.of(c[0])));
      assertTrue(e.getMessage().contains(c[1]) && !e.getMessage().contains("\n"), e.getMessage());
    }
  }

  static byte[] encode(SavedView view) throws Exception {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    Pictures.write(bytes, OutputFormat.PNG, view, image(view));
    return bytes.toByteArray();
  }

  /** The picture of made-up counts and detail for a view's grid. */
  static java.awt.image.BufferedImage image(SavedView view) {
    int[] counts = grid(view);
    return Pictures.image(view, counts, detail(view, counts));
  }

  /**
   * Made-up escape detail for counts of a view's grid, everything in it: a continuous count a
   * fraction above each escaping count, distances and normals that vary, periods at the cap.
   */
  static EscapeDetail detail(SavedView view, int[] counts) {
    EscapeDetail d = new EscapeDetail(view.job, true, true);
    int cap = view.job.maxIterations;
    for (int i = 0; i < counts.length; i++) {
      if (counts[i] >= 0 && counts[i] < cap) {
        d.continuous[i] = counts[i] + (i % 10) / 10.0;
        d.distance[i] = (i % 7) / 3f;
        double a = i * 0.7;
        d.normalX[i] = (float) Math.cos(a);
        d.normalY[i] = (float) Math.sin(a);
      } else if (counts[i] == cap) {
        d.period[i] = 1 + i % 5;
      }
    }
    return d;
  }

  /** Made-up counts for a view's grid. */
  static int[] grid(SavedView view) {
    int[] counts = new int[view.job.view.pixelsWide * view.job.view.pixelsHigh];
    for (int i = 0; i < counts.length; i++) counts[i] = (i * 7) % (view.job.maxIterations + 1);
    return counts;
  }
}
