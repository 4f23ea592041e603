package plexivue.render.picture;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.OutputStream;
import java.util.ArrayList;
import java.util.List;
import plexivue.render.colour.Palette;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.files.OutputFormat;
import plexivue.render.files.Png;
import plexivue.render.view.View;

/**
 * From a grid of counts to a picture and its file: colours by the view's colouring and palette,
 * anti-aliasing samples averaged per pixel in linear light, and the encoded file, whose PNG
 * form carries the view's parameters. Everything here is a function of the view and the counts
 * alone, so equal counts give equal bytes whoever computed them.
 *
 * <p>Bands of one picture: the default colouring depends on the counts of the whole grid, so a
 * band coloured from its own rows differs from the same rows of the whole picture. A band's
 * PNG therefore carries the whole picture's chunks ({@link SavedView#chunks} of the whole
 * view, unchanged and first), then, as extra chunks, a text chunk naming the band and a
 * {@link CountsFile#chunk} with the counts of its rows of samples. Its pixels are only a
 * preview. The join reads the whole view back from a band ({@code --from} ignores the extra
 * chunks), puts the bands' counts together and writes {@link #image} of the whole grid with
 * {@link #write}: the very bytes of the picture rendered whole.
 */
public final class Pictures {
  private Pictures() {}

  /** The picture of a view's grid of counts (row-major, top row first), counts alone. */
  public static BufferedImage image(SavedView view, int[] counts) {
    return image(view, counts, null);
  }

  /**
   * The picture of a view's grid of counts and, for a colouring that needs it, the escape
   * detail of the same samples (null otherwise).
   */
  public static BufferedImage image(SavedView view, int[] counts, EscapeDetail detail) {
    View grid = view.job.view;
    if (counts.length != (long) grid.pixelsWide * grid.pixelsHigh) {
      throw new IllegalArgumentException("counts do not fill the grid");
    }
    int[] samples = view.colouring.colours(counts, view.job.maxIterations, view.palette, detail);
    int w = view.pixelsWide();
    int h = view.pixelsHigh();
    int[] rgb = view.aa == 1 ? samples : average(samples, grid.pixelsWide, view.aa);
    BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_RGB);
    image.setRGB(0, 0, w, h, rgb, 0, w);
    return image;
  }

  /**
   * Each block of aa × aa samples to one pixel: the mean of the samples' linear-light values
   * per channel, encoded back to sRGB and rounded.
   */
  static int[] average(int[] samples, int columns, int aa) {
    int w = columns / aa;
    int h = samples.length / columns / aa;
    int[] out = new int[w * h];
    double n = (double) aa * aa;
    for (int py = 0; py < h; py++) {
      for (int px = 0; px < w; px++) {
        double r = 0;
        double g = 0;
        double b = 0;
        for (int sy = 0; sy < aa; sy++) {
          int base = (py * aa + sy) * columns + px * aa;
          for (int sx = 0; sx < aa; sx++) {
            int c = samples[base + sx];
            r += Palette.linear((c >> 16) & 0xFF);
            g += Palette.linear((c >> 8) & 0xFF);
            b += Palette.linear(c & 0xFF);
          }
        }
        out[py * w + px] = (Palette.encode(r / n) << 16) | (Palette.encode(g / n) << 8)
            | Palette.encode(b / n);
      }
    }
    return out;
  }

  /** Writes the picture of a view in a format; a PNG carries the view's parameters. */
  public static void write(OutputStream out, OutputFormat format, SavedView view, BufferedImage image)
      throws IOException {
    write(out, format, view, image, List.of());
  }

  /**
   * Writes the picture of a view with more chunks after the view's own (PNG only): a band of a
   * larger picture, for example, adds what it is a band of.
   */
  public static void write(OutputStream out, OutputFormat format, SavedView view, BufferedImage image,
      List<Png.Chunk> extra) throws IOException {
    if (format != OutputFormat.PNG) {
      if (!extra.isEmpty()) throw new IllegalArgumentException("extra chunks need PNG");
      format.write(image, out);
      return;
    }
    List<Png.Chunk> chunks = new ArrayList<>(view.chunks());
    chunks.addAll(extra);
    Png.write(out, image, chunks);
  }
}
