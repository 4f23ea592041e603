package plexivue.render.files;

import java.awt.image.RenderedImage;
import java.io.BufferedInputStream;
import java.io.DataInputStream;
import java.io.EOFException;
import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.zip.CRC32;

/**
 * PNG files with chunks of our own: the image is encoded by ImageIO and the given chunks are
 * inserted right after the header chunk, in the order given. Nothing else varies (no time
 * stamp), so the same image and chunks always give the same bytes.
 */
public final class Png {
  static final byte[] SIGNATURE = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  /** Signature, then IHDR: length, type, 13 bytes of data, CRC. */
  private static final int HEADER_END = 8 + 4 + 4 + 13 + 4;
  /** Chunks past this size are not read into memory (only image data gets near it). */
  private static final int MAX_READ = 1 << 30;

  /** One chunk: a four-letter type and its data. */
  public record Chunk(String type, byte[] data) {
    public Chunk {
      if (type.length() != 4 || !type.chars().allMatch(ch -> ch < 128 && Character.isLetter(ch))) {
        throw new IllegalArgumentException("bad chunk type " + type);
      }
    }

    /** A tEXt chunk: keyword, a zero byte, the text (Latin-1; ours are ASCII). */
    public static Chunk text(String keyword, String text) {
      byte[] k = keyword.getBytes(StandardCharsets.ISO_8859_1);
      byte[] t = text.getBytes(StandardCharsets.ISO_8859_1);
      byte[] data = Arrays.copyOf(k, k.length + 1 + t.length);
      System.arraycopy(t, 0, data, k.length + 1, t.length);
      return new Chunk("tEXt", data);
    }

    @Override
    public boolean equals(Object o) {
      return o instanceof Chunk c && c.type.equals(type) && Arrays.equals(c.data, data);
    }

    @Override
    public int hashCode() {
      return type.hashCode() * 31 + Arrays.hashCode(data);
    }

    @Override
    public String toString() {
      return type + "[" + data.length + "]";
    }
  }

  /** A tEXt chunk's keyword and text. */
  public record Text(String keyword, String text) {}

  private Png() {}

  /** Encodes the image as PNG with the chunks after the header. */
  public static void write(OutputStream out, RenderedImage image, List<Chunk> chunks) throws IOException {
    OutputStream spliced = new FilterOutputStream(out) {
      private long written;

      @Override
      public void write(int b) throws IOException {
        out.write(b);
        if (++written == HEADER_END) {
          for (Chunk c : chunks) writeChunk(out, c);
        }
      }

      @Override
      public void write(byte[] b, int off, int len) throws IOException {
        while (len > 0 && written < HEADER_END) {
          write(b[off++]);
          len--;
        }
        if (len > 0) {
          out.write(b, off, len);
          written += len;
        }
      }
    };
    OutputFormat.encode(image, "png", spliced);
    spliced.flush();
  }

  static void writeChunk(OutputStream out, Chunk c) throws IOException {
    byte[] type = c.type.getBytes(StandardCharsets.US_ASCII);
    CRC32 crc = new CRC32();
    crc.update(type);
    crc.update(c.data);
    out.write(int32(c.data.length));
    out.write(type);
    out.write(c.data);
    out.write(int32((int) crc.getValue()));
  }

  private static byte[] int32(int v) {
    return new byte[] {(byte) (v >>> 24), (byte) (v >>> 16), (byte) (v >>> 8), (byte) v};
  }

  /**
   * The chunks of a PNG file whose type is one of those given, in file order; image data is
   * skipped, not read.
   *
   * @throws IOException when the file is not a PNG, is cut short or a chunk is damaged
   */
  public static List<Chunk> read(Path file, String... types) throws IOException {
    List<String> wanted = Arrays.asList(types);
    List<Chunk> found = new ArrayList<>();
    try (InputStream raw = Files.newInputStream(file);
        DataInputStream in = new DataInputStream(new BufferedInputStream(raw, 1 << 16))) {
      byte[] signature = new byte[8];
      try {
        in.readFully(signature);
      } catch (EOFException e) {
        throw new IOException("not a PNG file");
      }
      if (!Arrays.equals(signature, SIGNATURE)) throw new IOException("not a PNG file");
      while (true) {
        int length;
        byte[] typeBytes = new byte[4];
        try {
          length = in.readInt();
          in.readFully(typeBytes);
        } catch (EOFException e) {
          throw new IOException("the PNG file is cut short");
        }
        String type = new String(typeBytes, StandardCharsets.ISO_8859_1);
        if (length < 0) throw new IOException("damaged PNG chunk " + type);
        try {
          if (wanted.contains(type)) {
            if (length > MAX_READ) throw new IOException("PNG chunk " + type + " is too large");
            byte[] data = new byte[length];
            in.readFully(data);
            CRC32 crc = new CRC32();
            crc.update(typeBytes);
            crc.update(data);
            if (in.readInt() != (int) crc.getValue()) {
              throw new IOException("damaged PNG chunk " + type + " (checksum)");
            }
            found.add(new Chunk(type, data));
          } else {
            in.skipNBytes(length + 4L);
          }
        } catch (EOFException e) {
          throw new IOException("the PNG file is cut short");
        }
        if (type.equals("IEND")) return found;
      }
    }
  }

  /** The tEXt chunks of a PNG file, in file order. */
  public static List<Text> readText(Path file) throws IOException {
    List<Text> out = new ArrayList<>();
    for (Chunk c : read(file, "tEXt")) {
      int zero = 0;
      while (zero < c.data.length && c.data[zero] != 0) zero++;
      if (zero == c.data.length) throw new IOException("damaged PNG text chunk");
      out.add(new Text(new String(c.data, 0, zero, StandardCharsets.ISO_8859_1),
          new String(c.data, zero + 1, c.data.length - zero - 1, StandardCharsets.ISO_8859_1)));
    }
    return out;
  }
}
