# The ten kernel libraries: tag, kernel header, kernel type, host class,
# native method, number of string parameters.
pv_kernel_library(mandelbrot kernels/complex/mandelbrot.hpp Mandelbrot Mandelbrot compiledMandelbrot 4)
pv_kernel_library(mandelcube kernels/complex/mandelcube.hpp MandelCube Mandelbrot compiledMandelCube 4)
pv_kernel_library(phoenix kernels/complex/phoenix.hpp Phoenix Phoenix compiledPhoenix 6)
pv_kernel_library(mandelbrotqtn kernels/quaternion/mandelbrotqtn.hpp MandelbrotQtn MandelbrotQtn compiledMandelbrotQtn 8)
pv_kernel_library(mandelcubeqtn kernels/quaternion/mandelcubeqtn.hpp MandelcubeQtn MandelcubeQtn compiledMandelcubeQtn 8)
pv_kernel_library(mandelcubeqtnexactbound kernels/quaternion/mandelcubeqtnexactbound.hpp
  MandelcubeQtnExactBound MandelcubeQtnExactBound compiledMandelcubeQtnExactBound 8)
pv_kernel_library(phoenixqtn kernels/quaternion/phoenixqtn.hpp PhoenixQtn PhoenixQtn compiledPhoenixQtn 12)
pv_kernel_library(looptetra2qtn kernels/quaternion/looptetra2qtn.hpp LoopTetra2Qtn LoopTetra2Qtn compiledLoopTetra2Qtn 8)
pv_kernel_library(mandelbrothc kernels/hypercomplex/mandelbrothc.hpp MandelbrotHC MandelbrotHC compiledMandelbrotHC 8)
pv_kernel_library(phoenixhc kernels/hypercomplex/phoenixhc.hpp PhoenixHC PhoenixHC compiledPhoenixHC 12)
