/**
 * Computing a job's counts: rows and samples through the row engine or the kernels' own calls,
 * the escape detail of the row engine, the mirror of symmetric views, progressive passes, and
 * the progress, memory and rate figures of a render.
 */
package plexivue.render.compute;
