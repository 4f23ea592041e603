package plexivue.FractalLoops;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class LibraryNameTest {
  @ParameterizedTest
  @CsvSource({
    "Mac OS X, x86_64, mandelbrot, libpv_mac_x86_64_mandelbrot.dylib",
    "Mac OS X, aarch64, phoenix, libpv_mac_arm64_phoenix.dylib",
    "Linux, amd64, mandelbrot, libpv_linux_x86_64_mandelbrot.so",
    "Linux, aarch64, phoenixhc, libpv_linux_arm64_phoenixhc.so",
    "Linux, i386, mandelcube, libpv_linux_x86_mandelcube.so",
    "Windows 11, amd64, mandelbrotqtn, libpv_windows_x86_64_mandelbrotqtn.dll",
    "FreeBSD, riscv64, looptetra2qtn, libpv_freebsd_riscv64_looptetra2qtn.so",
  })
  void mapsPlatformAndTagToFileName(String os, String arch, String tag, String file) {
    assertEquals(file, LibraryName.fileName(tag, os, arch));
  }

  @Test
  void everyLibraryTheBuildMadeHasTheNameTheLoaderLooksFor() {
    List<Path> folders = NativeLibrary.searchFolders();
    assertEquals(1, folders.size());
    String tags = System.getProperty("pv.test.kernelTags");
    assertTrue(tags != null && !tags.isEmpty(), "pv.test.kernelTags is set by the build");
    for (String tag : tags.split(",")) {
      Path file = folders.get(0).resolve(LibraryName.fileName(tag));
      assertTrue(Files.isRegularFile(file), file + " exists");
    }
  }

  @Test
  void missingLibraryNamesTheFileAndTheFoldersSearched() {
    UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class, () -> NativeLibrary.load("nosuchkernel"));
    String file = LibraryName.fileName("nosuchkernel");
    assertTrue(e.getMessage().contains(file), e.getMessage());
    assertTrue(e.getMessage().contains(NativeLibrary.searchFolders().get(0).toString()), e.getMessage());
  }
}
