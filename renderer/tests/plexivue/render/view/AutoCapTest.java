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

  /**
   * Raises that go on from the orbits' kept states: the counts and every bit of the detail are
   * those of a render from pass 0 at the cap the raising ended on, on every map (a view at its
   * boundary, from a low start so that the cap is raised), and the raises end where raising
   * from pass 0 ends.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "mandelbrot              | --centre -0.75,0.1 --width 0.05",
    "mandelcube              | --centre 0.45,0.6 --width 0.2",
    "phoenix                 | --centre -0.45,0.35 --width 0.2",
    "mandelbrotqtn           | --axes 0,2 --c 0,0.3 --width 0.5",
    "mandelcubeqtn           | --centre 0.1,0.6 --width 0.4",
    "mandelcubeqtnexactbound | --centre 0.1,0.6 --width 0.4",
    "phoenixqtn              | --width 1",
    "looptetra2qtn           | --width 1",
    "mandelbrothc            | --centre -0.75,0.1 --width 0.05",
    "phoenixhc               | --centre -0.45,0.35 --width 0.2",
  })
  void raisesThatGoOnGiveTheCountsAndDetailOfTheFinalCap(String map, String view) throws Exception {
    List<String> args = new java.util.ArrayList<>(List.of("--map", map, "--size", "40x30"));
    args.addAll(List.of(view.trim().split(" +")));
    Job start = Options.parse(args.toArray(new String[0])).job.withCap(24);
    for (boolean withDetail : new boolean[] {false, true}) {
      plexivue.render.compute.EscapeDetail detail =
          withDetail ? new plexivue.render.compute.EscapeDetail(start, true, true) : null;
      List<Integer> caps = new java.util.ArrayList<>();
      Renderer.Raised raised = Renderer.renderRaising(start, 4, (d, n) -> {},
          plexivue.render.compute.Engine.ROWS, detail, (from, to, n) -> caps.add(to));
      Job end = raised.job();
      assertTrue(end.maxIterations > 24, map + ": raised to " + caps);
      plexivue.render.compute.EscapeDetail direct =
          withDetail ? new plexivue.render.compute.EscapeDetail(end, true, true) : null;
      int[] want = Renderer.render(end, 4, (d, n) -> {}, plexivue.render.compute.Engine.ROWS, direct);
      assertArrayEquals(want, raised.counts(), map + " at " + end.maxIterations);
      if (withDetail) {
        assertArrayEquals(direct.continuous, detail.continuous, map);
        assertArrayEquals(direct.distance, detail.distance, map);
        assertArrayEquals(direct.normalX, detail.normalX, map);
        assertArrayEquals(direct.normalY, detail.normalY, map);
        assertArrayEquals(direct.period, detail.period, map);
      }
      // Raising from pass 0 ends on the same cap, or on a later one where it cannot tell the
      // samples that repeat from those that may yet escape.
      int[] again = Renderer.render(start, 4, (d, n) -> {});
      Job fromZero = Renderer.raise(start, again, 4, (from, to, n) -> {});
      assertTrue(fromZero.maxIterations >= end.maxIterations, map);
    }
  }

  /**
   * A view wholly inside the set at 1e-60: its samples are seen to repeat within the first cap,
   * so it ends there (raising from pass 0, which cannot tell, raised three times for nothing),
   * and no hint suggests a higher cap.
   */
  @Test
  void aViewInsideTheSetEndsAtItsFirstCap() throws Exception {
    MainTest.Run r = MainTest.run("--centre", "-0.1,0.1", "--width", "1e-60", "--size", "32x24",
        "--iterations", "auto", "-o", folder.resolve("inside.png").toString());
    assertEquals(ExitStatus.OK, r.status(), r.err());
    assertTrue(!r.out().contains("raised"), r.out());
    assertTrue(r.out().contains("cap " + Cap.auto(new BigDecimal("1e-60"), new BigDecimal("3.2")) + ": "), r.out());
    assertTrue(!r.err().contains("hint"), r.err());
    // A picture mostly at its cap: auto is suggested only to a run that did not use it.
    int[] atCap = new int[100];
    java.util.Arrays.fill(atCap, 500);
    atCap[0] = 3;
    assertTrue(Cap.hint(atCap, null, 500, false).contains("(or auto)"));
    assertTrue(!Cap.hint(atCap, null, 500, true).contains("auto"), Cap.hint(atCap, null, 500, true));
    // Samples seen to repeat are not taken as reaching the cap.
    byte[] settled = new byte[100];
    java.util.Arrays.fill(settled, (byte) 1);
    settled[0] = 0;
    assertEquals(null, Cap.hint(atCap, settled, 500, true));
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
    assertTrue(r.out().contains("  cap raised from 1580 to 3160: 158 samples at the cap go on"
        + "\n  cap raised from 3160 to 6320: 25 samples"), r.out());
    // Each raise shows its progress, to the end, with the time left.
    assertTrue(r.err().lines().filter(l -> l.startsWith("100%") && l.contains("left")).count() >= 3,
        r.err());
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
