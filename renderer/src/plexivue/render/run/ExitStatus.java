package plexivue.render.run;

/** The exit statuses every front end returns. */
public final class ExitStatus {
  public static final int OK = 0;
  public static final int FAILED = 1;
  /** The command line cannot be run as given. */
  public static final int USAGE = 2;

  private ExitStatus() {}
}
