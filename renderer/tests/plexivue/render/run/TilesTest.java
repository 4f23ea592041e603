package plexivue.render.run;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.cli.MainTest;

/** Bands of rows: their arithmetic, their files, and joins that must equal the whole. */
class TilesTest {
  @TempDir Path dir;

  @ParameterizedTest(name = "{1} bands of {0} rows")
  @CsvSource(delimiter = '|', value = {
    // rows | bands | first row of each band
    "600  | 4 | 0 150 300 450",
    "7    | 3 | 0 2 4",
    "5    | 5 | 0 1 2 3 4",
    "1    | 1 | 0",
    "32768| 7 | 0 4681 9362 14043 18724 23405 28086",
  })
  void bandsCoverEveryRowOnceAndDifferByAtMostOne(int h, int n, String firsts) {
    int[] expected = Arrays.stream(firsts.split(" ")).mapToInt(Integer::parseInt).toArray();
    int next = 0;
    for (int i = 0; i < n; i++) {
      Tiles.Band b = Tiles.band(i, n, h);
      assertEquals(expected[i], b.firstRow(), "band " + i);
      assertEquals(next, b.firstRow(), "no gap or overlap before band " + i);
      assertTrue(b.rows() == h / n || b.rows() == h / n + 1, "band " + i + ": " + b.rows());
      next = b.firstRow() + b.rows();
    }
    assertEquals(h, next);
  }

  @ParameterizedTest
  @CsvSource({
    "poster.png,        1, 4, poster.tile-1-of-4.png",
    "out/f-00003.png,   0, 2, out/f-00003.tile-0-of-2.png",
    "noext,             2, 3, noext.tile-2-of-3.png",
  })
  void bandFilesSitBesideThePicture(String picture, int i, int n, String expected) {
    assertEquals(Paths.get(expected), Tiles.file(Paths.get(picture), Tiles.band(i, n, 10)));
  }

  /** Renders the picture whole and in bands; returns the band files in band order. */
  private List<Path> renderWholeAndBands(String name, int bands, String... view) {
    List<String> args = new ArrayList<>(List.of(view));
    args.addAll(List.of("--threads", "3", "-o", dir.resolve(name).toString()));
    MainTest.Run whole = MainTest.run(args.toArray(String[]::new));
    assertEquals(0, whole.status(), whole.err());
    List<Path> files = new ArrayList<>();
    for (int i = 0; i < bands; i++) {
      List<String> band = new ArrayList<>(args);
      band.addAll(List.of("--tile", i + "/" + bands));
      MainTest.Run r = MainTest.run(band.toArray(String[]::new));
      assertEquals(0, r.status(), r.err());
      files.add(Tiles.file(dir.resolve(name), Tiles.band(i, bands, bands)));
    }
    return files;
  }

  @Test
  void joinedBandsAreThePictureByteForByte() throws Exception {
    // Centred on the real axis (a view a renderer mirrors; the middle band holds rows and
    // their mirror images, the outer ones rows whose mirror is elsewhere), odd height; the
    // default colouring spreads the palette over the whole picture's counts, so a band cannot
    // be coloured alone; and anti-aliasing, where a band is several rows of samples.
    String[][] views = {
      {"--size", "40x37", "--iterations", "120"},
      {"--size", "30x17", "--iterations", "100", "--aa", "2", "--colouring", "cyclic"},
      {"--size", "33x20", "--iterations", "90", "--map", "phoenixqtn", "--axes", "0,2",
          "--centre", "-0.4,0.05", "--width", "2.5"},
    };
    for (String[] view : views) {
      Path whole = dir.resolve("whole.png");
      List<Path> bands = renderWholeAndBands("whole.png", 3, view);
      Path joined = dir.resolve("joined.png");
      // Band order on the command line does not matter.
      List<String> join = new ArrayList<>(List.of("--join", joined.toString()));
      for (int i = bands.size() - 1; i >= 0; i--) join.add(bands.get(i).toString());
      MainTest.Run r = MainTest.run(join.toArray(String[]::new));
      assertEquals(0, r.status(), r.err());
      assertArrayEquals(Files.readAllBytes(whole), Files.readAllBytes(joined),
          String.join(" ", view));
    }
  }

  @Test
  void joinIntoAFolderThatIsNotThereFailsAsARenderDoes() {
    List<Path> a = renderWholeAndBands("a.png", 2, "--size", "20x12", "--iterations", "40");
    String out = dir.resolve("missing").resolve("joined.png").toString();
    MainTest.Run join = MainTest.run("--join", out, a.get(0).toString(), a.get(1).toString());
    MainTest.Run render = MainTest.run("--size", "20x12", "--iterations", "40", "-o", out);
    assertEquals(ExitStatus.FAILED, render.status(), render.err());
    assertEquals(render.status(), join.status(), "not a usage error: " + join.err());
    assertTrue(join.err().contains("does not exist"), join.err());
  }

  @Test
  void joinSaysWhatIsWrongAndWritesNothing() throws Exception {
    List<Path> a = renderWholeAndBands("a.png", 3, "--size", "20x12", "--iterations", "40");
    List<Path> b = renderWholeAndBands("b.png", 3, "--size", "20x12", "--iterations", "41");
    Path damaged = dir.resolve("damaged.png");
    byte[] bytes = Files.readAllBytes(a.get(2));
    Files.write(damaged, Arrays.copyOf(bytes, bytes.length / 2));
    String[][] cases = {
      {"bands 1, 2 of 3 missing", a.get(0).toString()},
      {"band 1/3 given twice", a.get(0).toString(), a.get(1).toString(), a.get(1).toString(),
          a.get(2).toString()},
      {"is not a band of the same picture", a.get(0).toString(), b.get(1).toString(),
          a.get(2).toString()},
      {"is not a band (no plexivue.tile text chunk)", dir.resolve("a.png").toString()},
      {"cannot read", a.get(0).toString(), a.get(1).toString(), damaged.toString()},
      {"cannot read", a.get(0).toString(), dir.resolve("nothing.png").toString()},
    };
    Path out = dir.resolve("joined.png");
    for (String[] c : cases) {
      List<String> args = new ArrayList<>(List.of("--join", out.toString()));
      args.addAll(Arrays.asList(c).subList(1, c.length));
      MainTest.Run r = MainTest.run(args.toArray(String[]::new));
      assertEquals(1, r.status(), c[0]);
      assertTrue(r.err().startsWith("render: cannot join: ") && r.err().contains(c[0]), r.err());
      assertFalse(Files.exists(out), c[0]);
    }
  }
}
