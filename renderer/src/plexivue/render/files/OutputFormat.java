package plexivue.render.files;

import java.awt.image.RenderedImage;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Path;
import java.util.Iterator;
import java.util.Locale;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriter;
import javax.imageio.stream.MemoryCacheImageOutputStream;

/** The image formats a picture can be written in, chosen by the file name's extension. */
public enum OutputFormat {
  PNG("png", "png"),
  JPEG("jpeg", "jpg", "jpeg"),
  BMP("bmp", "bmp");

  /** ImageIO's name of the format. */
  final String imageIoName;
  private final String[] extensions;

  OutputFormat(String imageIoName, String... extensions) {
    this.imageIoName = imageIoName;
    this.extensions = extensions;
  }

  /** The format of a file name, by its extension in any case; null when there is none. */
  public static OutputFormat of(Path file) {
    Path name = file.getFileName();
    if (name == null) return null;
    String s = name.toString();
    int dot = s.lastIndexOf('.');
    if (dot < 0) return null;
    String ext = s.substring(dot + 1).toLowerCase(Locale.ROOT);
    for (OutputFormat f : values()) {
      for (String e : f.extensions) {
        if (e.equals(ext)) return f;
      }
    }
    return null;
  }

  public static final String NAMES = ".png, .jpg, .jpeg or .bmp";

  /** Encodes an image without metadata (a PNG picture with its parameters is written apart). */
  public void write(RenderedImage image, OutputStream out) throws IOException {
    encode(image, imageIoName, out);
  }

  /**
   * Encodes an image with ImageIO's writer of a format, buffered in memory rather than in
   * ImageIO's cache files in the temporary folder; the stream is not closed.
   */
  static void encode(RenderedImage image, String format, OutputStream out) throws IOException {
    Iterator<ImageWriter> writers = ImageIO.getImageWritersByFormatName(format);
    if (!writers.hasNext()) throw new IOException("no " + format + " writer");
    ImageWriter writer = writers.next();
    try (MemoryCacheImageOutputStream stream = new MemoryCacheImageOutputStream(out)) {
      writer.setOutput(stream);
      writer.write(image);
    } finally {
      writer.dispose();
    }
  }
}
