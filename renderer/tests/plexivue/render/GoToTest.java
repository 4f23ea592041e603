package plexivue.render;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** What the Go to dialog reads. */
class GoToTest {
  @ParameterizedTest
  @ValueSource(strings = {"-0.75, 0.1, 1e-5", "-0.75,0.1 1e-5", "  centre -0.75, 0.1   width 1e-5 ",
      "center -0.75,0.1 width 1e-5"})
  void aCentreAndAWidth(String text) throws Exception {
    assertEquals(List.of("--centre", "-0.75,0.1", "--width", "1e-5"), GoTo.options(text));
  }

  @Test
  void aCopiedCommandLineReadsBackWordForWord() throws Exception {
    List<String> words = List.of("--map", "phoenix", "--c", "it's a, b", "--width", "1e-30",
        "--centre", "-0.75,0.1");
    StringBuilder line = new StringBuilder("./render");
    for (String w : words) line.append(' ').append(Explorer.shellQuote(w));
    assertEquals(words, GoTo.options(line.toString()));
    assertEquals(List.of("--c", "a b\"c", "--width", "2"),
        GoTo.options("render --c \"a b\\\"c\" \\\n --width 2"));
  }

  @ParameterizedTest
  @ValueSource(strings = {"-0.75", "1, 2", "./render --c 'open", "--c \"open"})
  void anythingElseIsRefused(String text) {
    assertThrows(Options.BadOption.class, () -> GoTo.options(text));
  }
}
