package plexivue.render.run;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.PrintStream;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.files.AtomicFile;
import plexivue.render.picture.CountsFile;
import plexivue.render.picture.Options;
import plexivue.render.picture.Pictures;
import plexivue.render.picture.SavedView;
import plexivue.render.view.View;

/** {@code --recolour}: a picture from a counts file, with no kernel call. */
public final class Recolour {
  private Recolour() {}

  public static int run(Options options, PrintStream out, PrintStream err) {
    CountsFile.Contents contents;
    try {
      contents = CountsFile.read(options.recolour);
    } catch (IOException e) {
      err.println("render: cannot read " + options.recolour + ": " + SavedView.why(e));
      return ExitStatus.FAILED;
    }
    View grid = options.job.view;
    if (contents.columns() != grid.pixelsWide || contents.rows() != grid.pixelsHigh
        || contents.cap() != options.job.maxIterations) {
      err.println("render: " + options.recolour + ": its header (" + contents.columns() + "x"
          + contents.rows() + " samples, cap " + contents.cap()
          + ") does not match its parameters");
      return ExitStatus.FAILED;
    }
    EscapeDetail detail = null;
    if (contents.escape() != null) {
      detail = CountsFile.detailFor(options.job, contents.detail());
      contents.escape().copyInto(detail, 0);
    }
    BufferedImage image = Pictures.image(options.saved, contents.counts(), detail);
    try {
      AtomicFile.write(options.output,
          stream -> Pictures.write(stream, options.format, options.saved, image));
    } catch (AtomicFile.Unwritable e) {
      err.println("render: " + e.getMessage());
      return ExitStatus.FAILED;
    }
    out.println("recoloured " + options.recolour + ": " + options.saved.describe());
    out.println("wrote " + options.output.toAbsolutePath().normalize());
    return ExitStatus.OK;
  }
}
