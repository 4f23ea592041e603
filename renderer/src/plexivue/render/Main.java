package plexivue.render;

import java.awt.image.BufferedImage;
import java.io.PrintStream;
import java.math.BigDecimal;
import java.nio.file.Path;
import java.util.Locale;

/** The command-line renderer: options in, a PNG out. */
public final class Main {
  static final int OK = 0;
  static final int FAILED = 1;
  static final int USAGE = 2;

  private Main() {}

  public static void main(String[] args) {
    int status;
    Abandon abandon = Abandon.onShutdown(System.err);
    try {
      status = run(args, System.out, System.err, Terminal.standardError());
    } catch (OutOfMemoryError e) {
      abandon.finished();
      System.err.println("render: " + Memory.outOfMemory());
      status = FAILED;
    }
    System.exit(status);
  }

  /** Runs one command line; returns the exit status. */
  static int run(String[] args, PrintStream out, PrintStream err, boolean terminal) {
    if (args.length > 0 && args[0].equals("--join")) {
      return Tiles.join(java.util.Arrays.asList(args).subList(1, args.length), out, err);
    }
    Options options;
    try {
      options = Options.parse(args);
    } catch (Options.Unreadable e) {
      return fail(err, e.getMessage(), FAILED);
    } catch (Options.OutOfRange e) {
      return fail(err, e.getMessage(), USAGE);
    } catch (Options.BadOption e) {
      return usage(err, e.getMessage());
    }
    if (options.help) {
      out.println(Options.USAGE);
      return OK;
    }
    if (options.version) {
      out.println("render " + plexivue.FractalLoops.Kernels.VERSION);
      return OK;
    }
    if (options.list) {
      list(out);
      return OK;
    }
    for (String warning : options.warnings) err.println("render: warning: " + warning);
    if (options.batch != null) return options.batch.run(options, out, err, terminal);
    Job job = options.job;
    Path output = options.output;
    boolean toStandardOutput = output.toString().equals("-") || AtomicFile.isStandardOutput(output);
    PrintStream picture = out;
    if (toStandardOutput) out = err; // standard output carries the picture alone
    String tooBig = Memory.refusal(job.view.pixelsWide, job.view.pixelsHigh);
    if (tooBig != null) return fail(err, tooBig, USAGE);
    try {
      if (!toStandardOutput) AtomicFile.checkWritable(output);
      if (options.counts != null) AtomicFile.checkWritable(options.counts);
    } catch (AtomicFile.Unwritable e) {
      return fail(err, e.getMessage(), FAILED);
    }
    if (options.recolour != null && toStandardOutput) {
      return fail(err, "--recolour writes a file: give -o FILE", USAGE);
    }
    if (options.recolour != null) return Recolour.run(options, out, err);
    String unavailable = job.map.probe();
    if (unavailable != null) {
      err.println("render: map " + job.map.shortName + " is not available: " + unavailable);
      return FAILED;
    }
    return renderOne(options, null, output, toStandardOutput ? picture : null, out, err,
        terminal);
  }

  /**
   * Renders the options' picture, or one band of its rows (then written with its counts for
   * the join), into output or, when picture is not null, onto that stream; returns the exit
   * status.
   */
  static int renderOne(Options options, Tiles.Band band, Path output, PrintStream picture,
      PrintStream out, PrintStream err, boolean terminal) {
    boolean toStandardOutput = picture != null;
    Job job = band == null ? options.job : Tiles.job(options.saved, band);
    Abandon abandon = Abandon.current();
    View view = job.view;
    out.println(describe(job, options.threads));
    out.println("  " + options.saved.describe());
    out.flush();
    Progress progress = new Progress(err, terminal, System::nanoTime);
    String target = toStandardOutput ? "standard output" : output.toString();
    abandon.rendering(progress, target, !toStandardOutput && AtomicFile.replacedWhole(output),
        !toStandardOutput && java.nio.file.Files.exists(output));
    int[] counts;
    try {
      counts = Renderer.render(job, options.threads, progress);
      // A band cannot see the whole picture's counts: its automatic cap is the start alone.
      if (band == null && options.capRaises) {
        PrintStream said = out;
        options.raisedTo(Renderer.raise(job, counts, options.threads, (from, to, n) -> {
          said.println("  cap raised from " + from + " to " + to + ": " + n
              + (n == 1 ? " sample" : " samples") + " at the cap computed again");
          said.flush();
        }));
        job = options.job;
      }
    } catch (InterruptedException e) {
      err.println("render: interrupted");
      return FAILED;
    }
    double seconds = progress.elapsedSeconds();

    BufferedImage image = band == null ? Pictures.image(options.saved, counts)
        : Tiles.preview(options.saved, band, counts);
    abandon.writing();
    progress.writing(image.getWidth(), image.getHeight(), target);
    try {
      AtomicFile.Content encoded = band == null
          ? stream -> Pictures.write(stream, options.format, options.saved, image)
          : stream -> Pictures.write(stream, OutputFormat.PNG, options.saved, image,
              Tiles.chunks(band, counts));
      if (toStandardOutput) AtomicFile.write(picture, encoded);
      else AtomicFile.write(output, encoded);
      if (options.counts != null && band == null) {
        AtomicFile.write(options.counts,
            stream -> CountsFile.write(stream, options.saved, counts));
      }
    } catch (AtomicFile.Unwritable e) {
      err.println("render: " + e.getMessage());
      return FAILED;
    } finally {
      abandon.finished();
    }

    long points = (long) view.pixelsWide * job.rowCount;
    int errors = 0;
    int inside = 0;
    for (int n : counts) {
      if (n < 0) errors++;
      else if (n >= job.maxIterations) inside++;
    }
    out.println(new StringBuilder().append(view.pixelsWide).append('x').append(job.rowCount)
        .append(", precision ").append(job.precision.bits).append(" bits, cap ")
        .append(job.maxIterations).append(": ").append(Progress.seconds(seconds)).append(", ")
        .append(rate(points, seconds)).append(" points/s, ")
        .append(Text.fixed(100.0 * inside / points, 1)).append("% reached the cap"));
    if (errors > 0) {
      err.printf(Locale.ROOT, "render: %d points failed in the kernel (drawn magenta)%n", errors);
    }
    String hint = Cap.hint(counts, job.maxIterations);
    if (hint != null) err.println("render: " + hint);
    out.println("wrote " + (toStandardOutput ? "the picture to standard output"
        : output.toAbsolutePath().normalize().toString()));
    if (options.counts != null && band == null) {
      out.println("wrote " + options.counts.toAbsolutePath().normalize());
    }
    return OK;
  }

  static String describe(Job job, int threads) {
    View v = job.view;
    StringBuilder s = new StringBuilder();
    s.append("rendering ").append(job.map.shortName);
    if (job.plane == Job.Plane.C) s.append(" over c, z = ").append(vector(job.z));
    else s.append(" over z, c = ").append(vector(job.c));
    if (job.map.components == 4) {
      s.append(", components ").append(job.axisX).append(',').append(job.axisY).append(" vary");
      if (job.plane == Job.Plane.C) s.append(", c = ").append(vector(job.c));
    }
    if (job.p != null) s.append(", p = ").append(vector(job.p));
    s.append("\n  centre ").append(v.centreX.toString()).append(", ")
        .append(v.centreY.toString()).append(", width ").append(v.width.toString())
        .append(", ").append(v.pixelsWide).append('x').append(v.pixelsHigh)
        .append(", cap ").append(job.maxIterations)
        .append("\n  precision ").append(job.precision.describe())
        .append("\n  ").append(threads).append(threads == 1 ? " thread" : " threads");
    return s.toString();
  }

  private static String vector(BigDecimal[] values) {
    StringBuilder s = new StringBuilder("(");
    for (int i = 0; i < values.length; i++) {
      if (i > 0) s.append(", ");
      s.append(values[i].toString());
    }
    return s.append(')').toString();
  }

  static String rate(long points, double seconds) {
    double r = seconds > 0 ? points / seconds : 0;
    if (r >= 1e6) return Text.fixed(r / 1e6, 2).concat("M");
    if (r >= 1e3) return Text.fixed(r / 1e3, 1).concat("k");
    return Text.fixed(r, 0);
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

  private static int usage(PrintStream err, String message) {
    err.println("render: " + message);
    err.println(Options.USAGE);
    return USAGE;
  }
}
