package plexivue.render.explorer;

import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.compute.Progressive;

/**
 * The palette and colouring of the explorer's pictures, as the passes paint them: a pass's
 * colours are the colouring's lookup of the samples computed so far, and the first pass
 * before it has any the palette's cyclic colour of each count. Two looks are equal when their
 * colours are: the same palette, and colourings of equal settings.
 */
final class Look implements Progressive.Painter {
  final Palette palette;
  final Colouring colouring;

  Look(Palette palette, Colouring colouring) {
    this.palette = palette;
    this.colouring = colouring;
  }

  @Override
  public Progressive.Colours colours(int[] counts, int cap, EscapeDetail detail) {
    Colouring.Lookup lookup = colouring.lookup(counts, cap, palette);
    // Without detail (the host engine) the colouring is one of counts alone.
    if (detail == null) return (c, d, i) -> lookup.colour(c[i]);
    return lookup::colour;
  }

  @Override
  public int first(int count, int cap) {
    return palette.colour(count, cap);
  }

  @Override
  public boolean equals(Object o) {
    if (!(o instanceof Look)) return false;
    Look l = (Look) o;
    Colouring a = colouring;
    Colouring b = l.colouring;
    return palette == l.palette && a.method == b.method && a.interior == b.interior
        && a.density.compareTo(b.density) == 0 && a.offset.compareTo(b.offset) == 0
        && a.angle.compareTo(b.angle) == 0 && a.strength.compareTo(b.strength) == 0
        && a.line.compareTo(b.line) == 0;
  }

  @Override
  public int hashCode() {
    return palette.hashCode() * 31 + colouring.method.hashCode();
  }
}
