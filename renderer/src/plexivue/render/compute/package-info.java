/**
 * Computing a job's counts: rows and samples through the kernels, the mirror of symmetric views,
 * progressive passes, and the progress, memory and rate figures of a render.
 */
package plexivue.render.compute;
