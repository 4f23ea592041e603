package plexivue.render.cli;

import java.io.PrintStream;
import java.nio.file.Path;
import java.util.Locale;
import plexivue.render.batch.BatchRun;
import plexivue.render.compute.Abandon;
import plexivue.render.compute.Memory;
import plexivue.render.files.AtomicFile;
import plexivue.render.picture.Options;
import plexivue.render.run.ExitStatus;
import plexivue.render.run.Recolour;
import plexivue.render.run.Render;
import plexivue.render.run.Tiles;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;

/** The command-line renderer: options in, a PNG out. */
public final class Main {
  private Main() {}

  public static void main(String[] args) {
    int status;
    Abandon abandon = Abandon.onShutdown(System.err);
    try {
      status = run(args, System.out, System.err, Terminal.standardError());
    } catch (OutOfMemoryError e) {
      abandon.finished();
      System.err.println("render: " + Memory.outOfMemory());
      status = ExitStatus.FAILED;
    }
    System.exit(status);
  }

  /** Runs one command line; returns the exit status. */
  public static int run(String[] args, PrintStream out, PrintStream err, boolean terminal) {
    if (args.length > 0 && args[0].equals("--join")) {
      return Tiles.join(java.util.Arrays.asList(args).subList(1, args.length), out, err);
    }
    Options options;
    try {
      options = Options.parse(args);
    } catch (Options.Unreadable e) {
      return fail(err, e.getMessage(), ExitStatus.FAILED);
    } catch (Options.OutOfRange | Options.Refused e) {
      return fail(err, e.getMessage(), ExitStatus.USAGE);
    } catch (Options.BadOption e) {
      return usage(err, e.getMessage());
    }
    if (options.help) {
      out.println(Options.USAGE);
      return ExitStatus.OK;
    }
    if (options.version) {
      out.println("render " + plexivue.FractalLoops.Kernels.VERSION);
      return ExitStatus.OK;
    }
    if (options.list) {
      list(out);
      return ExitStatus.OK;
    }
    for (String warning : options.warnings) err.println("render: warning: " + warning);
    if (options.batch != null) return BatchRun.run(options.batch, options, out, err, terminal);
    Job job = options.job;
    Path output = options.output;
    boolean toStandardOutput = output.toString().equals("-") || AtomicFile.isStandardOutput(output);
    PrintStream picture = out;
    if (toStandardOutput) out = err; // standard output carries the picture alone
    String tooBig = Memory.refusal(job.view.pixelsWide, job.view.pixelsHigh,
        options.saved.colouring.needsDetail() || options.counts != null);
    if (tooBig != null) return fail(err, tooBig, ExitStatus.USAGE);
    try {
      if (!toStandardOutput) AtomicFile.checkWritable(output);
      if (options.counts != null) AtomicFile.checkWritable(options.counts);
    } catch (AtomicFile.Unwritable e) {
      return fail(err, e.getMessage(), ExitStatus.FAILED);
    }
    if (options.recolour != null && toStandardOutput) {
      return fail(err, "--recolour writes a file: give -o FILE", ExitStatus.USAGE);
    }
    if (options.recolour != null) return Recolour.run(options, out, err);
    String unavailable = Render.unavailable(options);
    if (unavailable != null) return fail(err, unavailable, ExitStatus.FAILED);
    return Render.one(options, null, output, toStandardOutput ? picture : null, out, err,
        terminal);
  }

  private static void list(PrintStream out) {
    out.println("Maps (--map NAME):");
    for (FractalMap m : FractalMap.values()) {
      String needs = m.components == 2
          ? "z, c: 2 components"
          : "z, c: 4 components, --axes picks the two that vary";
      if (m.takesP) needs += "; p (" + m.components + ")";
      String why = m.probe();
      out.printf(Locale.ROOT, "  %-24s %s%n  %-24s %s%s%n", m.shortName, m.summary, "", needs,
          why == null ? "" : "; NOT AVAILABLE: library missing");
    }
  }

  // An error that is not in the command line's form: one line, no usage.
  private static int fail(PrintStream err, String message, int status) {
    err.println("render: " + message);
    return status;
  }

  /** A mistake on the command line: its one line, and where the options are described. */
  private static int usage(PrintStream err, String message) {
    err.println("render: " + message);
    err.println(HELP_HINT);
    return ExitStatus.USAGE;
  }

  static final String HELP_HINT = "run 'render --help' for the options";
}
