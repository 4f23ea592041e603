package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collections;
import java.util.HashSet;
import java.util.List;
import java.util.Random;
import java.util.Set;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

/**
 * Every kernel library called from 32 threads at once, each thread on its own shuffled list of
 * points over all of them: every result equals the one a single thread got.
 */
class ConcurrencyTest {
  private static final int THREADS = 32;
  private static final int POINTS_PER_KERNEL = 128;

  private record Point(BuiltKernelsTest.Kernel kernel, String[] strings, int cap, int precision) {
    int run() {
      return kernel.run(strings, cap, precision);
    }
  }

  @Test
  void thirtyTwoThreadsOverAllLibrariesGetTheAnswersOfOneThread() throws Exception {
    List<Point> points = new ArrayList<>();
    for (BuiltKernelsTest.Kernel k : BuiltKernelsTest.built()) {
      // A grid of c, 8 wide, where orbits escape at many different passes, at four precisions
      // (53 and 64 bits on the hardware path).
      for (int i = 0; i < POINTS_PER_KERNEL; i++) {
        String re = Double.toString(-1.9 + 2.4 * (i % 8) / 7.0);
        String im = Double.toString(-1.1 + 2.2 * (i / 8) / (POINTS_PER_KERNEL / 8 - 1.0));
        String[] s = k.point(new String[] {"0"}, new String[] {re, im}, new String[] {"0.1"});
        points.add(new Point(k, s, 300, new int[] {53, 64, 101, 175}[i % 4]));
      }
      // The error paths run concurrently too.
      String[] withNull = k.point(new String[0], new String[0], new String[0]);
      withNull[k.strings() - 1] = null;
      points.add(new Point(k, withNull, 150, 53));
      points.add(new Point(k, k.point(new String[0], new String[0], new String[0]), 150, 0));
      points.add(new Point(k, k.point(new String[] {"1.5xyz"}, new String[0], new String[0]), 150, 53));
    }

    int[] alone = new int[points.size()];
    for (int i = 0; i < alone.length; i++) alone[i] = points.get(i).run();
    for (BuiltKernelsTest.Kernel k : BuiltKernelsTest.built()) {
      Set<Integer> distinct = new HashSet<>();
      for (int i = 0; i < alone.length; i++) {
        if (points.get(i).kernel() == k) distinct.add(alone[i]);
      }
      assertTrue(distinct.size() >= 5, k.tag() + ": too few different counts to compare: " + distinct);
      assertTrue(distinct.contains(-1047), k.tag() + ": the error calls did not fail");
    }

    ExecutorService pool = Executors.newFixedThreadPool(THREADS);
    try {
      CountDownLatch start = new CountDownLatch(THREADS);
      List<Future<int[]>> results = new ArrayList<>();
      for (int t = 0; t < THREADS; t++) {
        List<Integer> order = new ArrayList<>();
        for (int i = 0; i < points.size(); i++) order.add(i);
        Collections.shuffle(order, new Random(t));
        results.add(pool.submit(() -> {
          start.countDown();
          start.await();
          int[] counts = new int[points.size()];
          for (int i : order) counts[i] = points.get(i).run();
          return counts;
        }));
      }
      for (int t = 0; t < THREADS; t++) {
        assertArrayEquals(alone, results.get(t).get(), "thread " + t);
      }
    } finally {
      pool.shutdownNow();
    }
  }
}
