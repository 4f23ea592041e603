package plexivue.render.batch;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import plexivue.render.cli.MainTest;

/** A finished sequence assembled into a video, and the advice when ffmpeg is missing. */
class VideoTest {
  @TempDir Path dir;

  private static final String[] SEQUENCE = {"--size", "15x9", "--iterations", "60",
    "--frames", "3", "--zoom-to", "0.5", "--threads", "2"};

  private static String[] with(String... more) {
    return Stream.concat(Stream.of(SEQUENCE), Stream.of(more)).toArray(String[]::new);
  }

  private static String run(List<String> command, Path dir) throws Exception {
    Process p = new ProcessBuilder(command).directory(dir.toFile()).redirectErrorStream(true)
        .start();
    p.getOutputStream().close();
    String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
    return p.exitValue() + "\n" + out;
  }

  @Test
  void framesBecomeAVideoOfEvenSize() throws Exception {
    assumeTrue(Video.ffmpeg() != null, "ffmpeg is not installed (tools/ensure-deps.sh installs it)");
    Path video = dir.resolve("zoom.mp4");
    MainTest.Run r = MainTest.run(with("-o", dir.resolve("f-%03d.png").toString(), "--video",
        video.toString(), "--fps", "10"));
    assertEquals(0, r.status(), r.err());
    assertTrue(r.out().contains("(3 frames at 10 per second)"), r.out());
    Path ffprobe = Video.ffmpeg().resolveSibling("ffprobe");
    String probe = run(List.of(ffprobe.toString(), "-v", "error", "-count_frames",
        "-select_streams", "v:0", "-show_entries", "stream=width,height,nb_read_frames",
        "-of", "csv=p=0", video.toString()), dir);
    assertEquals("0\n16,10,3", probe.trim(), "odd sides padded to even, every frame there");
    try (Stream<Path> files = Files.list(dir)) {
      assertEquals(4, files.count(), "three frames and the video, no work folder left");
    }
  }

  @Test
  void aPercentSignInTheFolderOrTheVideoNameIsNoPattern() throws Exception {
    assumeTrue(Video.ffmpeg() != null, "ffmpeg is not installed (tools/ensure-deps.sh installs it)");
    Path folder = Files.createDirectory(dir.resolve("100%"));
    Path video = folder.resolve("zoom-%d.mp4");
    MainTest.Run r = MainTest.run(with("-o", dir.resolve("100%%").resolve("f-%03d.png").toString(),
        "--video", video.toString()));
    assertEquals(0, r.status(), r.err());
    assertTrue(Files.size(video) > 0, "video written");
  }

  @Test
  void withoutFfmpegItSaysHowToInstallItAndKeepsTheFrames() throws Exception {
    String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
    ProcessBuilder pb = new ProcessBuilder(Stream.concat(Stream.of(java,
        "-Dplexivue.FractalLoops.libraryPath=" + System.getProperty("plexivue.FractalLoops.libraryPath"),
        "-Djava.awt.headless=true", "-jar", System.getProperty("pv.render.jar")),
        Stream.of(with("-o", "f-%03d.png", "--video", "zoom.mp4"))).toList());
    pb.environment().put("PATH", dir.resolve("empty").toString());
    pb.directory(dir.toFile());
    Process p = pb.start();
    p.getOutputStream().close();
    String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
    assertEquals(1, p.exitValue(), err);
    assertTrue(err.contains("--video needs ffmpeg") && err.contains("apt-get install ffmpeg"), err);
    assertTrue(Files.exists(dir.resolve("f-002.png")), "frames kept");
    assertFalse(Files.exists(dir.resolve("zoom.mp4")));
  }
}
