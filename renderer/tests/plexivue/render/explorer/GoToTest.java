package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.math.BigDecimal;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.picture.Options;
import plexivue.render.view.View;

/** What the Go to dialog reads. */
class GoToTest {
  private static final Colouring SMOOTH = new Colouring(Colouring.Method.SMOOTH, BigDecimal.ONE,
      BigDecimal.ZERO);

  @ParameterizedTest
  @ValueSource(strings = {"-0.75, 0.1, 1e-5", "-0.75,0.1 1e-5", "  centre -0.75, 0.1   width 1e-5 ",
      "center -0.75,0.1 width 1e-5"})
  void aCentreAndAWidth(String text) throws Exception {
    assertEquals(List.of("--centre", "-0.75,0.1", "--width", "1e-5"), GoTo.options(text));
  }

  @Test
  void aCopiedCommandLineReadsBackWordForWord() throws Exception {
    List<String> words = List.of("--map", "phoenix", "--c", "it's a, b", "--width", "1e-30",
        "--centre", "-0.75,0.1");
    StringBuilder line = new StringBuilder("./render");
    for (String w : words) line.append(' ').append(Explorer.shellQuote(w));
    assertEquals(words, GoTo.options(line.toString()));
    assertEquals(List.of("--c", "a b\"c", "--width", "2"),
        GoTo.options("render --c \"a b\\\"c\" \\\n --width 2"));
  }

  @ParameterizedTest
  @ValueSource(strings = {"-0.75", "1, 2", "./render --c 'open", "--c \"open"})
  void anythingElseIsRefused(String text) {
    assertThrows(Options.BadOption.class, () -> GoTo.options(text));
  }

  @Test
  void aPastedCommandLineBringsItsSettingsAndPaletteAtTheWindowsSize() throws Exception {
    Map<String, String> now = Map.of("--iterations", "auto", "--c", "0.1,0.2");
    GoTo.Target t = GoTo.read("./render --map phoenix --plane z --width 1e-3 --size 9x9"
        + " --palette fire --zoom-at 0,0 --factor 10 -o x.png", now, Palette.CLASSIC, SMOOTH,
        100, 50);
    assertEquals(Map.of("--map", "phoenix", "--plane", "z", "--iterations", "auto"),
        t.settings(), "the pasted settings alone, with the automatic cap");
    assertEquals(Palette.byName("fire"), t.palette());
    assertSame(SMOOTH, t.colouring(), "a line naming no colouring keeps the current one");
    // The pasted zoom is applied at its own size; the window keeps its own.
    View zoomed = Options.parse(new String[] {"--map", "phoenix", "--plane", "z", "--width",
        "1e-3", "--size", "9x9", "--zoom-at", "0,0", "--factor", "10"}).job.view;
    assertEquals(0, zoomed.centreX.compareTo(t.view().centreX));
    assertEquals(0, zoomed.width.compareTo(t.view().width));
    assertEquals(100, t.view().pixelsWide);
    assertEquals(50, t.view().pixelsHigh);

    GoTo.Target plain = GoTo.read("1, 2, 3", now, Palette.CLASSIC, SMOOTH, 100, 50);
    assertEquals(now, plain.settings());
    assertEquals(Palette.CLASSIC, plain.palette());
    assertSame(SMOOTH, plain.colouring());
    assertEquals(0, plain.view().width.compareTo(new BigDecimal(3)));
    assertThrows(Options.BadOption.class,
        () -> GoTo.read("1, 2, -3", now, Palette.CLASSIC, SMOOTH, 100, 50));
  }

  @Test
  void aPastedColouringIsTakenWholeAndIsNoSetting() throws Exception {
    GoTo.Target t = GoTo.read("./render --light 30 --colouring shaded --interior period"
        + " --density 2", Map.of(), Palette.CLASSIC, SMOOTH, 100, 50);
    Colouring c = t.colouring();
    assertEquals(Colouring.Method.SHADED, c.method);
    assertEquals(Colouring.Interior.PERIOD, c.interior);
    assertEquals(0, c.angle.compareTo(BigDecimal.valueOf(30)));
    assertEquals(0, c.density.compareTo(BigDecimal.valueOf(2)));
    assertEquals(Map.of("--iterations", "auto"), t.settings());
    // The explorer's command line gives the same colouring back to render.
    List<String> args = Explorer.colouringArgs(c);
    Colouring again = Options.parse(args.toArray(new String[0])).saved.colouring;
    assertEquals(new Look(Palette.CLASSIC, c), new Look(Palette.CLASSIC, again), args.toString());
  }
}
