package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.stream.IntStream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

class WorkEstimateTest {
  @ParameterizedTest
  @ValueSource(ints = {1, 2, 3, 7, 8, 9, 600, 1024, 1025})
  void spreadOrderTakesEveryRowOnceAndEveryPrefixSamplesThePicture(int n) {
    int[] rows = IntStream.range(0, n).toArray();
    WorkEstimate.spread(rows);
    int[] sorted = rows.clone();
    Arrays.sort(sorted);
    assertArrayEquals(IntStream.range(0, n).toArray(), sorted);
    // After the first quarter, no gap between rows done is wider than an eighth of the picture
    // (plus one row), so every part of it has been sampled.
    if (n < 64) return;
    int[] prefix = Arrays.copyOf(rows, n / 4);
    Arrays.sort(prefix);
    int widest = prefix[0];
    for (int i = 1; i < prefix.length; i++) widest = Math.max(widest, prefix[i] - prefix[i - 1]);
    widest = Math.max(widest, n - 1 - prefix[prefix.length - 1]);
    assertTrue(widest <= n / 8 + 1, "widest gap " + widest + " of " + n);
  }

  @Test
  void timeLeftFollowsTheCostOfTheRowsNotTheirNumber() {
    // 600 rows; those crossing the set (rows 250 to 349) cost a hundred times the others, as
    // near the set. Rows are taken in the renderer's order, each row's time read off a clock.
    int n = 600;
    long[] cost = new long[n];
    for (int r = 0; r < n; r++) cost[r] = r >= 250 && r < 350 ? 100 : 1;
    long total = Arrays.stream(cost).sum();
    int[] order = IntStream.range(0, n).toArray();
    WorkEstimate.spread(order);

    long[] now = {0};
    WorkEstimate work = new WorkEstimate(order, n, () -> now[0]);
    assertEquals(0, work.fractionDone(), "nothing done yet");
    long doneCost = 0;
    for (int i = 0; i < n; i++) {
      int row = order[i];
      now[0] += cost[row];
      work.rowDone(row);
      doneCost += cost[row];
      if (i + 1 == n / 10 || i + 1 == n / 4 || i + 1 == n / 2) {
        double truth = (double) doneCost / total;
        double estimate = work.fractionDone();
        assertEquals(truth, estimate, 0.2 * truth,
            "after " + (i + 1) + " rows: estimated " + estimate + ", truly " + truth);
      }
    }
    assertEquals(1.0, work.fractionDone(), 1e-12);
  }

  @Test
  void copiedRowsCountForNothing() {
    // Rows 3 and 4 are mirror copies, never computed: they neither add work nor wait for it.
    long[] now = {0};
    WorkEstimate work = new WorkEstimate(new int[] {0, 1, 2}, 5, () -> now[0]);
    for (int row = 0; row < 3; row++) {
      now[0] += 10;
      work.rowDone(row);
    }
    assertEquals(1.0, work.fractionDone(), 1e-12);
  }
}
