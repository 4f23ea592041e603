package plexivue.render.cli;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/** Saved views, counts files and output formats through the command line. */
class PictureCommandTest {
  @TempDir Path dir;

  static final String[] VIEWS = {
    "--size 24x18 --iterations 80",
    "--map phoenixqtn --plane z --axes 3,1 --c 0.3,0.1,0,0.05 --p -0.4,0,0.1,0 --size 14x10"
        + " --aa 2 --colouring cyclic --density 1.5 --offset 0.2 --iterations auto",
    "--centre -0.10109636384562216102578544573862256546380544282625348387693117766078084,"
        + "0.95628651080914150077109605772997743580983333651052917003431432150052465 --width 1e-60"
        + " --size 16x12 --iterations 900 --precision 300",
  };

  private Path render(String name, String args, String... more) {
    Path out = dir.resolve(name);
    List<String> all = new ArrayList<>(Arrays.asList(args.split(" ")));
    all.addAll(Arrays.asList(more));
    all.addAll(List.of("--threads", "3", "-o", out.toString()));
    MainTest.Run r = MainTest.run(all.toArray(new String[0]));
    assertEquals(0, r.status(), r.err());
    return out;
  }

  @ParameterizedTest
  @ValueSource(ints = {0, 1, 2})
  void fromReproducesThePictureAndOptionsGivenOverrideIt(int which) throws Exception {
    String view = VIEWS[which];
    Path first = render("first.png", view);
    Path again = render("again.png", "--from " + first);
    assertArrayEquals(Files.readAllBytes(first), Files.readAllBytes(again), "byte for byte");

    Path overridden = render("fire.png", "--from " + first, "--palette", "fire");
    Path direct = render("direct.png", view, "--palette", "fire");
    assertArrayEquals(Files.readAllBytes(direct), Files.readAllBytes(overridden));
  }

  /**
   * Pictures written before the colourings of the escape detail (by the renderer of then, one
   * coloured by histogram, the default then, and one cyclic): each rebuilds its own bytes.
   */
  @ParameterizedTest
  @ValueSource(strings = {
    ""
          + "iVBORw0KGgoAAAANSUhEUgAAABgAAAASCAIAAADOjonJAAAAF3RFWHRwbGV4aXZ1ZS5tYXAAbWFuZGVs"
          + "YnJvdIQvhG8AAAAQdEVYdHBsZXhpdnVlLnBsYW5lAGNmyfyRAAAAEXRFWHRwbGV4aXZ1ZS5heGVzADAs"
          + "MXuhrL8AAAAXdEVYdHBsZXhpdnVlLmNlbnRyZQAtMC43NSww5vfCVwAAABJ0RVh0cGxleGl2dWUud2lk"
          + "dGgAMy4yFoCuAAAAABN0RVh0cGxleGl2dWUuc2l6ZQAyNHgxOLronA0AAAAPdEVYdHBsZXhpdnVlLmNh"
          + "cAA4MD5fWn4AAAAadEVYdHBsZXhpdnVlLnByZWNpc2lvbgBhdXRvIDUzaJRraAAAAA50RVh0cGxleGl2"
          + "dWUuegAwLDCXXd44AAAADnRFWHRwbGV4aXZ1ZS5jADAsMPqtK8sAAAAYdEVYdHBsZXhpdnVlLnBhbGV0"
          + "dGUAY2xhc3NpY0lE+6EAAAAcdEVYdHBsZXhpdnVlLmNvbG91cmluZwBoaXN0b2dyYW1PfgnKAAAAEnRF"
          + "WHRwbGV4aXZ1ZS5kZW5zaXR5ADFbKeT2AAAAEXRFWHRwbGV4aXZ1ZS5vZmZzZXQAMOoDUqUAAAANdEVY"
          + "dHBsZXhpdnVlLmFhADHyIOu+AAAA6klEQVR4XmPg0etBRubVF+Ho3Z9vmOhePweyGjhiwGoQpv4/O/WA"
          + "CGhKmq5KlLIakI3PIIKmNLvKBshollsrANlAEaAUToNwmbIuQxiIco2VGBgY3EW0gWw0sxAG4TIFqAGo"
          + "zZZH14xNnwEJAD3oJKADUYZiEJoRQP0QBDTFR0IL2Qg4mBgohdMguEeAgQoMCyAChgu6AUgA4jsgQhgE"
          + "D1EgAloFdDlEKZqP0AAWgyD6gW4BkujKcQCgYloaRDWvUS2wIXw4Ij/6qZYg8ZgF8SyxWQRiEB6z7hGf"
          + "aYkxi6hiBG4QLuPe4S7YAGH5P39UW2pZAAAAAElFTkSuQmCC",
    ""
          + "iVBORw0KGgoAAAANSUhEUgAAAA4AAAAKCAIAAAALu/iQAAAAF3RFWHRwbGV4aXZ1ZS5tYXAAcGhvZW5p"
          + "eHF0bluQd7cAAAAQdEVYdHBsZXhpdnVlLnBsYW5lAHoColRRAAAAEXRFWHRwbGV4aXZ1ZS5heGVzADMs"
          + "MXnnEuYAAAATdEVYdHBsZXhpdnVlLmNlbnRyZQAwLDB+hK7rAAAAEnRFWHRwbGV4aXZ1ZS53aWR0aAAz"
          + "LjYR7WoZAAAAE3RFWHRwbGV4aXZ1ZS5zaXplADE0eDEw85Nu7wAAABV0RVh0cGxleGl2dWUuY2FwAGF1"
          + "dG8gNTAw41RedAAAABp0RVh0cGxleGl2dWUucHJlY2lzaW9uAGF1dG8gNTNolGtoAAAAEnRFWHRwbGV4"
          + "aXZ1ZS56ADAsMCwwLDAj1ZyCAAAAGXRFWHRwbGV4aXZ1ZS5jADAuMywwLjEsMCwwLjA1lkqKXAAAABd0"
          + "RVh0cGxleGl2dWUucAAtMC40LDAsMC4xLDAhmV/uAAAAGHRFWHRwbGV4aXZ1ZS5wYWxldHRlAGNsYXNz"
          + "aWNJRPuhAAAAGXRFWHRwbGV4aXZ1ZS5jb2xvdXJpbmcAY3ljbGljIXYsfgAAABR0RVh0cGxleGl2dWUu"
          + "ZGVuc2l0eQAxLjX57OSDAAAAE3RFWHRwbGV4aXZ1ZS5vZmZzZXQAMC4y1BzYJAAAAA10RVh0cGxleGl2"
          + "dWUuYWEAMmspugQAAAC0SURBVHheY1DIPg1E7X27Px7JfLLYbku+GASdahAAcoGCQCmIGga4OqDchFAt"
          + "B1lVBjCwk9WbEGoIFISrBim9tX8y0ACgOmYmbYg6CABygYJAKaACqNLvlyqANsLNQwZAQaAUUAFIKdDw"
          + "V1vCgXxGZlN0hQwMrPIhQCmgAqAyhFI02yEAqB+hlAQHwL01MVSJi1ERWR2Qi+4teGDlmKo6yciwMdsB"
          + "EZAB1IweWFijAIjQogAAtIiQweuHm/sAAAAASUVORK5CYII=",
  })
  void picturesOfEarlierRenderersRebuildTheirOwnBytes(String base64) throws Exception {
    byte[] old = java.util.Base64.getDecoder().decode(base64);
    Path saved = Files.write(dir.resolve("old.png"), old);
    assertArrayEquals(old, Files.readAllBytes(render("again.png", "--from " + saved)));
  }

  /**
   * Every colouring, with its settings: --from rebuilds the picture's bytes, and a counts file
   * (rendered in another colouring: it holds all of the detail) recolours into the same bytes.
   */
  @ParameterizedTest
  @ValueSource(strings = {
    "--colouring smooth",
    "--colouring smooth --density 2.5 --offset 0.3 --palette fire",
    "--colouring distance --line 2.5",
    "--colouring shaded --light 120,0.4",
    "--colouring histogram --interior period",
    "--colouring shaded --interior period --map mandelbrotqtn --axes 0,2 --c 0,0,0.1,0",
    "--colouring distance --map mandelcube --aa 2",
  })
  void everyColouringRebuildsAndRecoloursIntoTheSameBytes(String colouring) throws Exception {
    String view = "--size 30x20 --iterations 200 --centre -0.6,0.3 --width 2.5 " + colouring;
    Path direct = render("direct.png", view);
    assertArrayEquals(Files.readAllBytes(direct), Files.readAllBytes(render("from.png", "--from " + direct)));

    Path counts = dir.resolve("v.counts");
    String other = view.replaceAll("--colouring [a-z]+", "--colouring cyclic");
    render("other.png", other, "--counts", counts.toString());
    List<String> args = new ArrayList<>(List.of("--recolour", counts.toString()));
    String[] words = colouring.split(" ");
    for (int i = 0; i + 1 < words.length; i += 2) {
      if (!List.of("--map", "--axes", "--c", "--aa").contains(words[i])) args.addAll(List.of(words[i], words[i + 1]));
    }
    Path recoloured = dir.resolve("recoloured.png");
    args.addAll(List.of("-o", recoloured.toString()));
    MainTest.Run r = MainTest.run(args.toArray(new String[0]));
    assertEquals(0, r.status(), r.err());
    assertFalse(r.out().contains("rendering"), "nothing computed");
    assertArrayEquals(Files.readAllBytes(direct), Files.readAllBytes(recoloured));
  }

  @Test
  void zoomAtMakesTheNextViewFromASavedOne() throws Exception {
    Path first = render("first.png", "--size 20x10 --iterations 60");
    Path next = render("next.png", "--from " + first, "--zoom-at", "4,2", "--factor", "4");
    // Pixel (4, 2) of 20x10 at width 3.2 about (-0.75, 0): step 0.16.
    Path direct = render("direct.png", "--size 20x10 --iterations 60 --centre -1.63,0.4 --width 0.8");
    assertArrayEquals(Files.readAllBytes(direct), Files.readAllBytes(next));
  }

  @Test
  void countsRecolourIntoThePictureOfThatColouring() throws Exception {
    String view = VIEWS[1];
    Path counts = dir.resolve("v.counts");
    render("v.png", view, "--counts", counts.toString());
    Path recoloured = dir.resolve("ocean.png");
    MainTest.Run r = MainTest.run("--recolour", counts.toString(), "--palette", "ocean",
        "--colouring", "histogram", "-o", recoloured.toString());
    assertEquals(0, r.status(), r.err());
    Path direct = render("direct.png", "--from " + dir.resolve("v.png"), "--palette", "ocean",
        "--colouring", "histogram");
    assertArrayEquals(Files.readAllBytes(direct), Files.readAllBytes(recoloured));
    assertFalse(r.out().contains("rendering"), "nothing computed");
  }

  @ParameterizedTest
  @CsvSource({
    "pic.png,  89504E470D0A1A0A",
    "pic.PNG,  89504E470D0A1A0A",
    "pic.jpg,  FFD8FF",
    "pic.jpeg, FFD8FF",
    "pic.bmp,  424D",
  })
  void theExtensionChoosesTheFormat(String name, String magic) throws Exception {
    Path out = render(name, "--size 6x4 --iterations 20");
    byte[] head = Arrays.copyOf(Files.readAllBytes(out), magic.length() / 2);
    assertEquals(magic, java.util.HexFormat.of().withUpperCase().formatHex(head));
    assertEquals(6, ImageIO.read(out.toFile()).getWidth());
  }

  @Test
  void aLowCapGetsAHintAndTheDefaultViewNone() {
    MainTest.Run low = MainTest.run("--size", "20x15", "--centre", "-1.75,0", "--width", "0.05",
        "--iterations", "30", "-o", dir.resolve("a.png").toString());
    assertTrue(low.err().lines().anyMatch(l -> l.startsWith("render: hint: ")), low.err());
    MainTest.Run fine = MainTest.run("--size", "20x15", "-o", dir.resolve("b.png").toString());
    assertFalse(fine.err().contains("hint"), fine.err());
  }

  @Test
  void badPictureOptionsAreUsageErrors() throws Exception {
    Path counts = dir.resolve("v.counts");
    // As an earlier renderer wrote them: histogram colouring, the default then.
    render("v.png", "--size 4x3 --iterations 10 --colouring histogram", "--counts", counts.toString());
    Path notPng = Files.writeString(dir.resolve("x.png"), "text");
    String[][] cases = {
      {"--aa 0", "outside 1..16"},
      {"--aa 17", "outside 1..16"},
      {"--size 4000x10 --aa 9", "samples across"},
      {"--iterations lots", "not a whole number"},
      {"--factor 0", "--factor must be positive"},
      {"--zoom-at 3", "two pixel coordinates"},
      {"--zoom-at 1E+300000,0", "pixels away"},
      {"--width 1e-300000 --factor 1E+100000", "zooms deeper than"},
      {"-o out.gif", "must end in .png, .jpg, .jpeg or .bmp"},
      {"-o out", "must end in"},
      {"--recolour " + counts + " --width 1", "--recolour takes only"},
    };
    for (String[] c : cases) {
      List<String> args = new ArrayList<>(Arrays.asList(c[0].split(" ")));
      if (!c[0].startsWith("-o")) args.addAll(List.of("-o", dir.resolve("o.png").toString()));
      MainTest.assertUsageError(MainTest.run(args.toArray(new String[0])), c[1]);
    }
    // Values the colouring's options do not take, and what cannot go together: one line,
    // status 2 (the form of the command line is right, the reason is all there is to say).
    byte[] v2 = Files.readAllBytes(counts);
    java.nio.ByteBuffer le = java.nio.ByteBuffer.wrap(v2).order(java.nio.ByteOrder.LITTLE_ENDIAN);
    int text = le.getInt(28);
    byte[] v1 = new byte[28 + text + 4 * 12];
    System.arraycopy(v2, 0, v1, 0, 24);
    System.arraycopy(v2, 28, v1, 24, 4 + text + 4 * 12);
    v1[8] = 1;
    Path old = Files.write(dir.resolve("old.counts"), v1);
    String[][] refused = {
      {"--density 0", "--density must be positive"},
      {"--density x", "not a decimal number"},
      {"--density 1e400", "at most 1000000"},
      {"--colouring plaid", "unknown colouring plaid (histogram, cyclic, smooth, distance, shaded)"},
      {"--light 45,2", "strength must lie in 0..1"},
      {"--light 45,0.5,1", "ANGLE or ANGLE,STRENGTH"},
      {"--light up", "not a decimal number"},
      {"--light 400", "angle must lie in"},
      {"--line 0", "--line must be positive"},
      {"--line 5000", "at most 1000 pixels"},
      {"--interior dots", "--interior must be flat or period"},
      {"--engine host", "--engine host gives counts alone: colouring smooth needs"},
      {"--engine host --colouring histogram --interior period", "--interior period needs"},
      {"--recolour " + old + " --colouring smooth", "holds no escape detail: colouring smooth needs more"},
      {"--recolour " + old + " --interior period", "holds no escape detail: --interior period needs more"},
    };
    for (String[] c : refused) {
      List<String> args = new ArrayList<>(Arrays.asList(c[0].split(" ")));
      args.addAll(List.of("-o", dir.resolve("o.png").toString()));
      MainTest.Run r = MainTest.run(args.toArray(new String[0]));
      assertEquals(2, r.status(), c[0] + ": " + r.err());
      MainTest.assertOneLine(r.err(), c[1]);
    }
    // A counts file of version 1 is still coloured as it was: histogram, saved in it.
    assertEquals(0, MainTest.run("--recolour", old.toString(), "-o", dir.resolve("old.png").toString()).status());
    // Files named that cannot be read are not usage errors: one line, status 1.
    String[][] unreadable = {
      {"--from " + dir.resolve("none.png"), "no such file"},
      {"--from " + notPng, "not a PNG file"},
      {"--recolour " + notPng, "not a counts file"},
    };
    for (String[] c : unreadable) {
      List<String> args = new ArrayList<>(Arrays.asList(c[0].split(" ")));
      args.addAll(List.of("-o", dir.resolve("o.png").toString()));
      MainTest.Run r = MainTest.run(args.toArray(new String[0]));
      assertEquals(1, r.status(), r.err());
      MainTest.assertOneLine(r.err(), c[1]);
    }
    assertFalse(Files.exists(dir.resolve("o.png")));
  }
}
