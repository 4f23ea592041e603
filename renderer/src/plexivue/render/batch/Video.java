package plexivue.render.batch;

import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Locale;
import java.util.stream.Stream;
import plexivue.render.files.AtomicFile;
import plexivue.render.picture.Batch;
import plexivue.render.run.ExitStatus;

/**
 * Assembles the frames of a finished sequence into a video with the system's ffmpeg. The
 * frames are linked under plain numbered names in a private hidden folder beside the video
 * (so any output pattern works), ffmpeg encodes there, and the result is written into place
 * like every other output.
 */
final class Video {
  static final String INSTALL = "apt-get install ffmpeg";

  private Video() {}

  /** The ffmpeg on the PATH, or null. */
  static Path ffmpeg() {
    String path = System.getenv("PATH");
    if (path == null) return null;
    for (String dir : path.split(File.pathSeparator)) {
      if (dir.isEmpty()) continue;
      Path p = Paths.get(dir, "ffmpeg");
      if (Files.isRegularFile(p) && Files.isExecutable(p)) return p;
    }
    return null;
  }

  static int assemble(Batch batch, PrintStream out, PrintStream err) {
    Path target = batch.video;
    List<Integer> missing = new ArrayList<>();
    for (int k = 0; k < batch.sequence.frames; k++) {
      if (!Files.isRegularFile(batch.pictureFile(k))) missing.add(k);
    }
    if (!missing.isEmpty()) {
      err.println("render: --video: " + missing.size() + " of " + batch.sequence.frames
          + " frames missing (first: " + batch.pictureFile(missing.get(0)) + ")");
      return ExitStatus.FAILED;
    }
    Path ffmpeg = ffmpeg();
    if (ffmpeg == null) {
      boolean root = "root".equals(System.getProperty("user.name"));
      err.println("render: --video needs ffmpeg, which is not installed; install it with: "
          + (root ? "" : "sudo ") + INSTALL + " (the frames are kept)");
      return ExitStatus.FAILED;
    }
    try {
      AtomicFile.checkWritable(target);
    } catch (AtomicFile.Unwritable e) {
      err.println("render: " + e.getMessage());
      return ExitStatus.FAILED;
    }
    String name = target.getFileName().toString();
    int dot = name.lastIndexOf('.');
    String ext = dot > 0 ? name.substring(dot).toLowerCase(Locale.ROOT) : ".mp4";
    Path folder = target.toAbsolutePath().normalize().getParent();
    Path work = null;
    try {
      work = Files.createTempDirectory(folder, "." + name + ".");
      for (int k = 0; k < batch.sequence.frames; k++) {
        Files.createSymbolicLink(work.resolve(String.format(Locale.ROOT, "%07d.png", k)),
            batch.pictureFile(k).toAbsolutePath());
      }
      String encodedName = "video" + ext;
      Path encoded = work.resolve(encodedName);
      // ffmpeg runs in the work folder on names relative to it: it reads every % in its input
      // name as part of the pattern, and the folder's path may hold one.
      List<String> command = List.of(ffmpeg.toString(), "-hide_banner", "-loglevel", "error",
          "-nostdin", "-framerate", Integer.toString(batch.fps), "-i", "%07d.png",
          // Most encoders need even sides; odd ones get one black column or row.
          "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p", encodedName);
      Process p = new ProcessBuilder(command).directory(work.toFile()).redirectErrorStream(true)
          .redirectOutput(ProcessBuilder.Redirect.PIPE).start();
      String log = new String(p.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
      int status = p.waitFor();
      if (status != 0 || !Files.isRegularFile(encoded)) {
        err.println("render: ffmpeg failed (status " + status + ")" + (log.isBlank() ? "" : ":"));
        if (!log.isBlank()) err.print(log);
        return ExitStatus.FAILED;
      }
      AtomicFile.write(target, stream -> Files.copy(encoded, stream));
    } catch (IOException e) {
      err.println("render: --video: " + e.getMessage());
      return ExitStatus.FAILED;
    } catch (AtomicFile.Unwritable e) {
      err.println("render: " + e.getMessage());
      return ExitStatus.FAILED;
    } catch (InterruptedException e) {
      err.println("render: interrupted");
      return ExitStatus.FAILED;
    } finally {
      if (work != null) deleteTree(work);
    }
    out.println("wrote " + target.toAbsolutePath().normalize() + " (" + batch.sequence.frames
        + " frames at " + batch.fps + " per second)");
    return ExitStatus.OK;
  }

  private static void deleteTree(Path dir) {
    try (Stream<Path> files = Files.walk(dir)) {
      for (Path p : files.sorted(Comparator.reverseOrder()).toList()) Files.deleteIfExists(p);
    } catch (IOException e) {
      // Best effort: a hidden leftover folder is harmless.
    }
  }
}
