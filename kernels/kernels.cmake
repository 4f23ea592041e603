# The ten kernel libraries: the one list that the libraries, the Java host's kernel table
# (Kernels.java), the C++ registry (support/kernel_registry.hpp), the compiled fixed-width
# calls (cmake/KernelInstances.cmake) and the renderer read.
# Each entry: tag, kernel header, C++ kernel type, host class, native method, number of
# string parameters.
set(PV_KERNELS
  "mandelbrot kernels/complex/mandelbrot.hpp Mandelbrot Mandelbrot compiledMandelbrot 4"
  "mandelcube kernels/complex/mandelcube.hpp MandelCube Mandelbrot compiledMandelCube 4"
  "phoenix kernels/complex/phoenix.hpp Phoenix Phoenix compiledPhoenix 6"
  "mandelbrotqtn kernels/quaternion/mandelbrotqtn.hpp MandelbrotQtn MandelbrotQtn compiledMandelbrotQtn 8"
  "mandelcubeqtn kernels/quaternion/mandelcubeqtn.hpp MandelcubeQtn MandelcubeQtn compiledMandelcubeQtn 8"
  "mandelcubeqtnexactbound kernels/quaternion/mandelcubeqtnexactbound.hpp MandelcubeQtnExactBound MandelcubeQtnExactBound compiledMandelcubeQtnExactBound 8"
  "phoenixqtn kernels/quaternion/phoenixqtn.hpp PhoenixQtn PhoenixQtn compiledPhoenixQtn 12"
  "looptetra2qtn kernels/quaternion/looptetra2qtn.hpp LoopTetra2Qtn LoopTetra2Qtn compiledLoopTetra2Qtn 8"
  "mandelbrothc kernels/hypercomplex/mandelbrothc.hpp MandelbrotHC MandelbrotHC compiledMandelbrotHC 8"
  "phoenixhc kernels/hypercomplex/phoenixhc.hpp PhoenixHC PhoenixHC compiledPhoenixHC 12")

# Generated from the list: the registry's includes and entries, and the host's table.
set(PV_REGISTRY_INCLUDES "")
set(PV_REGISTRY_ENTRIES "")
set(PV_REGISTRY_TYPES "")
set(PV_JAVA_KERNELS "")
foreach(kernel IN LISTS PV_KERNELS)
  string(REPLACE " " ";" fields "${kernel}")
  list(GET fields 0 tag)
  list(GET fields 1 header)
  list(GET fields 2 type)
  list(GET fields 3 class)
  list(GET fields 4 method)
  list(GET fields 5 strings)
  string(APPEND PV_REGISTRY_INCLUDES "#include \"${header}\"\n")
  string(APPEND PV_REGISTRY_ENTRIES "  entry<${type}>(\"${tag}\"), \\\n")
  string(APPEND PV_REGISTRY_TYPES "  X(${type}) \\\n")
  set(arguments "")
  math(EXPR last "${strings} - 1")
  foreach(i RANGE ${last})
    string(APPEND arguments "s[${i}], ")
  endforeach()
  string(APPEND PV_JAVA_KERNELS
    "      new Kernel(\"${tag}\", \"${class}\", \"${method}\", ${strings},\n"
    "          (s, n, b) -> ${class}.${method}(${arguments}n, b)),\n")
endforeach()
string(REGEX REPLACE ",\n$" "" PV_JAVA_KERNELS "${PV_JAVA_KERNELS}")
configure_file(${PROJECT_SOURCE_DIR}/support/kernel_list.hpp.in
  ${PROJECT_BINARY_DIR}/generated/cpp/support/kernel_list.hpp @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/java/src/plexivue/FractalLoops/Kernels.java.in
  ${PROJECT_BINARY_DIR}/generated/java/plexivue/FractalLoops/Kernels.java @ONLY)
