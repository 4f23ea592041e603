/**
 * The command-line renderer: the entry point of render, which runs one picture, a batch, a join or
 * a recolouring.
 */
package plexivue.render.cli;
