/**
 * Batches of the command line: the frames of a zoom sequence, bands of rows, resuming, the list of
 * what is missing, and the video of a sequence.
 */
package plexivue.render.batch;
