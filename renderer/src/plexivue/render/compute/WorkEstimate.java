package plexivue.render.compute;

import java.util.concurrent.atomic.AtomicLongArray;
import java.util.function.LongSupplier;

/**
 * How much of a render is done, by the time its rows took rather than by their number: rows
 * near the set cost far more than rows far from it. Rows are taken in a spread order (every
 * 2^k-th row, then the rows halfway between, and so on), so the rows done at any moment sample
 * the whole picture; a row not yet done is taken to cost what the nearest done row cost.
 */
final class WorkEstimate {
  private final boolean[] counted;
  private final AtomicLongArray nanos;
  private final ThreadLocal<long[]> last;
  private final LongSupplier clock;

  /** System.nanoTime, as a class of its own rather than a method reference (see Renderer.Worker). */
  static final LongSupplier SYSTEM_CLOCK = new LongSupplier() {
    @Override
    public long getAsLong() {
      return System.nanoTime();
    }
  };

  /** For a picture of {@code rows} rows of which {@code computed} are computed (the rest copied). */
  WorkEstimate(int[] computed, int rows, LongSupplier clock) {
    this.counted = new boolean[rows];
    for (int r : computed) counted[r] = true;
    this.nanos = new AtomicLongArray(rows);
    this.clock = clock;
    long start = clock.getAsLong();
    // An anonymous class, not a lambda: see Renderer.Worker.
    this.last = new ThreadLocal<>() {
      @Override
      protected long[] initialValue() {
        return new long[] {start};
      }
    };
  }

  /** Called by the thread that computed the row, when it is done. */
  void rowDone(int row) {
    long[] previous = last.get();
    long now = clock.getAsLong();
    nanos.set(row, Math.max(1, now - previous[0]));
    previous[0] = now;
  }

  /** The estimated share of the whole work that is done, from 0 (nothing yet) to 1. */
  double fractionDone() {
    int n = counted.length;
    long[] cost = new long[n];
    for (int r = 0; r < n; r++) cost[r] = counted[r] ? nanos.get(r) : 0;
    // For each row not yet done: the distance to, and cost of, the nearest done row.
    int[] distance = new int[n];
    long[] guess = new long[n];
    int lastDone = -1;
    for (int r = 0; r < n; r++) {
      if (cost[r] > 0) lastDone = r;
      distance[r] = lastDone < 0 ? Integer.MAX_VALUE : r - lastDone;
      guess[r] = lastDone < 0 ? 0 : cost[lastDone];
    }
    lastDone = -1;
    double done = 0;
    double left = 0;
    for (int r = n - 1; r >= 0; r--) {
      if (cost[r] > 0) lastDone = r;
      if (!counted[r]) continue;
      if (cost[r] > 0) {
        done += cost[r];
      } else {
        boolean rightNearer = lastDone >= 0 && lastDone - r < distance[r];
        left += rightNearer ? cost[lastDone] : guess[r];
      }
    }
    return done == 0 ? 0 : done / (done + left);
  }

  /**
   * Reorders rows in place so that every prefix is spread over the picture: the first row,
   * then rows at the largest power-of-two stride, then those halfway between, down to stride 1.
   */
  static void spread(int[] rows) {
    int n = rows.length;
    if (n < 3) return;
    int[] order = new int[n];
    int k = 0;
    int stride = Integer.highestOneBit(n - 1);
    order[k++] = rows[0];
    for (; stride >= 1; stride /= 2) {
      for (int i = stride; i < n; i += 2 * stride) order[k++] = rows[i];
    }
    System.arraycopy(order, 0, rows, 0, n);
  }
}
