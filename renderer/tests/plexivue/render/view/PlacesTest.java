package plexivue.render.view;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import org.junit.jupiter.api.Test;
import plexivue.render.cli.MainTest;
import plexivue.render.colour.Palette;
import plexivue.render.picture.Options;

/** The shipped places as render reads them. */
class PlacesTest {
  @Test
  void everyPlaceIsAViewOfRenderOptionsWithDigitsForItsWidth() throws Exception {
    Set<String> names = new HashSet<>();
    Set<FractalMap> maps = new HashSet<>();
    boolean overZ = false;
    boolean deep = false;
    for (Places.Place p : Places.all()) {
      String what = p.name();
      assertTrue(names.add(what), "one place of each name: " + what);
      assertTrue(what.matches("[a-z0-9-]+"), what);
      assertFalse(p.description().isBlank() || p.description().contains("\n"), what);
      assertEquals(0, p.options().size() % 2, what + ": options and their values");
      Options o = Options.parse(p.options().toArray(new String[0]));
      assertTrue(o.warnings.isEmpty(), what + ": " + o.warnings);
      assertTrue(o.capRaises, what + ": the cap follows the picture");
      Job job = o.job;
      maps.add(job.map);
      overZ |= job.plane == Job.Plane.Z;
      deep |= job.view.width.compareTo(new BigDecimal("1e-100")) < 0;
      // A computed point needs about -log10(width) + 10 decimals to sit where its digits
      // say; a short decimal chosen by hand is exact as written.
      int needed = (int) Math.ceil(-Math.log10(job.view.width.doubleValue())) + 10;
      List<BigDecimal> points = new ArrayList<>(List.of(job.view.centreX, job.view.centreY));
      if (job.plane == Job.Plane.Z && p.options().contains("--c")) points.addAll(List.of(job.c));
      for (BigDecimal x : points) {
        assertTrue(x.scale() >= needed || x.precision() <= 3,
            what + ": " + x.scale() + " decimals, not " + needed + ", in " + x);
      }
    }
    assertTrue(names.size() >= 12, "a dozen places");
    assertTrue(maps.size() >= 4 && maps.contains(FractalMap.MANDELCUBE)
        && maps.contains(FractalMap.MANDELBROT_QTN), maps.toString());
    assertTrue(overZ && deep, "Julia sets over z, and views deeper than 1e-100");
  }

  @Test
  void placeGivesItsViewAndOptionsGivenWithItOverrideIt() throws Exception {
    for (Places.Place p : Places.all()) {
      Job placed = Options.parse(new String[] {"--place", p.name(), "--size", "64x48"}).job;
      List<String> own = new ArrayList<>(p.options());
      own.addAll(List.of("--size", "64x48"));
      Job direct = Options.parse(own.toArray(new String[0])).job;
      assertEquals(direct.map, placed.map, p.name());
      assertEquals(direct.plane, placed.plane, p.name());
      assertEquals(direct.view.centreX, placed.view.centreX, p.name());
      assertEquals(direct.view.centreY, placed.view.centreY, p.name());
      assertEquals(direct.view.width, placed.view.width, p.name());
      assertArrayEquals(direct.c, placed.c, p.name());
      assertEquals(direct.maxIterations, placed.maxIterations, p.name());
      assertEquals(direct.precision.bits, placed.precision.bits, p.name());
    }
    Places.Place rabbit = Places.byName("rabbit");
    assertNotNull(rabbit);
    Options o = Options.parse(new String[] {"--width", "0.5", "--place", "rabbit", "--palette",
        "fire", "--iterations", "300"});
    assertEquals(0, o.job.view.width.compareTo(new BigDecimal("0.5")));
    assertEquals(Job.Plane.Z, o.job.plane, "the place's plane stays");
    assertEquals(Palette.FIRE, o.palette);
    assertEquals(300, o.job.maxIterations);
  }

  @Test
  void anUnknownPlaceIsOneLineNamingThePlaces() {
    MainTest.Run r = MainTest.run("--place", "atlantis", "-o", "never.png");
    assertEquals(2, r.status());
    assertEquals(1, r.err().lines().count(), r.err());
    assertTrue(r.err().startsWith("render: unknown place atlantis"), r.err());
    for (Places.Place p : Places.all()) assertTrue(r.err().contains(p.name()), p.name());

    MainTest.Run both = MainTest.run("--place", "rabbit", "--from", "x.png");
    assertEquals(2, both.status());
    assertEquals(1, both.err().lines().count(), both.err());

    String help = MainTest.run("--help").out();
    for (Places.Place p : Places.all()) assertTrue(help.contains(p.name()), p.name());
  }
}
