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
import plexivue.render.files.Png;
import plexivue.render.view.View;

/**
 * The escape counts of a picture, to colour again without computing them. Layout, all
 * integers 32-bit little-endian:
 *
 * <pre>
 *   offset  size  content
 *        0     8  "PVCOUNTS" (ASCII)
 *        8     4  format version, 1
 *       12     4  columns: samples across (pixels wide times the anti-aliasing factor)
 *       16     4  rows: samples down
 *       20     4  the iteration cap
 *       24     4  L, the length of the parameter text
 *       28     L  the picture's parameters as UTF-8 lines "keyword=text\n", the keywords
 *                 and texts of its PNG text chunks
 *   28 + L   4*n  columns * rows counts, the top row first, each row left to right; a count
 *                 equal to the cap reached it, a negative one is a kernel error (-1047, -1046)
 * </pre>
 */
public final class CountsFile {
  static final byte[] MAGIC = "PVCOUNTS".getBytes(StandardCharsets.US_ASCII);
  static final int VERSION = 1;
  private static final int MAX_TEXT = 1 << 24;

  /** A counts file's contents. */
  public record Contents(int columns, int rows, int cap, List<Png.Text> parameters, int[] counts) {}

  /**
   * Type of the PNG chunk that carries counts inside a picture file (ancillary, private, not
   * safe to copy: it belongs to the pixels).
   */
  public static final String CHUNK = "pvCN";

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

  public static void write(OutputStream stream, SavedView view, int[] counts) throws IOException {
    View grid = view.job.view;
    if (counts.length != (long) grid.pixelsWide * grid.pixelsHigh) {
      throw new IllegalArgumentException("counts do not fill the grid");
    }
    StringBuilder text = new StringBuilder();
    for (Png.Text t : view.parameters()) text.append(t.keyword()).append('=').append(t.text()).append('\n');
    byte[] params = text.toString().getBytes(StandardCharsets.UTF_8);
    OutputStream out = new BufferedOutputStream(stream, 1 << 16);
    out.write(MAGIC);
    ByteBuffer header = ByteBuffer.allocate(20).order(ByteOrder.LITTLE_ENDIAN);
    header.putInt(VERSION).putInt(grid.pixelsWide).putInt(grid.pixelsHigh)
        .putInt(view.job.maxIterations).putInt(params.length);
    out.write(header.array());
    out.write(params);
    ByteBuffer row = ByteBuffer.allocate(4 * grid.pixelsWide).order(ByteOrder.LITTLE_ENDIAN);
    for (int r = 0; r < grid.pixelsHigh; r++) {
      row.clear();
      row.asIntBuffer().put(counts, r * grid.pixelsWide, grid.pixelsWide);
      out.write(row.array());
    }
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
      byte[] head = new byte[28];
      try {
        in.readFully(head);
      } catch (EOFException e) {
        throw new IOException("not a counts file");
      }
      for (int i = 0; i < MAGIC.length; i++) {
        if (head[i] != MAGIC[i]) throw new IOException("not a counts file");
      }
      ByteBuffer b = ByteBuffer.wrap(head, 8, 20).order(ByteOrder.LITTLE_ENDIAN);
      int version = b.getInt();
      if (version != VERSION) throw new IOException("counts file version " + version + " is not known");
      int columns = b.getInt();
      int rows = b.getInt();
      int cap = b.getInt();
      int length = b.getInt();
      if (columns < 1 || rows < 1 || (long) columns * rows > Integer.MAX_VALUE - 8
          || length < 0 || length > MAX_TEXT) {
        throw new IOException("damaged counts file header");
      }
      // A header that claims more counts than the file holds is refused before the counts
      // are allocated (a damaged one could ask for gigabytes).
      if (withCounts && Files.isRegularFile(file)
          && Files.size(file) < head.length + (long) length + 4L * columns * rows) {
        throw new IOException("the counts file is cut short");
      }
      byte[] text = new byte[length];
      int[] counts = null;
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
      return new Contents(columns, rows, cap, parameters, counts);
    }
  }
}
