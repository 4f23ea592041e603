/** The interactive explorer: its window, its input, its history of views and its status lines. */
package plexivue.render.explorer;
