package plexivue.FractalLoops;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/**
 * A cheap check, before {@code System.load}, that a file is a shared library the running JVM can
 * map: a regular readable file of the platform's format (ELF or Mach-O) for its architecture,
 * whose headers and loaded segments lie inside the file. The dynamic loader maps a truncated
 * library and dies of SIGBUS when it touches the missing pages, taking the JVM with it; this
 * check turns that into an error message.
 */
final class LibraryFile {
  private LibraryFile() {}

  /** What one architecture looks like in the headers. */
  private record Arch(int elfMachine, int elfClass, ByteOrder order, int machoCpu) {}

  private static final int CPU_ARCH_ABI64 = 0x01000000;

  /** The architecture of a {@link LibraryName#cpuWord} value; null when the check cannot tell. */
  private static Arch arch(String cpuWord) {
    switch (cpuWord) {
      case "x86_64":
        return new Arch(62, 2, ByteOrder.LITTLE_ENDIAN, CPU_ARCH_ABI64 | 7);
      case "arm64":
        return new Arch(183, 2, ByteOrder.LITTLE_ENDIAN, CPU_ARCH_ABI64 | 12);
      case "x86":
        return new Arch(3, 1, ByteOrder.LITTLE_ENDIAN, 7);
      case "arm":
        return new Arch(40, 1, ByteOrder.LITTLE_ENDIAN, 12);
      case "riscv64":
        return new Arch(243, 2, ByteOrder.LITTLE_ENDIAN, 0);
      case "ppc64le":
        return new Arch(21, 2, ByteOrder.LITTLE_ENDIAN, 0);
      case "s390x":
        return new Arch(22, 2, ByteOrder.BIG_ENDIAN, 0);
      default:
        return null;
    }
  }

  /** The problem of a library file for the running JVM; null when it may be loaded. */
  static String problem(Path file) {
    return problem(file, System.getProperty("os.name"), System.getProperty("os.arch"));
  }

  /**
   * What is wrong with a library file for a platform given as {@code os.name} and {@code
   * os.arch} values, in words; null when the file may be loaded.
   */
  static String problem(Path file, String osName, String osArch) {
    if (!Files.exists(file)) return "does not exist";
    if (!Files.isRegularFile(file)) {
      return Files.isDirectory(file) ? "is a folder, not a library" : "is not a regular file";
    }
    long size;
    ByteBuffer head;
    try (FileChannel in = FileChannel.open(file, StandardOpenOption.READ)) {
      size = in.size();
      head = read(in, 0, (int) Math.min(size, 4096));
      String os = LibraryName.osWord(osName);
      Arch arch = arch(LibraryName.cpuWord(osArch));
      if (os.equals("mac")) return machO(in, size, head, arch);
      if (os.equals("windows")) return size >= 2 && head.get(0) == 'M' && head.get(1) == 'Z'
          ? null : "is not a Windows DLL";
      return elf(in, size, head, arch, LibraryName.cpuWord(osArch));
    } catch (AccessDeniedException e) {
      return "cannot be read (permission denied)";
    } catch (IOException e) {
      return "cannot be read (" + e + ")";
    }
  }

  private static ByteBuffer read(FileChannel in, long offset, int length) throws IOException {
    ByteBuffer b = ByteBuffer.allocate(length);
    while (b.hasRemaining()) {
      if (in.read(b, offset + b.position()) < 0) break;
    }
    b.flip();
    return b;
  }

  /** Whether [offset, offset + count·entry) lies inside a file of the given size. */
  private static boolean inside(long offset, long count, long entry, long size) {
    return offset >= 0 && offset <= size && count >= 0 && entry >= 0
        && (entry == 0 || count <= (size - offset) / entry);
  }

  private static String truncated(String what, long end, long size) {
    return "is truncated or corrupt: its " + what + " end at byte " + end + " but the file has "
        + size + " bytes";
  }

  private static String elf(FileChannel in, long size, ByteBuffer h, Arch arch, String cpu)
      throws IOException {
    if (size < 16 || h.getInt(0) != 0x7f454c46) {
      return size == 0 ? "is empty, not an ELF shared library" : "is not an ELF shared library";
    }
    int elfClass = h.get(4);
    int data = h.get(5);
    if (elfClass != 1 && elfClass != 2) return "is a corrupt ELF file (class " + elfClass + ")";
    if (data != 1 && data != 2) return "is a corrupt ELF file (byte order " + data + ")";
    boolean is64 = elfClass == 2;
    int headerSize = is64 ? 64 : 52;
    if (size < headerSize) return truncated("ELF header would", headerSize, size);
    ByteOrder order = data == 1 ? ByteOrder.LITTLE_ENDIAN : ByteOrder.BIG_ENDIAN;
    h.order(order);
    if (arch != null) {
      if (elfClass != arch.elfClass()) {
        return "is a " + (is64 ? 64 : 32) + "-bit library; this JVM (" + cpu + ") needs "
            + (arch.elfClass() == 2 ? 64 : 32) + "-bit";
      }
      if (order != arch.order()) return "has the wrong byte order for " + cpu;
    }
    int type = Short.toUnsignedInt(h.getShort(16));
    if (type != 3) return "is an ELF file but not a shared library (type " + type + ")";
    int machine = Short.toUnsignedInt(h.getShort(18));
    if (arch != null && machine != arch.elfMachine()) {
      return "is built for another processor (ELF machine " + machine + "; " + cpu + " is "
          + arch.elfMachine() + ")";
    }
    long phoff = is64 ? h.getLong(32) : Integer.toUnsignedLong(h.getInt(28));
    long shoff = is64 ? h.getLong(40) : Integer.toUnsignedLong(h.getInt(32));
    int at = is64 ? 54 : 42;
    int phentsize = Short.toUnsignedInt(h.getShort(at));
    int phnum = Short.toUnsignedInt(h.getShort(at + 2));
    int shentsize = Short.toUnsignedInt(h.getShort(at + 4));
    int shnum = Short.toUnsignedInt(h.getShort(at + 6));
    int phMin = is64 ? 56 : 32;
    if (phnum == 0 || phentsize < phMin || phentsize > 1024) {
      return "is a corrupt ELF file (program header table)";
    }
    if (!inside(phoff, phnum, phentsize, size)) {
      return truncated("program headers", phoff + (long) phnum * phentsize, size);
    }
    // With more than 0xff00 sections the count sits in section 0, which must still be inside.
    long sections = shnum == 0 && shoff != 0 ? 1 : shnum;
    if (!inside(shoff, sections, shentsize, size)) {
      return truncated("section headers", shoff + sections * shentsize, size);
    }
    ByteBuffer ph = read(in, phoff, phnum * phentsize).order(order);
    for (int i = 0; i < phnum; i++) {
      int p = i * phentsize;
      if (ph.getInt(p) != 1) continue; // PT_LOAD: the pages the loader maps from the file
      long offset = is64 ? ph.getLong(p + 8) : Integer.toUnsignedLong(ph.getInt(p + 4));
      long filesz = is64 ? ph.getLong(p + 32) : Integer.toUnsignedLong(ph.getInt(p + 16));
      if (!inside(offset, filesz, 1, size)) {
        return truncated("loaded segments", offset + filesz, size);
      }
    }
    return null;
  }

  private static final int MH_MAGIC = 0xfeedface;
  private static final int MH_MAGIC_64 = 0xfeedfacf;
  private static final int FAT_MAGIC = 0xcafebabe;
  private static final int FAT_MAGIC_64 = 0xcafebabf;

  private static String machO(FileChannel in, long size, ByteBuffer h, Arch arch)
      throws IOException {
    if (size < 4) return "is not a Mach-O library";
    int magic = h.order(ByteOrder.BIG_ENDIAN).getInt(0);
    if (magic == FAT_MAGIC || magic == FAT_MAGIC_64) {
      boolean wide = magic == FAT_MAGIC_64;
      if (size < 8) return truncated("architecture table", 8, size);
      long count = Integer.toUnsignedLong(h.getInt(4));
      int entry = wide ? 32 : 20;
      if (count > 64 || !inside(8, count, entry, size)) {
        return truncated("architecture table", 8 + count * entry, size);
      }
      ByteBuffer table = read(in, 8, (int) (count * entry));
      for (int i = 0; i < count; i++) {
        int e = i * entry;
        if (arch != null && table.getInt(e) != arch.machoCpu()) continue;
        long offset = wide ? table.getLong(e + 8) : Integer.toUnsignedLong(table.getInt(e + 8));
        long length = wide ? table.getLong(e + 16) : Integer.toUnsignedLong(table.getInt(e + 12));
        if (!inside(offset, length, 1, size)) {
          return truncated("architecture slices", offset + length, size);
        }
        return thinMachO(read(in, offset, (int) Math.min(length, 4096)), length, arch);
      }
      return "is a universal library without a slice for this processor";
    }
    return thinMachO(h, size, arch);
  }

  private static String thinMachO(ByteBuffer h, long size, Arch arch) {
    if (size < 4) return "is not a Mach-O library";
    int magic = h.order(ByteOrder.BIG_ENDIAN).getInt(0);
    if (Integer.reverseBytes(magic) == MH_MAGIC || Integer.reverseBytes(magic) == MH_MAGIC_64) {
      h.order(ByteOrder.LITTLE_ENDIAN);
      magic = Integer.reverseBytes(magic);
    } else if (magic != MH_MAGIC && magic != MH_MAGIC_64) {
      return "is not a Mach-O library";
    }
    int headerSize = magic == MH_MAGIC_64 ? 32 : 28;
    if (size < headerSize) return truncated("Mach-O header would", headerSize, size);
    int cpu = h.getInt(4);
    if (arch != null && cpu != arch.machoCpu()) {
      return "is built for another processor (Mach-O CPU type 0x" + Integer.toHexString(cpu)
          + ")";
    }
    int type = h.getInt(12);
    if (type != 6 && type != 8) return "is a Mach-O file but not a library (type " + type + ")";
    long commands = Integer.toUnsignedLong(h.getInt(20));
    if (!inside(headerSize, commands, 1, size)) {
      return truncated("load commands", headerSize + commands, size);
    }
    return null;
  }
}
