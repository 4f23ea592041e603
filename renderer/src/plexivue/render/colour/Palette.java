package plexivue.render.colour;

import java.util.Locale;

/**
 * Colour gradients. Each palette is a cyclic gradient through a few colour stops, interpolated
 * linearly so that neighbouring positions get neighbouring colours. {@link #colour} is the
 * cyclic mapping of counts: the position in the cycle grows with the square root of the count,
 * which keeps bands near the set (high counts) from crowding. Points that reach the cap share
 * one colour, distinct from the gradient; kernel errors show in a loud one.
 */
public enum Palette {
  CLASSIC("dark blue, white, gold", 0x000000,
      0x000764, 0x206BCB, 0xEDFFFF, 0xFFAA00, 0x310230),
  FIRE("black, red, yellow, white", 0x000000,
      0x100000, 0x8C0A00, 0xF05000, 0xFFD23C, 0xFFFFDC, 0xF05000, 0x8C0A00),
  OCEAN("deep sea to foam", 0x000010,
      0x001020, 0x004070, 0x10A0B0, 0xC0F0E8, 0x10A0B0, 0x004070),
  GRAY("grey ramp up and down", 0x000000,
      0x101010, 0xF0F0F0),
  RAINBOW("hue circle", 0x000000,
      0xFF2020, 0xFFD020, 0x20E040, 0x20D0FF, 0x3040FF, 0xD020FF);

  static final int ERROR_COLOUR = 0xFF00FF;
  /** The linear-light value of each 8-bit sRGB channel value. */
  private static final double[] LINEAR = new double[256];

  static {
    for (int i = 0; i < 256; i++) {
      double c = i / 255.0;
      LINEAR[i] = c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    }
  }

  /** Counts per cycle at the start; later cycles are longer (square root). */
  static final double CYCLE = 24.0;

  public final String summary;
  final int inside;
  private final int[] stops;

  Palette(String summary, int inside, int... stops) {
    this.summary = summary;
    this.inside = inside;
    this.stops = stops;
  }

  public static Palette byName(String name) {
    for (Palette p : values()) {
      if (p.name().toLowerCase(Locale.ROOT).equals(name.toLowerCase(Locale.ROOT))) return p;
    }
    return null;
  }

  public String shortName() {
    return name().toLowerCase(Locale.ROOT);
  }

  /** The RGB colour of one escape count under a cap. */
  public int colour(int count, int cap) {
    if (count < 0) return ERROR_COLOUR;
    if (count >= cap) return inside;
    return at(cyclePosition(count));
  }

  /** Where the cyclic mapping puts a count, in cycles. */
  static double cyclePosition(int count) {
    return Math.sqrt(count) / Math.sqrt(CYCLE);
  }

  /** Number of colour stops: a position of 1/stops() moves from one stop to the next. */
  int stops() {
    return stops.length;
  }

  /** The gradient's colour at a position counted in cycles (only its fraction matters). */
  int at(double cycles) {
    double scaled = (cycles - Math.floor(cycles)) * stops.length;
    int i = (int) scaled;
    double t = scaled - i;
    return mix(stops[i % stops.length], stops[(i + 1) % stops.length], t);
  }

  /** An 8-bit sRGB channel value (0 to 255) in linear light, 0 to 1. */
  public static double linear(int channel) {
    return LINEAR[channel];
  }

  /** A linear-light value in [0, 1] as an 8-bit sRGB channel (clamped). */
  public static int encode(double linear) {
    double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * Math.pow(linear, 1 / 2.4) - 0.055;
    return (int) Math.max(0, Math.min(255, Math.round(c * 255)));
  }

  private static int mix(int a, int b, double t) {
    int r = channel(a >> 16, b >> 16, t);
    int g = channel(a >> 8, b >> 8, t);
    int bl = channel(a, b, t);
    return (r << 16) | (g << 8) | bl;
  }

  private static int channel(int a, int b, double t) {
    a &= 0xFF;
    b &= 0xFF;
    return (int) Math.round(a + (b - a) * t);
  }
}
