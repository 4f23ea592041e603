package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** The explorer without a display: its refusal and its command-line words. */
class ExplorerTest {
  @Test
  void withoutADisplayItSaysSoInOneLineAndExitsWithStatusTwo() {
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    int status = Explorer.start(new String[] {"--size", "80x60"},
        new PrintStream(new ByteArrayOutputStream(), true, StandardCharsets.UTF_8),
        new PrintStream(err, true, StandardCharsets.UTF_8));
    assertEquals(2, status);
    String text = err.toString(StandardCharsets.UTF_8);
    assertEquals(1, text.lines().count(), text);
    assertTrue(text.startsWith("explore: no display"), text);
  }

  @Test
  void badOptionsAreUsageErrors() {
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    int status = Explorer.start(new String[] {"--map", "nosuchmap"},
        new PrintStream(new ByteArrayOutputStream(), true, StandardCharsets.UTF_8),
        new PrintStream(err, true, StandardCharsets.UTF_8));
    assertEquals(2, status);
    assertTrue(err.toString(StandardCharsets.UTF_8).startsWith("explore: unknown map nosuchmap"));
  }

  @ParameterizedTest
  @ValueSource(strings = {"-0.75,0.1", "1e-300", "it's", "a b", "$(rm -rf ~)", "`x`", ""})
  void shellWordsReadBackUnchanged(String word) throws Exception {
    Process p = new ProcessBuilder("sh", "-c", "printf %s " + Explorer.shellQuote(word))
        .redirectErrorStream(true).start();
    String echoed = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor());
    assertEquals(word, echoed);
  }
}
