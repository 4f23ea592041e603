package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

/**
 * Hostile inputs through the real JVM, against every kernel library: each gives its documented
 * result, and the next ordinary call still works.
 *
 * <p>Each row puts one value into one string argument of an otherwise plain point: the origin
 * (every string "0", so with c = 0 and p = 0 an iterate on the real axis is squared or cubed in
 * place and stays bounded below 1 in magnitude) or the outside point (z0 = "2", which every
 * kernel's bound lets escape on pass 0).
 */
class HostileInputTest {
  private static final int ERROR = -1047;
  private static final int CAP = 30;

  private enum Where { NONE, FIRST, FIRST_OF_C, LAST }

  private enum Base { ORIGIN, OUTSIDE }

  private record Row(String name, Where where, String value, Base base, int cap, int precision, int expected) {}

  private static final String TINY = "0." + "0".repeat(300_000) + "1";
  private static final String HUGE = "1".repeat(300_000);

  private static final Row[] ROWS = {
    new Row("empty string", Where.LAST, "", Base.ORIGIN, CAP, 53, ERROR),
    new Row("300000-digit tiny number", Where.FIRST, TINY, Base.ORIGIN, CAP, 53, CAP),
    new Row("300000-digit huge number", Where.FIRST, HUGE, Base.ORIGIN, CAP, 53, 0),
    new Row("300000-digit tiny c at 4000 bits", Where.FIRST_OF_C, TINY, Base.OUTSIDE, CAP, 4000, 0),
    new Row("300000 digits and a letter", Where.FIRST, HUGE + "x", Base.ORIGIN, CAP, 53, ERROR),
    new Row("Latin letter with accent", Where.LAST, "\u00e9", Base.ORIGIN, CAP, 53, ERROR),
    new Row("Greek letter", Where.FIRST, "\u03c0", Base.ORIGIN, CAP, 53, ERROR),
    new Row("full-width digit", Where.FIRST_OF_C, "\uff11", Base.ORIGIN, CAP, 53, ERROR),
    new Row("supplementary-plane digit", Where.LAST, "\ud835\udfd9", Base.ORIGIN, CAP, 53, ERROR),
    new Row("currency sign before a digit", Where.FIRST, "\u20ac5", Base.ORIGIN, CAP, 53, ERROR),
    new Row("NUL", Where.FIRST, "\u0000", Base.ORIGIN, CAP, 53, ERROR),
    new Row("digit and NUL", Where.LAST, "1\u0000", Base.ORIGIN, CAP, 53, ERROR),
    new Row("bell", Where.FIRST_OF_C, "\u0007", Base.ORIGIN, CAP, 53, ERROR),
    new Row("escape sequence", Where.FIRST, "\u001b[31m1", Base.ORIGIN, CAP, 53, ERROR),
    new Row("trailing newline", Where.LAST, "1\n", Base.ORIGIN, CAP, 53, ERROR),
    new Row("leading white space", Where.FIRST, "\n\t 1", Base.ORIGIN, CAP, 53, CAP),
    new Row("nan iterate", Where.FIRST, "nan", Base.ORIGIN, CAP, 53, CAP),
    new Row("NaN parameter", Where.FIRST_OF_C, "NaN", Base.OUTSIDE, CAP, 53, CAP),
    new Row("-nan last parameter", Where.LAST, "-nan", Base.OUTSIDE, CAP, 53, CAP),
    new Row("inf iterate", Where.FIRST, "inf", Base.ORIGIN, CAP, 53, 0),
    new Row("-inf iterate", Where.FIRST, "-inf", Base.ORIGIN, CAP, 53, 0),
    new Row("infinity iterate", Where.FIRST, "infinity", Base.ORIGIN, CAP, 53, 0),
    new Row("inf parameter", Where.FIRST_OF_C, "inf", Base.OUTSIDE, CAP, 53, CAP),
    new Row("-inf last parameter", Where.LAST, "-inf", Base.OUTSIDE, CAP, 53, CAP),
    new Row("negative zero iterate", Where.FIRST, "-0", Base.ORIGIN, CAP, 53, CAP),
    new Row("negative zero with exponent", Where.LAST, "-0.0e-10", Base.ORIGIN, CAP, 53, CAP),
    new Row("positive zero parameter", Where.FIRST_OF_C, "+0", Base.OUTSIDE, CAP, 53, 0),
    new Row("precision 0", Where.NONE, null, Base.ORIGIN, CAP, 0, ERROR),
    new Row("precision -1", Where.NONE, null, Base.ORIGIN, CAP, -1, ERROR),
    new Row("precision Integer.MIN_VALUE", Where.NONE, null, Base.ORIGIN, CAP, Integer.MIN_VALUE, ERROR),
    new Row("precision above the largest", Where.NONE, null, Base.ORIGIN, CAP, (1 << 20) + 1, ERROR),
    new Row("precision Integer.MAX_VALUE", Where.NONE, null, Base.ORIGIN, CAP, Integer.MAX_VALUE, ERROR),
    new Row("parameter whose square overflows", Where.FIRST_OF_C, "1e161614249", Base.ORIGIN, CAP, 64, 1),
    new Row("parameter beyond the default exponent range", Where.FIRST_OF_C, "-1e400000000", Base.ORIGIN, CAP, 64, 1),
    new Row("parameter whose square is beyond every range", Where.FIRST_OF_C, "1e1000000000000000000", Base.ORIGIN, CAP, 64, ERROR),
    new Row("nan iterate, cap Integer.MAX_VALUE", Where.FIRST, "nan", Base.ORIGIN, Integer.MAX_VALUE, 53, Integer.MAX_VALUE),
    new Row("inf parameter, cap Integer.MAX_VALUE", Where.FIRST_OF_C, "inf", Base.ORIGIN, Integer.MAX_VALUE, 53, Integer.MAX_VALUE),
    new Row("precision 1 at the origin", Where.NONE, null, Base.ORIGIN, CAP, 1, CAP),
    new Row("precision 1 outside", Where.NONE, null, Base.OUTSIDE, CAP, 1, 0),
    new Row("precision 2 at the origin", Where.NONE, null, Base.ORIGIN, CAP, 2, CAP),
    new Row("precision 2 outside", Where.NONE, null, Base.OUTSIDE, CAP, 2, 0),
    new Row("cap -1047", Where.NONE, null, Base.OUTSIDE, -1047, 53, -1047),
    new Row("cap -1046", Where.NONE, null, Base.OUTSIDE, -1046, 53, -1046),
    new Row("cap -1", Where.NONE, null, Base.OUTSIDE, -1, 53, -1),
    new Row("cap Integer.MIN_VALUE", Where.NONE, null, Base.OUTSIDE, Integer.MIN_VALUE, 53, Integer.MIN_VALUE),
    new Row("cap 0 at the origin", Where.NONE, null, Base.ORIGIN, 0, 53, 0),
    new Row("cap 0 outside", Where.NONE, null, Base.OUTSIDE, 0, 53, 0),
  };

  private static String[] strings(BuiltKernelsTest.Kernel k, Row row) {
    String[] z = row.base() == Base.OUTSIDE ? new String[] {"2"} : new String[0];
    String[] s = k.point(z, new String[0], new String[0]);
    switch (row.where()) {
      case FIRST -> s[0] = row.value();
      case FIRST_OF_C -> s[k.components()] = row.value();
      case LAST -> s[k.strings() - 1] = row.value();
      case NONE -> {}
    }
    return s;
  }

  private static void assertStillWorks(BuiltKernelsTest.Kernel k) {
    assertEquals(0, k.run(k.point(new String[] {"2"}, new String[0], new String[0]), 10, 53),
        k.tag() + " after a hostile call");
  }

  @TestFactory
  List<DynamicTest> everyRowGivesItsDocumentedResultOnEveryKernel() {
    List<DynamicTest> tests = new ArrayList<>();
    for (BuiltKernelsTest.Kernel k : BuiltKernelsTest.built()) {
      for (Row row : ROWS) {
        tests.add(DynamicTest.dynamicTest(k.tag() + ": " + row.name(), () -> {
          assertEquals(row.expected(), k.run(strings(k, row), row.cap(), row.precision()));
          assertStillWorks(k);
        }));
      }
    }
    return tests;
  }

  @TestFactory
  List<DynamicTest> aNullAtAnyPositionIsTheErrorResult() {
    List<DynamicTest> tests = new ArrayList<>();
    for (BuiltKernelsTest.Kernel k : BuiltKernelsTest.built()) {
      tests.add(DynamicTest.dynamicTest(k.tag(), () -> {
        for (int i = 0; i < k.strings(); i++) {
          String[] s = k.point(new String[] {"2"}, new String[0], new String[0]);
          s[i] = null;
          assertEquals(ERROR, k.run(s, CAP, 53), "null at " + i);
          String[] all = new String[k.strings()];
          assertEquals(ERROR, k.run(all, CAP, 53), "all null");
        }
        assertStillWorks(k);
      }));
    }
    return tests;
  }
}
