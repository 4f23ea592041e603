/**
 * What every front end runs alike: one picture or band rendered into its file, bands joined,
 * counts coloured again, and the exit statuses.
 */
package plexivue.render.run;
