import plexivue.FractalLoops.Mandelbrot;
import plexivue.FractalLoops.PhoenixQtn;

/** Calls two kernels the way a fractal host does: decimal strings, a cap, a precision. */
public class UseKernels {
  public static void main(String[] args) {
    // c = -0.75 + 0.1i escapes at pass 32; c = 0.25 never escapes, so the cap comes back.
    System.out.println(Mandelbrot.compiledMandelbrot("0", "0", "-0.75", "0.1", 1000, 128));
    System.out.println(Mandelbrot.compiledMandelbrot("0", "0", "0.25", "0", 1000, 128));
    // The quaternion Phoenix map: z, c and p with four components each; escapes at pass 6.
    System.out.println(PhoenixQtn.compiledPhoenixQtn(
        "0", "0", "0", "0", "0.5667", "0", "0", "0", "-0.5", "0", "0", "0", 500, 64));
  }
}
