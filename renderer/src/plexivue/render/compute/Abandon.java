package plexivue.render.compute;

import java.io.PrintStream;

/**
 * What a stopped render abandons, said in one line when the JVM is stopped (Ctrl-C, kill)
 * before the picture is complete: how far the render got and what became of the output.
 */
public final class Abandon {
  private final PrintStream err;
  private volatile Progress progress;
  private volatile String target;
  private volatile boolean existed;
  private volatile boolean whole;
  private volatile boolean writing;
  private volatile boolean finished = true;

  Abandon(PrintStream err) {
    this.err = err;
  }

  // The process's one: it speaks only once onShutdown has installed it.
  private static volatile Abandon current = new Abandon(System.err);

  /** Makes the process's one say what was abandoned when the JVM shuts down early. */
  public static Abandon onShutdown(PrintStream err) {
    Abandon a = new Abandon(err);
    Runtime.getRuntime().addShutdownHook(new Thread(a::report, "abandon"));
    current = a;
    return a;
  }

  /** The process's one, told how far each render got. */
  public static Abandon current() {
    return current;
  }

  /**
   * The render starts. {@code target} names the output; {@code whole} says that it is replaced
   * only when complete, {@code existed} that it held something before.
   */
  public void rendering(Progress progress, String target, boolean whole, boolean existed) {
    this.progress = progress;
    this.target = target;
    this.whole = whole;
    this.existed = existed;
    this.writing = false;
    this.finished = false;
  }

  public void writing() {
    writing = true;
  }

  public void finished() {
    finished = true;
  }

  /** The line for a render stopped now, or null when nothing is abandoned. */
  String message() {
    if (finished) return null;
    Progress p = progress;
    if (!writing) {
      String output = !whole ? "nothing written to " + target
          : existed ? target + " left as it was" : "nothing written, " + target + " not created";
      return "stopped " + p.status() + ": the render is abandoned; " + output;
    }
    if (whole) {
      return "stopped while writing " + target + ": " + (existed ? "left as it was" : "not created")
          + ", the partial picture removed";
    }
    return "stopped while writing to " + target + ": it got part of the picture";
  }

  private void report() {
    String m = message();
    if (m == null) return;
    Progress p = progress;
    if (p != null) p.breakLine();
    err.println("render: " + m);
    err.flush();
  }
}
