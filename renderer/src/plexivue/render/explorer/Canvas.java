package plexivue.render.explorer;

import java.awt.Color;
import java.awt.Graphics;
import java.awt.image.BufferedImage;
import java.util.function.Supplier;
import javax.swing.JComponent;

/** The picture of the view, and the rectangle or the shift of a drag on it. */
final class Canvas extends JComponent {
  private static final long serialVersionUID = 1L;
  private final transient Supplier<BufferedImage> picture;
  int dragX0 = -1, dragY0, dragX1, dragY1;
  boolean panning;

  /** A canvas that paints the picture given, when there is one. */
  Canvas(Supplier<BufferedImage> picture) {
    this.picture = picture;
  }

  @Override
  protected void paintComponent(Graphics g) {
    g.setColor(Color.DARK_GRAY);
    g.fillRect(0, 0, getWidth(), getHeight());
    BufferedImage image = picture.get();
    if (image == null) return;
    int ox = panning ? dragX1 - dragX0 : 0;
    int oy = panning ? dragY1 - dragY0 : 0;
    g.drawImage(image, ox, oy, null);
    if (dragX0 >= 0 && !panning) {
      g.setColor(Color.WHITE);
      g.drawRect(Math.min(dragX0, dragX1), Math.min(dragY0, dragY1),
          Math.abs(dragX1 - dragX0), Math.abs(dragY1 - dragY0));
    }
  }
}
