/** Files written whole or not at all, PNG chunks read and written, and the picture formats. */
package plexivue.render.files;
