package plexivue.render.view;

/** One escape-count call of a kernel: components of z, of c and (Phoenix maps) of p. */
@FunctionalInterface
interface Kernel {
  int escape(String[] z, String[] c, String[] p, int maxIterations, int precisionBits);
}
