package plexivue.FractalLoops.bench;

import java.io.IOException;
import java.io.PrintWriter;
import java.math.BigDecimal;
import java.math.MathContext;
import java.math.RoundingMode;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.IntSupplier;
import plexivue.FractalLoops.LoopTetra2Qtn;
import plexivue.FractalLoops.Mandelbrot;
import plexivue.FractalLoops.MandelbrotHC;
import plexivue.FractalLoops.MandelbrotQtn;
import plexivue.FractalLoops.MandelcubeQtn;
import plexivue.FractalLoops.MandelcubeQtnExactBound;
import plexivue.FractalLoops.Phoenix;
import plexivue.FractalLoops.PhoenixHC;
import plexivue.FractalLoops.PhoenixQtn;

/**
 * What a Java host would use instead of the native kernel: the Mandelbrot map z ← z² + c through
 * JNI, in {@code BigDecimal} with a {@code MathContext} of matching decimal digits, and in {@code
 * double}, in nanoseconds per pass; and the cost of one JNI call at cap 0 for every kernel.
 *
 * <p>Usage: {@code JavaBench OUT.tsv TAG,TAG,...} for the calls at cap 0, and {@code JavaBench
 * OUT.tsv - BITS} for the passes at one precision, one JVM per precision, so that the JIT
 * compiles each loop for the numbers of that precision alone. The passes are timed paired: after
 * a warm-up of every side, each of {@link #RUNS} rounds times every side once, in an order
 * that rotates from round to round. Output lines: {@code what, subject, bits, median
 * nanoseconds, lowest, highest}; for the paired ratios {@code ratio, a/b, bits, median,
 * lowest, highest} of the rounds' ratios.
 */
public final class JavaBench {
  private static final int[] PASS_BITS = {53, 64, 128, 256, 512, 1024, 2048};
  private static final int[] CALL_BITS = {53, 128, 512, 2048};
  private static final int PASSES = 2000;
  private static final long WARMUP_NS = 150_000_000L;
  // The pass loops warm up longer: BigDecimal's JIT-compiled code settles slowly.
  private static final long PASS_WARMUP_NS = 1_000_000_000L;
  private static final long RUN_NS = 40_000_000L;
  private static final int RUNS = 9;

  // The calm point of the C++ benchmarks: a start of 0 and a small parameter with every
  // component non-zero, which no kernel escapes from.
  private static final String[] C2 = {"-0.1", "0.1"};
  private static final String[] P2 = {"0.1", "0.05"};
  private static final String[] C4 = {"-0.1", "0.05", "0.05", "0.05"};
  private static final String[] P4 = {"0.1", "0.05", "0.05", "0.05"};

  // The orbit point of the C++ benchmarks for the Mandelbrot map (start, then parameter): it
  // never escapes and never repeats, so a loop that stops at exact cycles cannot cut it short.
  private static final String[] ORBIT = {
    "-0.2686844390392", "-0.3377451471308", "-0.3905408702184", "-0.5867879073470"
  };

  private static volatile int sink;

  private JavaBench() {}

  public static void main(String[] args) throws IOException {
    if (args.length != 2 && !(args.length == 3 && args[1].equals("-"))) {
      System.err.println("usage: JavaBench OUT.tsv TAG,TAG,... | JavaBench OUT.tsv - BITS");
      System.exit(2);
    }
    List<String> lines = new ArrayList<>();
    if (args[1].equals("-")) {
      passes(Integer.parseInt(args[2]), lines);
      write(args[0], lines);
      return;
    }
    for (String tag : args[1].split(",")) {
      if (tag.isEmpty()) continue;
      for (int bits : CALL_BITS) {
        try {
          lines.add(line("call0", tag, bits, nsPerOp(() -> callAtCap0(tag, bits), 1)));
        } catch (LinkageError | IllegalArgumentException e) {
          System.err.println("JavaBench: no JNI figure for " + tag + ": " + e);
          break;
        }
      }
    }
    write(args[0], lines);
  }

  private static void write(String path, List<String> lines) throws IOException {
    try (PrintWriter out =
        new PrintWriter(Files.newBufferedWriter(Paths.get(path), StandardCharsets.UTF_8))) {
      lines.forEach(out::println);
    }
  }

  private static String line(String what, String subject, int bits, double ns) {
    System.out.printf("%-6s %-24s %5d bits %12.1f ns%n", what, subject, bits, ns);
    return what + "\t" + subject + "\t" + bits + "\t" + ns + "\t" + ns + "\t" + ns;
  }

  private static String line(String what, String subject, int bits, double[] values) {
    double[] v = values.clone();
    Arrays.sort(v);
    System.out.printf("%-6s %-24s %5d bits %12.3f (%.3f to %.3f)%n", what, subject, bits,
        v[v.length / 2], v[0], v[v.length - 1]);
    return what + "\t" + subject + "\t" + bits + "\t" + v[v.length / 2] + "\t" + v[0] + "\t"
        + v[v.length - 1];
  }

  /**
   * Nanoseconds per pass at one precision of the JNI kernel ((call at cap N − call at cap 0) /
   * N), BigDecimal and, at 53 bits, double, all on the bounded orbit, paired round by round.
   */
  private static void passes(int bits, List<String> lines) {
    MandelbrotBig big = new MandelbrotBig(bits);
    List<Side> sides = new ArrayList<>();
    sides.add(new Side(() -> mandelbrotJni(PASSES, bits), 1));
    sides.add(new Side(() -> mandelbrotJni(0, bits), 1));
    sides.add(new Side(() -> big.iterate(PASSES), PASSES + 1));
    if (bits == 53) sides.add(new Side(() -> mandelbrotDouble(PASSES), PASSES + 1));
    paired(sides);
    double[] jni = new double[RUNS];
    double[] ratio = new double[RUNS];
    for (int r = 0; r < RUNS; r++) {
      jni[r] = (sides.get(0).perOp[r] - sides.get(1).perOp[r]) / PASSES;
      ratio[r] = sides.get(2).perOp[r] / jni[r];
    }
    lines.add(line("pass", "jni", bits, jni));
    lines.add(line("pass", "bigdecimal", bits, sides.get(2).perOp));
    lines.add(line("ratio", "bigdecimal/jni", bits, ratio));
    if (bits == 53) {
      double[] dbl = sides.get(3).perOp;
      double[] slower = new double[RUNS];
      for (int r = 0; r < RUNS; r++) slower[r] = jni[r] / dbl[r];
      lines.add(line("pass", "double", bits, dbl));
      lines.add(line("ratio", "jni/double", bits, slower));
    }
  }

  /** One side of a paired measurement: its body, its operations per call, its timings. */
  private static final class Side {
    final IntSupplier body;
    final long opsPerCall;
    int expected;
    long calls = 1;
    final double[] perOp = new double[RUNS];

    Side(IntSupplier body, long opsPerCall) {
      this.body = body;
      this.opsPerCall = opsPerCall;
    }
  }

  /**
   * Warms every side up (until one run lasts RUN_NS and PASS_WARMUP_NS have passed), then
   * times RUNS rounds in which each side runs once, the first side rotating.
   */
  private static void paired(List<Side> sides) {
    for (Side side : sides) {
      side.expected = side.body.getAsInt();
      long start = System.nanoTime();
      while (true) {
        long t = time(side.body, side.calls, side.expected);
        if (t >= RUN_NS && System.nanoTime() - start >= PASS_WARMUP_NS) break;
        if (t < RUN_NS) side.calls *= 2;
      }
    }
    int n = sides.size();
    for (int r = 0; r < RUNS; r++) {
      for (int k = 0; k < n; k++) {
        Side side = sides.get((k + r) % n);
        side.perOp[r] = (double) time(side.body, side.calls, side.expected)
            / (side.calls * side.opsPerCall);
      }
    }
  }

  /**
   * The median over {@link #RUNS} timed runs of the nanoseconds per operation of {@code body},
   * which performs {@code opsPerCall} operations and must return the same value every time.
   */
  static double nsPerOp(IntSupplier body, long opsPerCall) {
    final int expected = body.getAsInt();
    long calls = 1;
    long start = System.nanoTime();
    // Warm-up, doubling the calls per run until one run lasts RUN_NS.
    while (true) {
      long t = time(body, calls, expected);
      if (t >= RUN_NS && System.nanoTime() - start >= WARMUP_NS) break;
      if (t < RUN_NS) calls *= 2;
    }
    double[] perOp = new double[RUNS];
    for (int r = 0; r < RUNS; ++r) {
      perOp[r] = (double) time(body, calls, expected) / (calls * opsPerCall);
    }
    Arrays.sort(perOp);
    return perOp[RUNS / 2];
  }

  private static long time(IntSupplier body, long calls, int expected) {
    int acc = 0;
    long t0 = System.nanoTime();
    for (long i = 0; i < calls; ++i) acc += body.getAsInt() - expected;
    long t = System.nanoTime() - t0;
    if (acc != 0) throw new IllegalStateException("result changed between calls");
    sink = acc;
    return t;
  }

  private static int mandelbrotJni(int cap, int bits) {
    int count = Mandelbrot.compiledMandelbrot(ORBIT[0], ORBIT[1], ORBIT[2], ORBIT[3], cap, bits);
    if (count != cap) throw new IllegalStateException("the point escaped: " + count);
    return count;
  }

  /** The Mandelbrot pass of the native kernel, operation for operation, in BigDecimal. */
  static final class MandelbrotBig {
    private final MathContext mc;
    private final BigDecimal zRe0;
    private final BigDecimal zIm0;
    private final BigDecimal cRe;
    private final BigDecimal cIm;
    private final BigDecimal bound;
    private static final BigDecimal TWO = BigDecimal.valueOf(2);

    MandelbrotBig(int bits) {
      mc = new MathContext((int) Math.ceil(bits * Math.log10(2)), RoundingMode.HALF_EVEN);
      zRe0 = new BigDecimal(ORBIT[0], mc);
      zIm0 = new BigDecimal(ORBIT[1], mc);
      cRe = new BigDecimal(ORBIT[2], mc);
      cIm = new BigDecimal(ORBIT[3], mc);
      BigDecimal norm = cRe.multiply(cRe, mc).add(cIm.multiply(cIm, mc), mc).sqrt(mc);
      BigDecimal r =
          BigDecimal.ONE.add(BigDecimal.ONE.add(norm.multiply(BigDecimal.valueOf(4), mc), mc)
              .sqrt(mc), mc).divide(TWO, mc);
      bound = r.multiply(r, mc);
    }

    int iterate(int cap) {
      BigDecimal zRe = zRe0;
      BigDecimal zIm = zIm0;
      for (int pass = 0; ; ++pass) {
        BigDecimal sqRe = zRe.multiply(zRe, mc);
        BigDecimal sqIm = zIm.multiply(zIm, mc);
        if (sqRe.add(sqIm, mc).compareTo(bound) > 0) return pass;
        BigDecimal wRe = sqRe.subtract(sqIm, mc).add(cRe, mc);
        zIm = zRe.multiply(zIm, mc).multiply(TWO, mc).add(cIm, mc);
        zRe = wRe;
        if (pass == cap) return cap;
      }
    }
  }

  static int mandelbrotDouble(int cap) {
    final double cRe = Double.parseDouble(ORBIT[2]);
    final double cIm = Double.parseDouble(ORBIT[3]);
    final double r = (1 + Math.sqrt(1 + 4 * Math.hypot(cRe, cIm))) / 2;
    final double bound = r * r;
    double zRe = Double.parseDouble(ORBIT[0]);
    double zIm = Double.parseDouble(ORBIT[1]);
    for (int pass = 0; ; ++pass) {
      double sqRe = zRe * zRe;
      double sqIm = zIm * zIm;
      if (sqRe + sqIm > bound) return pass;
      double wRe = sqRe - sqIm + cRe;
      zIm = zRe * zIm * 2 + cIm;
      zRe = wRe;
      if (pass == cap) return cap;
    }
  }

  /** One call of the kernel with this tag at cap 0, on the calm point. */
  static int callAtCap0(String tag, int bits) {
    final String z = "0";
    switch (tag) {
      case "mandelbrot":
        return Mandelbrot.compiledMandelbrot(z, z, C2[0], C2[1], 0, bits);
      case "mandelcube":
        return Mandelbrot.compiledMandelCube(z, z, C2[0], C2[1], 0, bits);
      case "phoenix":
        return Phoenix.compiledPhoenix(z, z, C2[0], C2[1], P2[0], P2[1], 0, bits);
      case "mandelbrotqtn":
        return MandelbrotQtn.compiledMandelbrotQtn(z, z, z, z, C4[0], C4[1], C4[2], C4[3], 0, bits);
      case "mandelcubeqtn":
        return MandelcubeQtn.compiledMandelcubeQtn(z, z, z, z, C4[0], C4[1], C4[2], C4[3], 0, bits);
      case "mandelcubeqtnexactbound":
        return MandelcubeQtnExactBound.compiledMandelcubeQtnExactBound(
            z, z, z, z, C4[0], C4[1], C4[2], C4[3], 0, bits);
      case "phoenixqtn":
        return PhoenixQtn.compiledPhoenixQtn(
            z, z, z, z, C4[0], C4[1], C4[2], C4[3], P4[0], P4[1], P4[2], P4[3], 0, bits);
      case "looptetra2qtn":
        return LoopTetra2Qtn.compiledLoopTetra2Qtn(
            z, z, z, z, C4[0], C4[1], C4[2], C4[3], 0, bits);
      case "mandelbrothc":
        return MandelbrotHC.compiledMandelbrotHC(z, z, z, z, C4[0], C4[1], C4[2], C4[3], 0, bits);
      case "phoenixhc":
        return PhoenixHC.compiledPhoenixHC(
            z, z, z, z, C4[0], C4[1], C4[2], C4[3], P4[0], P4[1], P4[2], P4[3], 0, bits);
      default:
        throw new IllegalArgumentException("unknown kernel tag " + tag);
    }
  }
}
