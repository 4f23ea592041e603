package plexivue.render.compute;

import java.lang.management.ManagementFactory;
import java.util.Locale;

/**
 * Whether a picture fits in the Java heap, decided before any work: a picture that does not
 * is refused with the memory it needs and how to give it, instead of failing late with an
 * {@code OutOfMemoryError}.
 */
public final class Memory {
  /**
   * Heap bytes a picture holds per pixel at its peak: the escape counts, the colours and the
   * image's raster, one int each.
   */
  static final long BYTES_PER_PIXEL = 12;
  /** The escape detail's, per sample: the continuous count, distance, normal and period. */
  static final long DETAIL_BYTES_PER_PIXEL = 24;

  /** The rest of the renderer and the image encoder's buffers. */
  static final long OVERHEAD = 16L << 20;

  private static final double GIB = 1L << 30;

  private Memory() {}

  static long needed(int pixelsWide, int pixelsHigh, boolean detail) {
    long bytes = (long) pixelsWide * pixelsHigh
        * (BYTES_PER_PIXEL + (detail ? DETAIL_BYTES_PER_PIXEL : 0));
    // A quarter more: each large array needs free regions in one piece. Measured: 4000x4000
    // renders in a 200 MB heap, 8000x8000 in 900 MB (this estimate: 256 MB and 976 MB).
    return bytes + bytes / 4 + OVERHEAD;
  }

  /**
   * Null when the picture fits in this JVM's heap, with its escape detail or without, otherwise
   * why not and what to do.
   */
  public static String refusal(int pixelsWide, int pixelsHigh, boolean detail) {
    return refusal(pixelsWide, pixelsHigh, detail, Runtime.getRuntime().maxMemory(), physical());
  }

  /** The same for a heap of {@code maxHeap} bytes on a machine of {@code physical} bytes (0: unknown). */
  public static String refusal(int pixelsWide, int pixelsHigh, boolean detail, long maxHeap,
      long physical) {
    long need = needed(pixelsWide, pixelsHigh, detail);
    if (need <= maxHeap) return null;
    String head = String.format(Locale.ROOT, "a %dx%d picture needs about %s of memory, and Java may use %s",
        pixelsWide, pixelsHigh, gib(need), gib(maxHeap));
    if (physical > 0 && need > physical * 0.9) {
      return head + "; this machine has " + gib(physical) + ": render a smaller picture";
    }
    long give = (long) Math.ceil(need / GIB);
    return head + String.format(Locale.ROOT, ": give it more with JDK_JAVA_OPTIONS=-Xmx%dg ./render ...",
        give);
  }

  /** One line for a render that ran out of memory all the same. */
  public static String outOfMemory() {
    long give = 2 * (long) Math.ceil(Runtime.getRuntime().maxMemory() / GIB);
    return String.format(Locale.ROOT,
        "out of memory (Java may use %s): give it more with JDK_JAVA_OPTIONS=-Xmx%dg ./render ...",
        gib(Runtime.getRuntime().maxMemory()), give);
  }

  private static String gib(long bytes) {
    if (bytes < (1L << 30)) return String.format(Locale.ROOT, "%d MiB", Math.round(bytes / 1048576.0));
    return String.format(Locale.ROOT, "%.1f GiB", bytes / GIB);
  }

  private static long physical() {
    try {
      return ((com.sun.management.OperatingSystemMXBean) ManagementFactory.getOperatingSystemMXBean())
          .getTotalMemorySize();
    } catch (RuntimeException | LinkageError e) {
      return 0;
    }
  }
}
