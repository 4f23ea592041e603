package plexivue.render.colour;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.HashSet;
import java.util.Set;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

class PaletteTest {
  @ParameterizedTest
  @EnumSource(Palette.class)
  void neighbouringCountsGetNeighbouringColours(Palette palette) {
    int cap = 100_000;
    Set<Integer> seen = new HashSet<>();
    // From count 8 on (bands far from the set may differ more), no channel jumps by much,
    // including across the wrap of each cycle.
    for (int n = 8; n < cap - 1; n++) {
      int a = palette.colour(n, cap);
      int b = palette.colour(n + 1, cap);
      seen.add(a);
      for (int shift = 0; shift <= 16; shift += 8) {
        int d = Math.abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF));
        assertTrue(d <= 64, palette + " jumps by " + d + " between " + n + " and " + (n + 1));
      }
    }
    assertTrue(seen.size() > 100, "uses many colours");
  }

  @ParameterizedTest
  @EnumSource(Palette.class)
  void capAndErrorsHaveTheirOwnColours(Palette palette) {
    assertEquals(palette.inside, palette.colour(500, 500));
    assertEquals(Palette.ERROR_COLOUR, palette.colour(-1047, 500));
    assertEquals(Palette.ERROR_COLOUR, palette.colour(-1046, 500));
    for (int n = 0; n < 500; n++) assertNotEquals(Palette.ERROR_COLOUR, palette.colour(n, 500));
  }
}
