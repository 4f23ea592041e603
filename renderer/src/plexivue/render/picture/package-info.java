/**
 * A picture as a command line or a saved picture describes it: the options parsed and checked, the
 * parameters its PNG keeps, its image and its counts file.
 */
package plexivue.render.picture;
