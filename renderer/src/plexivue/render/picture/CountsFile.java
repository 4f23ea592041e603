package plexivue.render.picture;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.DataInputStream;
import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import plexivue.render.colour.Colouring;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.files.Png;
import plexivue.render.view.Job;
import plexivue.render.view.View;

/**
 * The escape counts of a picture and its escape detail, to colour again without computing
 * them. Layout of version 2, all numbers little-endian (integers 32-bit, IEEE floats and
 * doubles):
 *
 * <pre>
 *   offset  size  content
 *        0     8  "PVCOUNTS" (ASCII)
 *        8     4  format version, 2
 *       12     4  columns: samples across (pixels wide times the anti-aliasing factor)
 *       16     4  rows: samples down
 *       20     4  the iteration cap
 *       24     4  the detail held: bit 0 the continuous count, bit 1 the distance and the
 *                 normal, bit 2 the periods (0: counts alone)
 *       28     4  L, the length of the parameter text
 *       32     L  the picture's parameters as UTF-8 lines "keyword=text\n", the keywords
 *                 and texts of its PNG text chunks
 *   32 + L   4*n  n = columns * rows counts, the top row first, each row left to right; a
 *                 count equal to the cap reached it, a negative one is a kernel error
 *                 (-1047, -1046)
 *   then, in the same order of samples, each that the detail word holds:
 *            8*n  bit 0: the continuous count (double; NaN where the sample did not escape)
 *           12*n  bit 1: the distance estimate in pixels, then the normal's x, then its y
 *                 (n floats each; NaN where there is none)
 *            4*n  bit 2: the period of each sample at the cap (0: none found)
 * </pre>
 *
 * Version 1 is the same without the detail word (the length of the text at offset 24, the
 * text at 28) and without detail; it is still read.
 */
public final class CountsFile {
  static final byte[] MAGIC = "PVCOUNTS".getBytes(StandardCharsets.US_ASCII);
  static final int VERSION = 2;
  private static final int MAX_TEXT = 1 << 24;
  /** Bits of the detail word. */
  static final int CONTINUOUS = 1;
  static final int DERIVATIVE = 2;
  static final int PERIODS = 4;

  /**
   * A counts file's contents: detail is the word of what it holds, and escape its values (null
   * when it holds none, or when only the header was read).
   */
  public record Contents(int columns, int rows, int cap, List<Png.Text> parameters, int[] counts,
      int detail, Detail escape) {}

  /** Escape detail as a file holds it, arrays of what its word holds (the others null). */
  public record Detail(int held, double[] continuous, float[] distance, float[] normalX,
      float[] normalY, int[] period) {
    /** The detail of samples, as computed. */
    public static Detail of(EscapeDetail d) {
      return new Detail(word(d), d.continuous, d.derivative ? d.distance : null,
          d.derivative ? d.normalX : null, d.derivative ? d.normalY : null,
          d.periods ? d.period : null);
    }

    int length() {
      return continuous.length;
    }

    /** Copies these values into target's samples from sample {@code at} on. */
    public void copyInto(EscapeDetail target, int at) {
      int n = length();
      System.arraycopy(continuous, 0, target.continuous, at, n);
      if (distance != null) {
        System.arraycopy(distance, 0, target.distance, at, n);
        System.arraycopy(normalX, 0, target.normalX, at, n);
        System.arraycopy(normalY, 0, target.normalY, at, n);
      }
      if (period != null) System.arraycopy(period, 0, target.period, at, n);
    }
  }

  /** The detail word of computed detail: what it holds. */
  static int word(EscapeDetail d) {
    if (d == null) return 0;
    return CONTINUOUS | (d.derivative ? DERIVATIVE : 0) | (d.periods ? PERIODS : 0);
  }

  /** Whether detail of this word is what a colouring needs. */
  public static boolean holds(int word, Colouring c) {
    if (c.method.needsDetail() && (word & CONTINUOUS) == 0) return false;
    if (c.needsDerivative() && (word & DERIVATIVE) == 0) return false;
    return !c.needsPeriods() || (word & PERIODS) != 0;
  }

  /** What a detail word holds, for messages. */
  static String describe(int word) {
    if ((word & CONTINUOUS) == 0) return "no escape detail";
    List<String> parts = new ArrayList<>();
    parts.add("the continuous count");
    if ((word & DERIVATIVE) != 0) parts.add("the distance and the normal");
    if ((word & PERIODS) != 0) parts.add("the periods");
    return String.join(", ", parts) + " alone";
  }

  /** Empty detail of a job to copy read detail into: what the word holds, nothing else. */
  public static EscapeDetail detailFor(Job job, int word) {
    return new EscapeDetail(job, (word & DERIVATIVE) != 0, (word & PERIODS) != 0);
  }

  /**
   * Type of the PNG chunk that carries counts inside a picture file (ancillary, private, not
   * safe to copy: it belongs to the pixels).
   */
  public static final String CHUNK = "pvCN";
  /** The same for the escape detail of the same samples. */
  public static final String DETAIL_CHUNK = "pvDT";

  private CountsFile() {}

  /**
   * Counts as a PNG chunk: the little-endian 32-bit integers of the counts file's body,
   * deflated. A band of a picture carries its rows' counts this way, so that the picture
   * joined from bands can be coloured from the whole grid.
   */
  public static Png.Chunk chunk(int[] counts) {
    ByteBuffer raw = ByteBuffer.allocate(4 * counts.length).order(ByteOrder.LITTLE_ENDIAN);
    raw.asIntBuffer().put(counts);
    java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
    try (java.util.zip.DeflaterOutputStream out = new java.util.zip.DeflaterOutputStream(bytes)) {
      out.write(raw.array());
    } catch (IOException e) {
      throw new java.io.UncheckedIOException(e);
    }
    return new Png.Chunk(CHUNK, bytes.toByteArray());
  }

  /** The counts of a {@link #chunk}; IOException when it is damaged or not of that length. */
  public static int[] fromChunk(Png.Chunk chunk, int length) throws IOException {
    if (!chunk.type().equals(CHUNK)) throw new IOException("not a counts chunk");
    byte[] raw;
    try (InputStream in = new java.util.zip.InflaterInputStream(
        new java.io.ByteArrayInputStream(chunk.data()))) {
      raw = in.readNBytes(4 * length + 1);
    } catch (java.util.zip.ZipException e) {
      throw new IOException("damaged counts chunk");
    }
    if (raw.length != 4L * length) throw new IOException("the counts chunk holds the wrong number of counts");
    int[] counts = new int[length];
    ByteBuffer.wrap(raw).order(ByteOrder.LITTLE_ENDIAN).asIntBuffer().get(counts);
    return counts;
  }

  /**
   * Escape detail as a PNG chunk: its detail word, then its values as the counts file's body
   * holds them, deflated. A band carries its rows' detail this way beside its counts.
   */
  public static Png.Chunk detailChunk(EscapeDetail detail) {
    java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
    try (java.util.zip.DeflaterOutputStream out = new java.util.zip.DeflaterOutputStream(bytes)) {
      Detail d = Detail.of(detail);
      out.write(ByteBuffer.allocate(4).order(ByteOrder.LITTLE_ENDIAN).putInt(d.held()).array());
      writeDetail(out, d);
    } catch (IOException e) {
      throw new java.io.UncheckedIOException(e);
    }
    return new Png.Chunk(DETAIL_CHUNK, bytes.toByteArray());
  }

  /** The detail of a {@link #detailChunk} of n samples; IOException when it is damaged. */
  public static Detail fromDetailChunk(Png.Chunk chunk, int n) throws IOException {
    if (!chunk.type().equals(DETAIL_CHUNK)) throw new IOException("not a detail chunk");
    try (DataInputStream in = new DataInputStream(new java.util.zip.InflaterInputStream(
        new java.io.ByteArrayInputStream(chunk.data())))) {
      byte[] word = new byte[4];
      in.readFully(word);
      int held = ByteBuffer.wrap(word).order(ByteOrder.LITTLE_ENDIAN).getInt();
      if ((held & ~(CONTINUOUS | DERIVATIVE | PERIODS)) != 0 || (held & CONTINUOUS) == 0) {
        throw new IOException("damaged detail chunk");
      }
      Detail d = readDetail(in, held, n);
      if (in.read() >= 0) throw new IOException("the detail chunk holds more than its samples");
      return d;
    } catch (EOFException e) {
      throw new IOException("the detail chunk holds too few samples");
    } catch (java.util.zip.ZipException e) {
      throw new IOException("damaged detail chunk");
    }
  }

  /** Values of n samples at a time through a buffer of this many bytes. */
  private static final int BUFFER = 1 << 16;

  private static void writeDetail(OutputStream out, Detail d) throws IOException {
    ByteBuffer b = ByteBuffer.allocate(BUFFER).order(ByteOrder.LITTLE_ENDIAN);
    int n = d.length();
    for (int i = 0; i < n; i++) {
      if (b.remaining() < 8) flush(out, b);
      b.putDouble(d.continuous()[i]);
    }
    if (d.distance() != null) {
      for (float[] values : new float[][] {d.distance(), d.normalX(), d.normalY()}) {
        for (int i = 0; i < n; i++) {
          if (b.remaining() < 4) flush(out, b);
          b.putFloat(values[i]);
        }
      }
    }
    if (d.period() != null) {
      for (int i = 0; i < n; i++) {
        if (b.remaining() < 4) flush(out, b);
        b.putInt(d.period()[i]);
      }
    }
    flush(out, b);
  }

  private static void flush(OutputStream out, ByteBuffer b) throws IOException {
    out.write(b.array(), 0, b.position());
    b.clear();
  }

  private static Detail readDetail(DataInputStream in, int held, int n) throws IOException {
    byte[] raw = new byte[BUFFER];
    double[] continuous = new double[n];
    for (int i = 0; i < n; ) {
      int m = Math.min(n - i, BUFFER / 8);
      in.readFully(raw, 0, 8 * m);
      ByteBuffer.wrap(raw, 0, 8 * m).order(ByteOrder.LITTLE_ENDIAN).asDoubleBuffer().get(continuous, i, m);
      i += m;
    }
    float[][] floats = null;
    if ((held & DERIVATIVE) != 0) {
      floats = new float[3][n];
      for (float[] values : floats) {
        for (int i = 0; i < n; ) {
          int m = Math.min(n - i, BUFFER / 4);
          in.readFully(raw, 0, 4 * m);
          ByteBuffer.wrap(raw, 0, 4 * m).order(ByteOrder.LITTLE_ENDIAN).asFloatBuffer().get(values, i, m);
          i += m;
        }
      }
    }
    int[] period = null;
    if ((held & PERIODS) != 0) {
      period = new int[n];
      for (int i = 0; i < n; ) {
        int m = Math.min(n - i, BUFFER / 4);
        in.readFully(raw, 0, 4 * m);
        ByteBuffer.wrap(raw, 0, 4 * m).order(ByteOrder.LITTLE_ENDIAN).asIntBuffer().get(period, i, m);
        i += m;
      }
    }
    return new Detail(held, continuous, floats == null ? null : floats[0],
        floats == null ? null : floats[1], floats == null ? null : floats[2], period);
  }

  /** Bytes of detail per sample that a detail word holds. */
  private static long detailBytes(int word) {
    if ((word & CONTINUOUS) == 0) return 0;
    return 8 + ((word & DERIVATIVE) != 0 ? 12 : 0) + ((word & PERIODS) != 0 ? 4 : 0);
  }

  /** Writes counts, and the escape detail of the same samples when it is not null. */
  public static void write(OutputStream stream, SavedView view, int[] counts, EscapeDetail detail)
      throws IOException {
    View grid = view.job.view;
    if (counts.length != (long) grid.pixelsWide * grid.pixelsHigh) {
      throw new IllegalArgumentException("counts do not fill the grid");
    }
    if (detail != null && (long) detail.columns * detail.rows != counts.length) {
      throw new IllegalArgumentException("detail of another grid");
    }
    StringBuilder text = new StringBuilder();
    for (Png.Text t : view.parameters()) text.append(t.keyword()).append('=').append(t.text()).append('\n');
    byte[] params = text.toString().getBytes(StandardCharsets.UTF_8);
    OutputStream out = new BufferedOutputStream(stream, 1 << 16);
    out.write(MAGIC);
    ByteBuffer header = ByteBuffer.allocate(24).order(ByteOrder.LITTLE_ENDIAN);
    header.putInt(VERSION).putInt(grid.pixelsWide).putInt(grid.pixelsHigh)
        .putInt(view.job.maxIterations).putInt(word(detail)).putInt(params.length);
    out.write(header.array());
    out.write(params);
    ByteBuffer row = ByteBuffer.allocate(4 * grid.pixelsWide).order(ByteOrder.LITTLE_ENDIAN);
    for (int r = 0; r < grid.pixelsHigh; r++) {
      row.clear();
      row.asIntBuffer().put(counts, r * grid.pixelsWide, grid.pixelsWide);
      out.write(row.array());
    }
    if (detail != null) writeDetail(out, Detail.of(detail));
    out.flush();
  }

  /**
   * Reads a counts file whole.
   *
   * @throws IOException with a one-line reason when the file is not a counts file or is cut
   *     short
   */
  public static Contents read(Path file) throws IOException {
    return read(file, true);
  }

  /** Reads only the header and parameters of a counts file (the counts are null). */
  static Contents readHeader(Path file) throws IOException {
    return read(file, false);
  }

  private static Contents read(Path file, boolean withCounts) throws IOException {
    try (InputStream raw = Files.newInputStream(file);
        DataInputStream in = new DataInputStream(new BufferedInputStream(raw, 1 << 16))) {
      byte[] head = new byte[32];
      try {
        in.readFully(head, 0, 28);
      } catch (EOFException e) {
        throw new IOException("not a counts file");
      }
      for (int i = 0; i < MAGIC.length; i++) {
        if (head[i] != MAGIC[i]) throw new IOException("not a counts file");
      }
      ByteBuffer b = ByteBuffer.wrap(head, 8, 24).order(ByteOrder.LITTLE_ENDIAN);
      int version = b.getInt();
      if (version != 1 && version != VERSION) {
        throw new IOException("counts file version " + version + " is not known");
      }
      int columns = b.getInt();
      int rows = b.getInt();
      int cap = b.getInt();
      int word = 0;
      int headLength = 28;
      if (version >= 2) {
        try {
          in.readFully(head, 28, 4);
        } catch (EOFException e) {
          throw new IOException("the counts file is cut short");
        }
        word = b.getInt();
        headLength = 32;
      }
      int length = b.getInt();
      if (columns < 1 || rows < 1 || (long) columns * rows > Integer.MAX_VALUE - 8
          || length < 0 || length > MAX_TEXT || (word & ~(CONTINUOUS | DERIVATIVE | PERIODS)) != 0
          || (word != 0 && (word & CONTINUOUS) == 0)) {
        throw new IOException("damaged counts file header");
      }
      // A header that claims more than the file holds is refused before the counts are
      // allocated (a damaged one could ask for gigabytes).
      long samples = (long) columns * rows;
      if (withCounts && Files.isRegularFile(file)
          && Files.size(file) < headLength + (long) length + (4 + detailBytes(word)) * samples) {
        throw new IOException("the counts file is cut short");
      }
      byte[] text = new byte[length];
      int[] counts = null;
      Detail detail = null;
      try {
        in.readFully(text);
        if (withCounts) {
          counts = new int[columns * rows];
          byte[] row = new byte[4 * columns];
          for (int r = 0; r < rows; r++) {
            in.readFully(row);
            ByteBuffer.wrap(row).order(ByteOrder.LITTLE_ENDIAN).asIntBuffer()
                .get(counts, r * columns, columns);
          }
          if (word != 0) detail = readDetail(in, word, columns * rows);
          if (in.read() >= 0) throw new IOException("the counts file has more data than its header says");
        }
      } catch (EOFException e) {
        throw new IOException("the counts file is cut short");
      }
      List<Png.Text> parameters = new ArrayList<>();
      for (String line : new String(text, StandardCharsets.UTF_8).split("\n")) {
        if (line.isEmpty()) continue;
        int eq = line.indexOf('=');
        if (eq < 1) throw new IOException("damaged counts file parameters");
        parameters.add(new Png.Text(line.substring(0, eq), line.substring(eq + 1)));
      }
      return new Contents(columns, rows, cap, parameters, counts, word, detail);
    }
  }
}
