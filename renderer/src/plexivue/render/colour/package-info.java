/**
 * Colours from escape counts: the palettes, and the histogram and cyclic colourings that spread
 * them over the counts.
 */
package plexivue.render.colour;
