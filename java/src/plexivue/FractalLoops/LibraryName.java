package plexivue.FractalLoops;

import java.util.Locale;

/**
 * The one naming rule of the kernel libraries: {@code libpv_<os>_<cpu>_<tag>} plus the
 * platform's shared-library suffix, for example {@code libpv_mac_x86_64_mandelbrot.dylib} or
 * {@code libpv_linux_x86_64_mandelbrot.so}.
 *
 * <p>The build runs this file on its own (single-file launch) to name the libraries it makes,
 * so it must not depend on any other class of the project.
 */
public final class LibraryName {
  private LibraryName() {}

  /** The OS word for a value of {@code os.name}: mac, linux, windows, or the name in lower case. */
  public static String osWord(String osName) {
    String os = osName.toLowerCase(Locale.ROOT);
    if (os.startsWith("mac") || os.startsWith("darwin")) return "mac";
    if (os.startsWith("linux")) return "linux";
    if (os.startsWith("windows")) return "windows";
    return os.replaceAll("[^a-z0-9]+", "");
  }

  /** The CPU word for a value of {@code os.arch}: x86_64, arm64, x86, or the name in lower case. */
  public static String cpuWord(String osArch) {
    String cpu = osArch.toLowerCase(Locale.ROOT);
    switch (cpu) {
      case "amd64":
      case "x86_64":
      case "x86_64h":
      case "x86-64":
      case "x64":
        return "x86_64";
      case "aarch64":
      case "arm64":
        return "arm64";
      case "x86":
      case "i386":
      case "i486":
      case "i586":
      case "i686":
        return "x86";
      default:
        return cpu.replaceAll("[^a-z0-9]+", "_");
    }
  }

  /** The shared-library suffix for a value of {@code os.name}. */
  public static String suffix(String osName) {
    switch (osWord(osName)) {
      case "mac":
        return ".dylib";
      case "windows":
        return ".dll";
      default:
        return ".so";
    }
  }

  /** The file-name prefix before the kernel tag, for example {@code libpv_linux_x86_64_}. */
  public static String prefix(String osName, String osArch) {
    return "libpv_" + osWord(osName) + "_" + cpuWord(osArch) + "_";
  }

  /** The library file of one kernel tag on the given platform. */
  public static String fileName(String tag, String osName, String osArch) {
    return prefix(osName, osArch) + tag + suffix(osName);
  }

  /** The library file of one kernel tag on the running platform. */
  public static String fileName(String tag) {
    return fileName(tag, System.getProperty("os.name"), System.getProperty("os.arch"));
  }

  /**
   * The folder of a platform's libraries inside the host jar, for example {@code
   * natives/linux-x86_64}.
   */
  public static String nativesFolder(String osName, String osArch) {
    return "natives/" + osWord(osName) + "-" + cpuWord(osArch);
  }

  /**
   * Prints {@code prefix;suffix;natives-folder} for the build. With two arguments, a system
   * name and a processor as CMake names them (for example {@code Darwin arm64}), for that
   * platform; without, for the running JVM's.
   */
  public static void main(String[] args) {
    String os = args.length == 2 ? args[0] : System.getProperty("os.name");
    String arch = args.length == 2 ? args[1] : System.getProperty("os.arch");
    System.out.print(prefix(os, arch) + ";" + suffix(os) + ";" + nativesFolder(os, arch));
  }
}
