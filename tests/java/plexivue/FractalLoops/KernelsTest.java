package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Every kernel library called through its host class, as a host calls it. */
class KernelsTest {
  private static final int CAP = 100;

  @ParameterizedTest
  @CsvSource({
    "0, 0, 1, 0, 0, 0, 2",
    "0, 0, 1, 0, 1, 0, 3",
    "6, 0, 0, 0, 3, 4, 1",
    "1, 0, 0, 0, 0, 0, 100",
  })
  void phoenix(String zRe, String zIm, String cRe, String cIm, String pRe, String pIm, int expected) {
    for (int prec : new int[] {53, 1000}) {
      assertEquals(expected, Phoenix.compiledPhoenix(zRe, zIm, cRe, cIm, pRe, pIm, CAP, prec));
    }
  }

  @ParameterizedTest(name = "{0} z={1} c={2}")
  @CsvSource({
    "mandelbrotqtn, 0 0 0 0, 1 0 0 0, 2",
    "mandelbrotqtn, 0 0 0 2, 0 0 0 0, 0",
    "mandelcubeqtn, 0 0 0 0, 0.5 0 0 0, 6",
    "mandelcubeqtnexactbound, 0 0 0 0, 0.5 0 0 0, 5",
    "mandelcubeqtnexactbound, 0 0 0 0, -2 0 0 0, 1",
    "looptetra2qtn, 0 1 0 0, 0.5 0 0 0, 10",
    "mandelbrothc, 0 0 0 1, 0.5 0 0 0, 1",
    "mandelbrothc, 0 0.5 0.5 0, 0 0 0 0.5, 3",
  })
  void fourComponentMaps(String tag, String z, String c, int expected) {
    String[] s = (z + " " + c).split(" ");
    for (int prec : new int[] {53, 1000}) {
      assertEquals(expected, call(tag, s, prec));
    }
  }

  @ParameterizedTest(name = "{0} z={1} c={2} p={3}")
  @CsvSource({
    "phoenixqtn, 0 1 0 0, 0 0 1.5 0, 0 0 0 -1, 2",
    "phoenixhc, 0 0 0 1, 0 0 0 0, 0 0 0 0.5, 3",
    "phoenixhc, 0 0.5 0.5 0, 0 0 0 0.5, 0 0 0 0.25, 3",
  })
  void fourComponentPhoenixMaps(String tag, String z, String c, String p, int expected) {
    String[] s = (z + " " + c + " " + p).split(" ");
    for (int prec : new int[] {53, 1000}) {
      int count =
          tag.equals("phoenixqtn")
              ? PhoenixQtn.compiledPhoenixQtn(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], CAP, prec)
              : PhoenixHC.compiledPhoenixHC(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], CAP, prec);
      assertEquals(expected, count);
    }
  }

  private static int call(String tag, String[] s, int prec) {
    switch (tag) {
      case "mandelbrotqtn":
        return MandelbrotQtn.compiledMandelbrotQtn(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], CAP, prec);
      case "mandelcubeqtn":
        return MandelcubeQtn.compiledMandelcubeQtn(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], CAP, prec);
      case "mandelcubeqtnexactbound":
        return MandelcubeQtnExactBound.compiledMandelcubeQtnExactBound(
            s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], CAP, prec);
      case "looptetra2qtn":
        return LoopTetra2Qtn.compiledLoopTetra2Qtn(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], CAP, prec);
      case "mandelbrothc":
        return MandelbrotHC.compiledMandelbrotHC(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], CAP, prec);
      default:
        throw new IllegalArgumentException(tag);
    }
  }
}
