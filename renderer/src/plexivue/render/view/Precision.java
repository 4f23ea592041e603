package plexivue.render.view;

/**
 * The working precision a view needs: enough bits for neighbouring pixel centres to differ at
 * the largest coordinate of the view, plus a margin for the digits the iteration loses, then
 * the cheapest precision at or above that ({@link #cheapestAtLeast}).
 */
public final class Precision {
  public static final int MARGIN_BITS = 32;
  static final int LIMB_BITS = 64;
  public static final int MIN_BITS = 2;
  public static final int MAX_BITS = 1 << 20;
  /** The widest precision the fixed-width arithmetic runs: sixty-four limbs. */
  static final int FIXED_WIDTH_MAX_BITS = 64 * LIMB_BITS;

  public final int bits;
  public final int pixelBits;
  public final boolean automatic;

  private Precision(int bits, int pixelBits, boolean automatic) {
    this.bits = bits;
    this.pixelBits = pixelBits;
    this.automatic = automatic;
  }

  public static Precision fixed(int bits, View view) {
    return new Precision(bits, pixelBits(view), false);
  }

  public static Precision auto(View view) {
    int pixel = pixelBits(view);
    return new Precision(cheapestAtLeast(Math.min(pixel + MARGIN_BITS, MAX_BITS)), pixel, true);
  }

  /**
   * The cheapest precision of at least {@code needed} bits; the one place the cost model
   * lives. Per pass as the libraries run it (bench/run): 53 and 64 bits take the kernels'
   * hardware path; 65 to 4096 bits the fixed-width arithmetic, whose cost goes by 64-bit limbs
   * alone (every precision of one limb count costs the same, and each limb more costs more:
   * from seventeen limbs on too, where one code serves every count);
   * beyond, MPFR, which also redoes any call the fixed-width arithmetic declines. So the
   * fewest limbs that hold the need, and within them the precision MPFR runs fastest, should
   * it be MPFR that runs: its code for one to three limbs is faster when the precision falls
   * short of whole limbs (127 bits about 18 % fewer instructions than 128, 191 about 14 %
   * fewer than 192); from four limbs on, whole limbs are a little cheaper (256 bits about
   * 1.5 % fewer instructions and 3 % less time than 255). So: 53 or 64 bits where that is
   * enough; up to three limbs 64k − 1 bits where that is enough, and 64k where exactly 64k
   * are needed; from four limbs on, whole limbs.
   */
  static int cheapestAtLeast(int needed) {
    if (needed <= 53) return 53;
    if (needed <= 64) return 64;
    int whole = (needed + LIMB_BITS - 1) / LIMB_BITS * LIMB_BITS;
    boolean shortOfWhole = whole <= 3 * LIMB_BITS && needed < whole;
    return Math.min(shortOfWhole ? whole - 1 : whole, MAX_BITS);
  }

  /**
   * An automatic precision chosen earlier for this view (by a saved picture), kept so that the
   * picture is made again with the bits it was made with.
   */
  public static Precision keptAuto(int bits, View view) {
    return new Precision(bits, pixelBits(view), true);
  }

  /** The arithmetic that runs a precision, for the output. */
  static String path(int bits) {
    int limbs = (bits + LIMB_BITS - 1) / LIMB_BITS;
    if (bits == 53 || bits == 64) return "the hardware path";
    if (bits > LIMB_BITS && bits <= FIXED_WIDTH_MAX_BITS) {
      return "fixed width, " + limbs + " limbs";
    }
    return "MPFR, " + limbs + (limbs == 1 ? " limb" : " limbs");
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
  public String describe() {
    if (automatic) {
      return bits + " bits (auto: " + pixelBits + " to separate pixels + " + MARGIN_BITS
          + " margin, then the cheapest at or above: " + path(bits) + ")";
    }
    String note = bits < pixelBits
        ? "; too few to separate pixels, which need " + pixelBits
        : "";
    return bits + " bits (given" + note + "; " + path(bits) + ")";
  }
}
