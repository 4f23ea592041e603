package plexivue.render.picture;

import java.math.BigDecimal;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import plexivue.render.view.Sequence;
import plexivue.render.view.View;

/**
 * The batch a command line asks for, checked: the frames of a zoom sequence (all, or frame K),
 * a band of rows of a picture or frame, skipping what already exists, and the video of a
 * finished sequence, with each frame's own options and file. The batch front end runs it.
 */
public final class Batch {
  static final String USAGE = String.join("\n",
      "Sequences, bands and resuming (for batch systems, see tools/slurm/render-array):",
      "  --frames N          N frames from the view to --zoom-to; -o is then a pattern with",
      "                      one integer, like frames/frame-%05d.png (default frame-%05d.png)",
      "  --zoom-to W2        width of the last frame (widths in geometric progression)",
      "  --centre-to X,Y     centre of the last frame; the centre moves linearly (default fixed)",
      "  --frame K           render only frame K (0-based) of the sequence",
      "  --tile I/N          render band I (0-based) of N equal bands of rows into",
      "                      OUT.tile-I-of-N.png; render --join OUT.png BAND.png... joins them",
      "  --resume            skip every picture or band whose file already exists",
      "  --missing           only print the frames (with --tile I/N: the bands) whose file",
      "                      is missing, one number a line; \"join\" when the bands' picture is",
      "  --join-bands N      join the N bands of the picture (or of --frame K) into its file",
      "  --video OUT.mp4     then assemble the sequence's frames with ffmpeg (--fps N, default 25)");
  static final int MAX_FRAMES = 1_000_000;
  static final int DEFAULT_FPS = 25;
  static final String DEFAULT_PATTERN = "frame-%05d.png";
  // An integer conversion, optionally zero-padded to a width; %% is a literal percent sign.
  private static final Pattern CONVERSION = Pattern.compile("%(%|0?[0-9]*d)");

  public final Sequence sequence;
  final String pattern;
  final Path output;
  final int onlyFrame;
  public final int tileIndex;
  public final int tileCount;
  public final boolean resume;
  public final Path video;
  public final int fps;
  public final boolean listMissing;
  public final boolean joinBands;

  private Batch(Sequence sequence, String pattern, Path output, int onlyFrame, int tileIndex,
      int tileCount, boolean resume, Path video, int fps, boolean listMissing, boolean joinBands) {
    this.sequence = sequence;
    this.pattern = pattern;
    this.output = output;
    this.onlyFrame = onlyFrame;
    this.tileIndex = tileIndex;
    this.tileCount = tileCount;
    this.resume = resume;
    this.video = video;
    this.fps = fps;
    this.listMissing = listMissing;
    this.joinBands = joinBands;
  }

  /** The batch the options ask for, or null for one plain picture. */
  static Batch parse(Map<String, String> given, SavedView saved, Path output,
      boolean outputGiven) throws Options.BadOption {
    boolean frames = given.containsKey("--frames");
    for (String needsFrames : new String[] {"--zoom-to", "--centre-to", "--frame", "--video"}) {
      if (given.containsKey(needsFrames) && !frames) {
        throw new Options.BadOption(needsFrames + " needs --frames");
      }
    }
    if (given.containsKey("--fps") && !given.containsKey("--video")) {
      throw new Options.BadOption("--fps needs --video");
    }
    boolean resume = given.containsKey("--resume");
    boolean missing = given.containsKey("--missing");
    boolean joinBands = given.containsKey("--join-bands");
    if (!frames && !given.containsKey("--tile") && !resume && !missing && !joinBands) return null;
    if (output.toString().equals("-")) {
      throw new Options.BadOption("-o - writes one picture to standard output: not with "
          + "--frames, --tile, --resume, --missing or --join-bands");
    }
    for (String whole : new String[] {"--counts", "--recolour"}) {
      if (given.containsKey(whole)) {
        throw new Options.BadOption(whole + " is for one picture rendered whole, not with "
            + "--frames, --tile, --resume, --missing or --join-bands");
      }
    }

    // The first frame's view, in pixels (the job's grid holds aa x aa samples a pixel).
    View grid = saved.job.view;
    View view = new View(grid.centreX, grid.centreY, grid.width, saved.pixelsWide(),
        saved.pixelsHigh());
    Sequence sequence = null;
    String pattern = null;
    int onlyFrame = -1;
    Path video = null;
    int fps = DEFAULT_FPS;
    if (frames) {
      int n = Options.integer("--frames", given.get("--frames"), 1, MAX_FRAMES);
      BigDecimal lastWidth = view.width;
      if (given.containsKey("--zoom-to")) {
        lastWidth = Options.decimal("--zoom-to", given.get("--zoom-to"));
        if (lastWidth.signum() <= 0) throw new Options.BadOption("--zoom-to must be positive");
      }
      BigDecimal[] to = {view.centreX, view.centreY};
      if (given.containsKey("--centre-to")) {
        if (given.get("--centre-to").split(",", -1).length != 2) {
          throw new Options.BadOption("--centre-to needs two numbers, like -0.75,0.1");
        }
        to = Options.vector("--centre-to", given.get("--centre-to"), 2, null);
      }
      sequence = new Sequence(view, lastWidth, to[0], to[1], n);
      pattern = outputGiven ? output.toString() : DEFAULT_PATTERN;
      checkPattern(pattern);
      if (given.containsKey("--frame")) {
        onlyFrame = Options.integer("--frame", given.get("--frame"), 0, n - 1);
      }
      if (given.containsKey("--video")) {
        if (onlyFrame >= 0 || given.containsKey("--tile")) {
          throw new Options.BadOption("--video assembles whole sequences: not with --frame or --tile");
        }
        video = Options.path("--video", given.get("--video"));
        if (given.containsKey("--fps")) fps = Options.integer("--fps", given.get("--fps"), 1, 1000);
      }
    }
    int tileIndex = -1;
    int tileCount = 0;
    if (given.containsKey("--tile")) {
      String[] parts = given.get("--tile").split("/", -1);
      if (parts.length != 2) throw new Options.BadOption("--tile needs I/N, like 0/4");
      tileCount = Options.integer("--tile", parts[1].trim(), 1, view.pixelsHigh);
      tileIndex = Options.integer("--tile", parts[0].trim(), 0, tileCount - 1);
      if (frames && onlyFrame < 0) throw new Options.BadOption("--tile needs --frame K in a sequence");
    }
    if (joinBands) {
      if (given.containsKey("--tile") || missing || given.containsKey("--video")) {
        throw new Options.BadOption("--join-bands joins: not with --tile, --missing or --video");
      }
      if (frames && onlyFrame < 0) throw new Options.BadOption("--join-bands needs --frame K");
      tileCount = Options.integer("--join-bands", given.get("--join-bands"), 1, view.pixelsHigh);
    }
    if (missing && given.containsKey("--video")) {
      throw new Options.BadOption("--missing only lists: not with --video");
    }
    return new Batch(sequence, pattern, output, onlyFrame, tileIndex, tileCount, resume, video,
        fps, missing, joinBands);
  }

  /** A pattern must hold exactly one integer conversion and nothing else printf reads. */
  static void checkPattern(String pattern) throws Options.BadOption {
    Matcher m = CONVERSION.matcher(pattern);
    int integers = 0;
    boolean stray = false; // a % that starts no conversion this allows
    int at = 0;
    while (m.find()) {
      stray |= pattern.substring(at, m.start()).contains("%");
      if (!m.group(1).equals("%")) integers++;
      at = m.end();
    }
    stray |= pattern.substring(at).contains("%");
    if (stray || integers != 1) {
      throw new Options.BadOption("-o for --frames needs a pattern with one integer, like "
          + "frames/frame-%05d.png, not " + pattern);
    }
  }

  /** The file of frame k (of the one picture when there is no sequence). */
  public Path pictureFile(int k) {
    if (sequence == null) return output;
    return Paths.get(String.format(Locale.ROOT, pattern, k));
  }


  /** Options that only say which part of a sequence to make, and how. */
  private static final List<String> BATCH_OPTIONS = List.of("--frames", "--zoom-to",
      "--centre-to", "--frame", "--tile", "--resume", "--missing", "--join-bands", "--video",
      "--fps");
  /** Options a frame's own view replaces. */
  private static final List<String> VIEW_OPTIONS =
      List.of("--centre", "--width", "--zoom-at", "--factor", "--output");

  /**
   * The options of frame k: the command line as typed with the frame's centre, width and file
   * in place of the view and the sequence options, so a frame is exactly the plain picture of
   * its view (its own automatic precision and cap included).
   */
  public Options frameOptions(Options base, int k) throws Options.BadOption {
    if (sequence == null) return base;
    View v = sequence.frame(k);
    List<String> args = new ArrayList<>();
    for (Map.Entry<String, String> e : base.given.entrySet()) {
      if (BATCH_OPTIONS.contains(e.getKey()) || VIEW_OPTIONS.contains(e.getKey())) continue;
      args.add(e.getKey() + "=" + e.getValue());
    }
    args.add("--centre=" + v.centreX + "," + v.centreY);
    args.add("--width=" + v.width);
    args.add("--output=" + pictureFile(k));
    return Options.parse(args.toArray(String[]::new));
  }

  public List<Integer> frames() {
    List<Integer> ks = new ArrayList<>();
    if (sequence == null) ks.add(0);
    else if (onlyFrame >= 0) ks.add(onlyFrame);
    else for (int k = 0; k < sequence.frames; k++) ks.add(k);
    return ks;
  }

  public String label(int k) {
    String s = sequence == null ? "picture" : "frame " + k + " of 0.." + (sequence.frames - 1);
    return tileCount > 0 ? s + ", band " + tileIndex + "/" + tileCount : s;
  }
}
