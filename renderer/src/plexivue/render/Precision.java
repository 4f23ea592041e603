package plexivue.render;

/**
 * The working precision a view needs: enough bits for neighbouring pixel centres to differ at
 * the largest coordinate of the view, plus a margin for the digits the iteration loses, then
 * the cheapest precision at or above that ({@link #cheapestAtLeast}).
 */
final class Precision {
  static final int MARGIN_BITS = 32;
  static final int LIMB_BITS = 64;
  static final int MIN_BITS = 2;
  static final int MAX_BITS = 1 << 20;

  final int bits;
  final int pixelBits;
  final boolean automatic;

  private Precision(int bits, int pixelBits, boolean automatic) {
    this.bits = bits;
    this.pixelBits = pixelBits;
    this.automatic = automatic;
  }

  static Precision fixed(int bits, View view) {
    return new Precision(bits, pixelBits(view), false);
  }

  static Precision auto(View view) {
    int pixel = pixelBits(view);
    return new Precision(cheapestAtLeast(Math.min(pixel + MARGIN_BITS, MAX_BITS)), pixel, true);
  }

  /**
   * The cheapest precision of at least {@code needed} bits; the one place the cost model
   * lives. 53 and 64 bits run on the kernels' hardware path. Above that MPFR works in
   * 64-bit limbs, and for one to three limbs its code for a precision short of whole limbs is
   * faster than for whole limbs: per Mandelbrot pass, 127 bits takes about 18 % fewer
   * instructions than 128 and 191 about 14 % fewer than 192 (from four limbs on the two
   * cost about the same). So 64k − 1 bits where that is enough; where exactly 64k bits are
   * needed, 64k, which costs less than 64(k + 1) − 1.
   */
  static int cheapestAtLeast(int needed) {
    if (needed <= 53) return 53;
    if (needed <= 64) return 64;
    int whole = (needed + LIMB_BITS - 1) / LIMB_BITS * LIMB_BITS;
    return Math.min(needed < whole ? whole - 1 : whole, MAX_BITS);
  }

  /**
   * An automatic precision chosen earlier for this view (by a saved picture), kept so that the
   * picture is made again with the bits it was made with.
   */
  static Precision keptAuto(int bits, View view) {
    return new Precision(bits, pixelBits(view), true);
  }

  /**
   * Bits at which two numbers one pixel step apart, of magnitude up to the view's extent,
   * round to different binary values: the step must exceed one unit in the last place,
   * 2^(floor(log2 extent) + 1 - bits).
   */
  static int pixelBits(View view) {
    double ratio = View.log2(view.extent()) - View.log2(view.width)
        + Math.log(view.pixelsWide) / Math.log(2);
    return Math.max(1, (int) Math.floor(ratio) + 2);
  }

  /** How the precision was chosen, for the output. */
  String describe() {
    if (automatic) {
      String why = bits <= LIMB_BITS ? "one limb"
          : bits % LIMB_BITS != 0 ? "short of whole 64-bit limbs, MPFR's faster path"
          : "whole 64-bit limbs";
      return bits + " bits (auto: " + pixelBits + " to separate pixels + " + MARGIN_BITS
          + " margin, then the cheapest at or above: " + why + ")";
    }
    String note = bits < pixelBits
        ? "; too few to separate pixels, which need " + pixelBits
        : "";
    return bits + " bits (given" + note + ")";
  }
}
