package plexivue.render.picture;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import plexivue.render.cli.Main;
import plexivue.render.explorer.Explorer;

/** Decimal options of any exponent: out of reach, one line and status 2 in both front ends. */
class DecimalOptionsTest {
  private static final String[] OPTIONS = {
    "--centre X,0", "--centre 0,X", "--width X", "--z X", "--c 0,X", "--map phoenix --p X",
    "--density X", "--offset X", "--zoom-at X,0", "--factor X", "--frames 2 --zoom-to X",
    "--frames 2 --centre-to 0,X",
  };
  private static final String[] VALUES = {"1e999999999", "1e-999999999", "-1e315654",
      "1e-315654", "0.1e-315653"};

  @Test
  void everyDecimalOptionOutOfReachIsOneLineAndStatus2() {
    for (String option : OPTIONS) {
      for (String value : VALUES) {
        String[] args = option.replace("X", value).split(" ");
        for (String front : new String[] {"render", "explore"}) {
          ByteArrayOutputStream err = new ByteArrayOutputStream();
          PrintStream e = new PrintStream(err, true, StandardCharsets.UTF_8);
          PrintStream quiet = new PrintStream(new ByteArrayOutputStream(), true,
              StandardCharsets.UTF_8);
          int status = front.equals("render") ? Main.run(args, quiet, e, false)
              : Explorer.start(args, quiet, e);
          String text = err.toString(StandardCharsets.UTF_8);
          String what = front + " " + String.join(" ", args) + ": " + text;
          assertEquals(2, status, what);
          assertEquals(1, text.lines().count(), what);
          assertTrue(text.startsWith(front + ": --") && text.contains("out of range"), what);
        }
      }
    }
  }

  @Test
  void exponentsWithinReachAreTakenAsBefore() throws Exception {
    List<String> args = new ArrayList<>(List.of("--c", "1e-315653,1e315653", "--plane", "z",
        "--offset", "-9.9e315653", "--width", "1e-300"));
    Options o = Options.parse(args.toArray(new String[0]));
    assertEquals(0, o.job.c[1].compareTo(new java.math.BigDecimal("1e315653")));
  }
}
