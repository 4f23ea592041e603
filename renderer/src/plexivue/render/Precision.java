package plexivue.render;

/**
 * The working precision a view needs: enough bits for neighbouring pixel centres to differ at
 * the largest coordinate of the view, plus a margin for the digits the iteration loses, rounded
 * up to whole 64-bit limbs (MPFR works in limbs, so the extra bits are free).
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
    int wanted = pixel + MARGIN_BITS;
    int rounded = (wanted + LIMB_BITS - 1) / LIMB_BITS * LIMB_BITS;
    return new Precision(Math.min(rounded, MAX_BITS), pixel, true);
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
      return bits + " bits (auto: " + pixelBits + " to separate pixels + " + MARGIN_BITS
          + " margin, rounded up to " + LIMB_BITS + "-bit limbs)";
    }
    String note = bits < pixelBits
        ? "; too few to separate pixels, which need " + pixelBits
        : "";
    return bits + " bits (given" + note + ")";
  }
}
