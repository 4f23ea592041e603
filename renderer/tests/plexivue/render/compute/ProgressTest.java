package plexivue.render.compute;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import plexivue.render.cli.Terminal;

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

  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    // rows done | total | elapsed | share of the work done | line
    "300 | 600 | 10 | 0.25 | ' 50%  rows 300/600  elapsed 10.0s  left 30.0s'",
    "300 | 600 | 10 | 0    | ' 50%  rows 300/600  elapsed 10.0s  left ?'",
  })
  void timeLeftComesFromTheWorkDoneNotTheRows(int done, int total, double elapsed, double work,
      String line) {
    assertEquals(line, Progress.line(done, total, elapsed, work));
  }

  @Test
  void largePicturesSayTheyAreBeingWrittenAndASmallOneDoesNot() {
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    Progress p = new Progress(new PrintStream(bytes, true, StandardCharsets.UTF_8), false, () -> 0);
    p.writing(800, 600, "small.png");
    p.writing(4000, 3000, "big.png");
    assertEquals("writing the 4000x3000 picture to big.png\n", bytes.toString(StandardCharsets.UTF_8));
  }

  @ParameterizedTest
  @CsvSource({"/dev/pts/3, true", "/dev/tty1, true", "/dev/console, true", "pipe:[4961], false",
      "/tmp/render.log, false", "/dev/null, false", "socket:[17340], false"})
  void onlyATerminalGetsTheLineRewrittenInPlace(String device, boolean terminal) {
    assertEquals(terminal, Terminal.isTerminal(device));
  }
}
