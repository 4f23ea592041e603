/**
 * What a picture computes: the view of a map, its working precision and iteration cap, the job
 * that asks the kernels for its counts, and the views of a zoom sequence.
 */
package plexivue.render.view;
