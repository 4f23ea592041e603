package plexivue.render.cli;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/** Whether standard error is a terminal, where a progress line may be rewritten in place. */
public final class Terminal {
  private Terminal() {}

  static boolean standardError() {
    if ("dumb".equals(System.getenv("TERM"))) return false;
    Path fd = Paths.get("/proc/self/fd/2");
    try {
      return isTerminal(Files.readSymbolicLink(fd).toString());
    } catch (IOException | UnsupportedOperationException e) {
      // No /proc: the console exists only when standard input and output are terminals,
      // which is the nearest Java can tell.
      return System.console() != null;
    }
  }

  /** Whether a descriptor's target names a terminal device. */
  public static boolean isTerminal(String device) {
    return device.startsWith("/dev/pts/") || device.startsWith("/dev/tty")
        || device.equals("/dev/console");
  }
}
