package plexivue.render.run;

import java.awt.image.BufferedImage;
import java.io.PrintStream;
import java.math.BigDecimal;
import java.nio.file.Path;
import java.util.Locale;
import plexivue.render.compute.Abandon;
import plexivue.render.compute.Engine;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.compute.Progress;
import plexivue.render.compute.Renderer;
import plexivue.render.compute.Text;
import plexivue.render.files.AtomicFile;
import plexivue.render.files.OutputFormat;
import plexivue.render.picture.CountsFile;
import plexivue.render.picture.Options;
import plexivue.render.picture.Pictures;
import plexivue.render.view.Cap;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;
import plexivue.render.view.View;

/**
 * Renders one picture, or one band of its rows, to its file or to standard output, saying on
 * the console what it renders and what it wrote: the work of a plain command line and of each
 * picture of a batch.
 */
public final class Render {
  private Render() {}

  /**
   * Renders the options' picture, or one band of its rows (then written with its counts for
   * the join), into output or, when picture is not null, onto that stream; returns the exit
   * status.
   */
  public static int one(Options options, Tiles.Band band, Path output, PrintStream picture,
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
    byte[] settled = null;
    EscapeDetail detail = detailFor(options, job, band == null && options.counts != null);
    try {
      // A band cannot see the whole picture's counts: its automatic cap is the start alone.
      if (band == null && options.capRaises) {
        PrintStream said = out;
        Renderer.Raised raised = Renderer.renderRaising(job, options.threads, progress,
            options.engine, detail, new Renderer.RaiseListener() {
              @Override
              public void raising(int from, int to, int n) {
                said.println("  cap raised from " + from + " to " + to + ": " + n
                    + (n == 1 ? " sample" : " samples") + " at the cap go on");
                said.flush();
              }

              @Override
              public Renderer.Listener progress(int to) {
                return new Progress(err, terminal, System::nanoTime);
              }
            });
        counts = raised.counts();
        settled = raised.settled();
        options.raisedTo(raised.job());
        job = options.job;
      } else {
        counts = Renderer.render(job, options.threads, progress, options.engine, detail);
      }
    } catch (InterruptedException e) {
      err.println("render: interrupted");
      return ExitStatus.FAILED;
    }
    double seconds = progress.elapsedSeconds();

    BufferedImage image = band == null ? Pictures.image(options.saved, counts, detail)
        : Tiles.preview(options.saved, band, counts, detail);
    abandon.writing();
    progress.writing(image.getWidth(), image.getHeight(), target);
    try {
      AtomicFile.Content encoded = band == null
          ? stream -> Pictures.write(stream, options.format, options.saved, image)
          : stream -> Pictures.write(stream, OutputFormat.PNG, options.saved, image,
              Tiles.chunks(band, counts, detail));
      if (toStandardOutput) AtomicFile.write(picture, encoded);
      else AtomicFile.write(output, encoded);
      if (options.counts != null && band == null) {
        AtomicFile.write(options.counts,
            stream -> CountsFile.write(stream, options.saved, counts, detail));
      }
    } catch (AtomicFile.Unwritable e) {
      err.println("render: " + e.getMessage());
      return ExitStatus.FAILED;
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
        .append(Text.rate(points, seconds)).append(" points/s, ")
        .append(Text.fixed(100.0 * inside / points, 1)).append("% reached the cap"));
    if (errors > 0) {
      err.printf(Locale.ROOT, "render: %d points failed in the kernel (drawn magenta)%n", errors);
    }
    String hint = Cap.hint(counts, settled, job.maxIterations, options.saved.capAuto);
    if (hint != null) err.println("render: " + hint);
    out.println("wrote " + (toStandardOutput ? "the picture to standard output"
        : output.toAbsolutePath().normalize().toString()));
    if (options.counts != null && band == null) {
      out.println("wrote " + options.counts.toAbsolutePath().normalize());
    }
    return ExitStatus.OK;
  }

  /**
   * The escape detail a render computes: what the colouring needs, or with a counts file all
   * of it (the continuous count, the derivative and the periods, so that any colouring can be
   * made from the file); null when it needs none, or the engine gives none.
   */
  static EscapeDetail detailFor(Options options, Job job, boolean forCountsFile) {
    if (options.engine != Engine.ROWS) return null;
    if (forCountsFile) return new EscapeDetail(job, true, true);
    return options.saved.colouring.detailFor(job);
  }

  /** Why the options' map or engine cannot compute here, in one line; null when they can. */
  public static String unavailable(Options options) {
    FractalMap map = options.job.map;
    String why = map.probe();
    if (why != null) return "map " + map.shortName + " is not available: " + why;
    why = options.engine.probe();
    if (why != null) {
      return "the row engine is not available: " + why + " (--engine host computes without it)";
    }
    return null;
  }

  /** The job as the console shows it before rendering. */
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
}
