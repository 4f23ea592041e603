package plexivue.render;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class ProgressTest {
  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "0   | 600 | 0    | '  0%  rows 0/600  elapsed 0.0s  left ?'",
    "150 | 600 | 3    | ' 25%  rows 150/600  elapsed 3.0s  left 9.0s'",
    "1   | 100 | 40   | '  1%  rows 1/100  elapsed 40.0s  left 1h06m'",
    "50  | 100 | 90.4 | ' 50%  rows 50/100  elapsed 1m30s  left 1m30s'",
  })
  void lineShowsPercentRowsElapsedAndTimeLeft(int done, int total, double elapsed, String line) {
    assertEquals(line, Progress.line(done, total, elapsed));
  }

  @Test
  void plainOutputPrintsAFewWholeLines() {
    long[] now = {0};
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    Progress p = new Progress(new PrintStream(bytes, true, StandardCharsets.UTF_8), false, () -> now[0]);
    for (int done = 0; done <= 1000; done++) {
      now[0] += 1_000_000;
      p.rowsDone(done, 1000);
    }
    p.rowsDone(1000, 1000);
    String text = bytes.toString(StandardCharsets.UTF_8);
    assertFalse(text.contains("\r"));
    String[] lines = text.split("\n");
    assertEquals(10, lines.length, text);
    assertTrue(lines[9].startsWith("100%  rows 1000/1000"), lines[9]);
  }

  @Test
  void terminalOutputRewritesOneLine() {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    Progress p = new Progress(new PrintStream(bytes, true, StandardCharsets.UTF_8), true, () -> 0);
    p.rowsDone(5, 10);
    p.rowsDone(10, 10);
    p.rowsDone(10, 10);
    String text = bytes.toString(StandardCharsets.UTF_8);
    assertEquals(2, text.split("\r", -1).length - 1, "one carriage return per update");
    assertTrue(text.endsWith("\n") && text.indexOf('\n') == text.length() - 1, text);
  }
}
