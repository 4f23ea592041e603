# The ten kernel libraries: tag, kernel header, kernel type, host class,
# native method, number of string parameters.
pv_kernel_library(mandelbrot kernels/complex/mandelbrot.hpp Mandelbrot Mandelbrot compiledMandelbrot 4)
pv_kernel_library(mandelcube kernels/complex/mandelcube.hpp MandelCube Mandelbrot compiledMandelCube 4)
