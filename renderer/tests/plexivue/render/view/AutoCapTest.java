package plexivue.render.view;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.cli.MainTest;
import plexivue.render.compute.Renderer;
import plexivue.render.files.Png;
import plexivue.render.picture.Options;
import plexivue.render.run.ExitStatus;

/** The automatic cap: where it starts, how the picture raises it, and what that keeps. */
class AutoCapTest {
  static final String SEAHORSE =
      "-0.743643887037158704752191506114774,0.131825904205311970493132056385139";

  @TempDir Path folder;

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    // what | centre | width | size | raised?
    "shallow: the default view       | -0.75,0                                  | 3.2    | 32x24 | false",
    "seahorse valley at 1e-10        | " + SEAHORSE + "                         | 1e-10  | 48x36 | true",
    // Every sample escapes at 8056, above where the cap starts: a flat picture without raising.
    "beside the seahorse at 1e-30    | -0.7436438870371587,0.1318259042053120  | 1e-30  | 32x24 | true",
    "a tip of the set at 1e-100      | 0,1                                      | 1e-100 | 32x24 | false",
  })
  void theRaisedCapKeepsTheEscapingCountsOutOfItsTopTenthAndChangesNoEscapedCount(
      String what, String centre, String width, String size, boolean raised) throws Exception {
    Options o = Options.parse(new String[] {"--centre", centre, "--width", width, "--size",
        size, "--iterations", "auto"});
    Job start = o.job;
    assertEquals(Cap.auto(new BigDecimal(width), new BigDecimal("3.2")), start.maxIterations);
    int[] first = Renderer.render(start, 4, (d, n) -> {});
    int[] counts = first.clone();
    Job end = Renderer.raise(start, counts, 4, (from, to, n) -> {});
    assertEquals(raised, end.maxIterations > start.maxIterations, what + ": " + end.maxIterations);

    int cap = end.maxIterations;
    assertEquals(Cap.Verdict.ENOUGH, Cap.verdict(counts, cap, null), what);
    // The verdict's test spelled out: few escaping counts in the top tenth below the cap.
    int lowest = java.util.Arrays.stream(counts).filter(n -> n < cap).min().orElse(cap);
    long escaping = java.util.Arrays.stream(counts).filter(n -> n < cap).count();
    long top = java.util.Arrays.stream(counts)
        .filter(n -> n < cap && n >= cap - 0.1 * (cap - lowest)).count();
    assertTrue(escaping > 0 && top <= 0.005 * escaping, what + ": " + top + " of " + escaping);

    for (int i = 0; i < first.length; i++) {
      if (first[i] < start.maxIterations) assertEquals(first[i], counts[i], what + " sample " + i);
    }
    // Raising computes only the samples at the cap: the counts are the picture made at the
    // final cap directly.
    assertArrayEquals(Renderer.render(end, 4, (d, n) -> {}), counts, what);
  }

  @Test
  void aViewInsideTheSetStopsRaisingAfterIdleRaises() {
    Cap.Raising r = new Cap.Raising(500);
    int[] inside = new int[100];
    List<Integer> caps = new java.util.ArrayList<>();
    for (int cap; ; ) {
      java.util.Arrays.fill(inside, r.cap());
      if ((cap = r.next(inside)) == 0) break;
      caps.add(cap);
    }
    assertEquals(List.of(1000, 2000, 4000), caps, "three raises that freed nothing");
  }

  @Test
  void aRaiseStopsAtItsLimit() {
    Cap.Raising r = new Cap.Raising(100);
    int last = 0;
    for (int i = 0; i < 20; i++) {
      // Each raise frees one more sample, just below the cap: always crowded.
      int[] counts = new int[100];
      java.util.Arrays.fill(counts, r.cap());
      counts[0] = 1;
      for (int k = 1; k <= i + 1; k++) counts[k] = r.cap() - 1;
      int next = r.next(counts);
      if (next == 0) break;
      last = next;
    }
    assertEquals(100 * Cap.MAX_RAISE, last);
  }

  @Test
  void theRendererSaysEachRaiseAndThePictureKeepsTheCapItUsed() throws Exception {
    Path png = folder.resolve("deep.png");
    MainTest.Run r = MainTest.run("--centre", SEAHORSE, "--width", "1e-10", "--size", "48x36",
        "--iterations", "auto", "-o", png.toString());
    assertEquals(ExitStatus.OK, r.status(), r.err());
    assertTrue(r.out().contains("  cap raised from 1580 to 3160: 158 samples at the cap computed"
        + " again\n  cap raised from 3160 to 6320: 25 samples"), r.out());
    String cap = Png.readText(png).stream().filter(t -> t.keyword().equals("plexivue.cap"))
        .findFirst().orElseThrow().text();
    assertTrue(cap.startsWith("auto ") && !cap.equals("auto 1580"), cap);
    assertTrue(r.out().contains("cap " + cap.substring(5) + ": "), r.out());
    // --from makes the same picture at that cap, without raising again.
    Path again = folder.resolve("again.png");
    MainTest.Run from = MainTest.run("--from", png.toString(), "-o", again.toString());
    assertEquals(ExitStatus.OK, from.status(), from.err());
    assertTrue(!from.out().contains("raised"), from.out());
    assertArrayEquals(Files.readAllBytes(png), Files.readAllBytes(again));
    // A cap given is never raised.
    MainTest.Run given = MainTest.run("--centre", SEAHORSE, "--width", "1e-10", "--size",
        "48x36", "--iterations", "1580", "-o", folder.resolve("given.png").toString());
    assertTrue(!given.out().contains("raised") && given.out().contains("cap 1580: "),
        given.out());
    assertNotEquals(-1, given.err().indexOf("hint: "), given.err());
  }
}
