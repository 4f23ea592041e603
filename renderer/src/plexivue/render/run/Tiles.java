package plexivue.render.run;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.compute.Memory;
import plexivue.render.files.AtomicFile;
import plexivue.render.files.OutputFormat;
import plexivue.render.files.Png;
import plexivue.render.picture.CountsFile;
import plexivue.render.picture.Options;
import plexivue.render.picture.Pictures;
import plexivue.render.picture.SavedView;
import plexivue.render.view.Job;
import plexivue.render.view.View;

/**
 * Bands of rows of one picture, rendered separately and joined again.
 *
 * <p>Band i of n holds pixel rows floor(i·h/n) up to floor((i+1)·h/n), so the bands cover the
 * picture once and differ in height by at most one row. The colouring depends on the counts
 * of the whole grid, so a band's PNG carries the whole picture's parameter chunks, then a
 * {@value #KEY} text chunk naming the band and a chunk with the counts of its rows of samples
 * ({@link CountsFile#chunk}); its pixels are only a preview of its rows. The join checks that
 * the bands are those of one picture, each once, puts their counts together and colours and
 * writes the whole grid as the picture rendered whole does, so the bytes are the same.
 */
public final class Tiles {
  static final String KEY = SavedView.PREFIX + "tile";
  private static final Pattern TILE = Pattern.compile("(\\d{1,9})/(\\d{1,9}) rows (\\d{1,9})-(\\d{1,9}) of (\\d{1,9})");

  /** Band index of count: pixel rows [firstRow, firstRow + rows) of a picture pixelsHigh tall. */
  public record Band(int index, int count, int firstRow, int rows, int pixelsHigh) {}

  /** A join that cannot be made, with what is wrong in one line. */
  static final class Mismatch extends Exception {
    private static final long serialVersionUID = 1L;

    Mismatch(String message) {
      super(message);
    }
  }

  private Tiles() {}

  /** Band i of n over h rows; needs 1 <= n <= h and 0 <= i < n. */
  public static Band band(int i, int n, int h) {
    if (n < 1 || n > h || i < 0 || i >= n) {
      throw new IllegalArgumentException("band " + i + "/" + n + " of " + h + " rows");
    }
    int first = (int) ((long) i * h / n);
    int end = (int) ((long) (i + 1) * h / n);
    return new Band(i, n, first, end - first, h);
  }

  /** The PNG of a band of a picture: "poster.png" gives "poster.tile-2-of-4.png". */
  public static Path file(Path picture, Band band) {
    String name = picture.getFileName().toString();
    int dot = name.lastIndexOf('.');
    String stem = dot > 0 ? name.substring(0, dot) : name;
    String tile = stem + ".tile-" + band.index() + "-of-" + band.count() + ".png";
    Path parent = picture.getParent();
    return parent == null ? Paths.get(tile) : parent.resolve(tile);
  }

  /** The job of a band: its pixel rows' rows of samples. */
  public static Job job(SavedView whole, Band band) {
    return whole.job.withRows(band.firstRow() * whole.aa, band.rows() * whole.aa);
  }

  /** The band's rows coloured on their own, for looking at; the join does not use them. */
  static BufferedImage preview(SavedView whole, Band band, int[] counts, EscapeDetail detail) {
    Job j = whole.job;
    View grid = new View(j.view.centreX, j.view.centreY, j.view.width, j.view.pixelsWide,
        band.rows() * whole.aa);
    SavedView part = new SavedView(new Job(j.map, j.plane, j.axisX, j.axisY, j.z, j.c, j.p, grid,
        j.maxIterations, j.precision), whole.aa, whole.capAuto, whole.palette, whole.colouring);
    return Pictures.image(part, counts, detail);
  }

  /**
   * The chunks a band adds after the whole picture's: what it is, its counts, and when the
   * colouring needs it, their escape detail.
   */
  static List<Png.Chunk> chunks(Band band, int[] counts, EscapeDetail detail) {
    if (detail == null) return List.of(Png.Chunk.text(KEY, describe(band)), CountsFile.chunk(counts));
    return List.of(Png.Chunk.text(KEY, describe(band)), CountsFile.chunk(counts),
        CountsFile.detailChunk(detail));
  }

  static String describe(Band b) {
    return String.format(Locale.ROOT, "%d/%d rows %d-%d of %d", b.index(), b.count(),
        b.firstRow(), b.firstRow() + b.rows() - 1, b.pixelsHigh());
  }

  /** A band read back: its file, which band, and the whole picture's parameters. */
  record Piece(Path file, Band band, List<Png.Text> picture) {}

  /** Reads which band a file is and of what picture. */
  static Piece read(Path file) throws Mismatch {
    List<Png.Text> texts;
    try {
      texts = Png.readText(file);
    } catch (IOException e) {
      throw new Mismatch(file + ": cannot read: " + SavedView.why(e));
    }
    List<Png.Text> picture = new ArrayList<>();
    String value = null;
    for (Png.Text t : texts) {
      if (t.keyword().equals(KEY)) value = t.text();
      else picture.add(t);
    }
    if (value == null) throw new Mismatch(file + " is not a band (no " + KEY + " text chunk)");
    Matcher m = TILE.matcher(value);
    if (!m.matches()) throw new Mismatch(file + ": unreadable " + KEY + " chunk: " + value);
    Band band;
    try {
      band = band(Integer.parseInt(m.group(1)), Integer.parseInt(m.group(2)),
          Integer.parseInt(m.group(5)));
    } catch (IllegalArgumentException e) {
      throw new Mismatch(file + ": impossible band " + value);
    }
    if (!describe(band).equals(value)) {
      throw new Mismatch(file + ": band " + band.index() + "/" + band.count() + " of "
          + band.pixelsHigh() + " rows is not " + value);
    }
    return new Piece(file, band, picture);
  }

  /** Checks that the pieces are the bands of one picture, each once; returns them in order. */
  static List<Piece> complete(List<Piece> pieces) throws Mismatch {
    if (pieces.isEmpty()) throw new Mismatch("no bands given");
    Piece ref = pieces.get(0);
    Piece[] byIndex = new Piece[ref.band().count()];
    for (Piece p : pieces) {
      if (p.band().count() != ref.band().count() || !p.picture().equals(ref.picture())) {
        throw new Mismatch(p.file() + " is not a band of the same picture as " + ref.file());
      }
      int i = p.band().index();
      if (byIndex[i] != null) {
        throw new Mismatch("band " + i + "/" + byIndex.length + " given twice: "
            + byIndex[i].file() + " and " + p.file());
      }
      byIndex[i] = p;
    }
    List<Integer> missing = new ArrayList<>();
    for (int i = 0; i < byIndex.length; i++) if (byIndex[i] == null) missing.add(i);
    if (!missing.isEmpty()) {
      throw new Mismatch((missing.size() == 1 ? "band " : "bands ")
          + missing.toString().replaceAll("[\\[\\]]", "") + " of " + byIndex.length
          + " missing");
    }
    return List.of(byIndex);
  }

  /**
   * The whole grid of counts from complete bands in order, and into detail (when not null)
   * the whole grid's escape detail, which every band must then hold.
   */
  static int[] counts(SavedView whole, List<Piece> bands, EscapeDetail detail) throws Mismatch {
    int columns = whole.job.view.pixelsWide;
    int[] all = new int[columns * whole.job.view.pixelsHigh];
    for (Piece p : bands) {
      int length = columns * p.band().rows() * whole.aa;
      int at = columns * p.band().firstRow() * whole.aa;
      try {
        List<Png.Chunk> chunks = Png.read(p.file(), CountsFile.CHUNK);
        if (chunks.size() != 1) throw new IOException("no counts chunk");
        int[] rows = CountsFile.fromChunk(chunks.get(0), length);
        System.arraycopy(rows, 0, all, at, length);
        if (detail != null) {
          List<Png.Chunk> held = Png.read(p.file(), CountsFile.DETAIL_CHUNK);
          if (held.size() != 1) throw new IOException("no escape detail, which colouring " + whole.colouring.method.shortName() + " needs");
          CountsFile.Detail d = CountsFile.fromDetailChunk(held.get(0), length);
          if (!CountsFile.holds(d.held(), whole.colouring)) {
            throw new IOException("its escape detail lacks what the colouring needs");
          }
          d.copyInto(detail, at);
        }
      } catch (IOException e) {
        throw new Mismatch(p.file() + ": cannot read: " + SavedView.why(e));
      }
    }
    return all;
  }

  /** `render --join OUT BAND.png...`: the exit status. */
  public static int join(List<String> args, PrintStream out, PrintStream err) {
    if (args.size() < 2) {
      err.println("render: --join needs the output file and the bands: "
          + "render --join OUT.png BAND.png...");
      return ExitStatus.USAGE;
    }
    Path target = Paths.get(args.get(0));
    OutputFormat format = OutputFormat.of(target);
    if (format == null) {
      err.println("render: --join " + target + ": the name must end in " + OutputFormat.NAMES);
      return ExitStatus.USAGE;
    }
    try {
      AtomicFile.checkWritable(target);
    } catch (AtomicFile.Unwritable e) {
      err.println("render: " + e.getMessage());
      return ExitStatus.FAILED;
    }
    SavedView whole;
    int[] counts;
    EscapeDetail detail;
    List<Piece> bands;
    try {
      List<Piece> pieces = new ArrayList<>();
      for (String f : args.subList(1, args.size())) pieces.add(read(Paths.get(f)));
      bands = complete(pieces);
      Path first = bands.get(0).file();
      try {
        whole = SavedView.read(first);
      } catch (Options.BadOption e) {
        throw new Mismatch(first + ": " + e.getMessage());
      }
      if (whole.pixelsHigh() != bands.get(0).band().pixelsHigh()) {
        throw new Mismatch(first + " is a band of " + bands.get(0).band().pixelsHigh()
            + " rows of a picture " + whole.pixelsHigh() + " rows high");
      }
      String tooBig = Memory.refusal(whole.job.view.pixelsWide, whole.job.view.pixelsHigh,
          whole.colouring.needsDetail());
      if (tooBig != null) throw new Mismatch(tooBig);
      detail = whole.colouring.detailFor(whole.job);
      counts = counts(whole, bands, detail);
    } catch (Mismatch e) {
      err.println("render: cannot join: " + e.getMessage());
      return ExitStatus.FAILED;
    }
    BufferedImage image = Pictures.image(whole, counts, detail);
    try {
      AtomicFile.write(target, stream -> Pictures.write(stream, format, whole, image));
    } catch (AtomicFile.Unwritable e) {
      err.println("render: " + e.getMessage());
      return ExitStatus.FAILED;
    }
    out.println("joined " + bands.size() + " bands into " + target.toAbsolutePath().normalize());
    return ExitStatus.OK;
  }
}
