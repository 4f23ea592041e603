package plexivue.render.explorer;

import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.GraphicsEnvironment;
import java.awt.Toolkit;
import java.awt.datatransfer.StringSelection;
import java.awt.event.ComponentAdapter;
import java.awt.event.ComponentEvent;
import java.awt.image.BufferedImage;
import java.io.PrintStream;
import java.math.BigDecimal;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Consumer;
import javax.swing.JComponent;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JPopupMenu;
import javax.swing.SwingUtilities;
import javax.swing.Timer;
import javax.swing.WindowConstants;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.compute.Engine;
import plexivue.render.compute.EscapeDetail;
import plexivue.render.compute.Memory;
import plexivue.render.compute.Progressive;
import plexivue.render.compute.Renderer;
import plexivue.render.files.AtomicFile;
import plexivue.render.picture.Options;
import plexivue.render.picture.Pictures;
import plexivue.render.picture.SavedView;
import plexivue.render.run.ExitStatus;
import plexivue.render.run.Render;
import plexivue.render.view.Cap;
import plexivue.render.view.Job;
import plexivue.render.view.Places;
import plexivue.render.view.Precision;
import plexivue.render.view.View;

/**
 * The interactive explorer: a window over the renderer's view, job, map, palette and precision
 * classes. The settings are kept as the renderer's own options, so every view is the job that
 * {@code ./render} makes of the same command line, and its picture the same pixels.
 *
 * <p>The explorer holds the view state (the history of views, the settings, the job and its
 * picture) and the actions on it; {@link Controls} turns menus, keys and the mouse into those
 * actions, {@link Canvas} paints the picture, {@link StatusLine} and {@link Summary} are the
 * two lines below it.
 *
 * <p>All state is touched on the event thread only; kernels run on the {@link Progressive}
 * pool, and the event thread never waits for them.
 */
public final class Explorer {
  static final String USAGE = String.join("\n",
      "Usage: explore [view options of render]",
      "  Opens a window on the view; the options are those of render (see render --help),",
      "  except the output, which Ctrl+S chooses. Mouse: left click zooms in 2x about the",
      "  point, a left drag zooms into the rectangle, right click zooms out, the wheel zooms",
      "  about the cursor, a middle or Shift drag pans, Ctrl or Shift with a right click opens",
      "  the menu of the point. Keys: arrows pan by a tenth, Home returns to the map's default",
      "  view, Alt+Left/Right or Backspace walk the history, J shows the Julia set of the point",
      "  under the cursor (its z plane; Back returns), Ctrl+G goes to a centre and width or a",
      "  pasted render command line, ] and [ double and halve the cap, Ctrl+S saves a PNG,",
      "  Ctrl+C copies the render command line of the view. The Colouring and Palette menus",
      "  colour the picture again without computing it; smooth, distance, shaded and the",
      "  interior by period need the row engine's escape detail (not with --engine host).",
      "  The cap is automatic unless --iterations N or a key sets it: it grows with depth and",
      "  is raised from the picture when the escaping counts crowd its top (the status line",
      "  says which cap a picture used). --from FILE.png reopens a view saved by explore or",
      "  render, --place NAME one of the Places menu's views. The Bookmarks menu keeps views",
      "  under a name in $XDG_CONFIG_HOME/plexivue-explore/bookmarks (default ~/.config/...),",
      "  and the wheel's zoom per notch chosen in the View menu is kept there too.");

  private static final int REFRESH_MILLIS = 50;
  /** The options of a colouring, which the explorer keeps as a {@link Colouring}. */
  static final List<String> COLOURING_OPTIONS =
      List.of("--colouring", "--density", "--offset", "--light", "--line", "--interior");

  /** The options that make a job besides the view (map, plane, axes, z, c, p, cap, ...). */
  private final Map<String, String> settings = new LinkedHashMap<>();
  private final Progressive progressive;
  /** How every picture is computed, the window's and those saved; not a setting of the view. */
  private final Engine engine;
  private final JFrame window = new JFrame("explore");
  private final Canvas canvas = new Canvas(() -> this.image);
  private final StatusLine where = new StatusLine();
  private final JLabel status = new JLabel(" ");
  private final Timer refresh = new Timer(REFRESH_MILLIS, e -> refresh());
  private final Timer resized = new Timer(150, e -> resizeTo(canvas.getWidth(), canvas.getHeight()));
  private final List<Consumer<Progressive.Frame>> finishWatchers = new ArrayList<>();

  private final Config config;
  private final Bookmarks bookmarks;
  /** The wheel's zoom per notch: the width times this out, divided by it in (exactly). */
  private BigDecimal wheelZoom = Navigator.WHEEL_OUT;
  private Navigator navigator;
  private Job job;
  /** The raising of the current view's automatic cap; null when the cap is given. */
  private Cap.Raising raising;
  private Palette palette;
  private Colouring colouring;
  /** The palette and colouring the frames paint in. */
  private Look look;
  private Progressive.Frame frame;
  /**
   * The finished frame whose picture {@link #image} holds: the current one once the event
   * thread has coloured it (it is finished on its worker first), or while the current view's
   * cap is raised the frame at the cap below, whose picture stays shown until then.
   */
  private Progressive.Frame coloured;
  private BufferedImage image;
  /**
   * While the cap is raised: the picture at the lower cap as it was coloured ({@link #image}
   * when it was set), its pixels, and which of them reached that cap, where the raising
   * frame's passes show.
   */
  private BufferedImage lower;
  private int[] lowerRgb;
  private boolean[] atLowerCap;
  /** When the current view was asked for, and when its picture was done (or -1). */
  private long askedNanos;
  private long doneNanos = -1;
  /** The samples computed by the current view's frames before the current one. */
  private long pointsBefore;
  private Progressive.Frame counted;
  /** The bookmarks' lines skipped when the file was last read. */
  private List<String> skippedBefore = List.of();
  /** Pictures computed to be saved (a save at the size on screen takes the frame's). */
  private int savesComputed;
  private String message;
  private Controls controls;

  Explorer(Options options, Path configFolder) {
    config = new Config(configFolder);
    bookmarks = new Bookmarks(config);
    wheelZoom = storedWheelZoom();
    settings.putAll(settingsOf(options));
    palette = options.palette;
    colouring = options.saved.colouring;
    look = new Look(palette, colouring);
    job = options.job;
    engine = options.engine;
    progressive = new Progressive(options.threads, engine);
    navigator = new Navigator(job.view, this::bitsFor);
    buildWindow(job.view.pixelsWide, job.view.pixelsHigh);
  }

  /**
   * The settings of a command line: its options, a saved picture's under them, with the cap
   * automatic unless one is given. The view is the navigator's, the palette, threads and
   * engine are kept apart, and so is the colouring, which the picture is coloured again in
   * without computing it; what makes a start view only (a zoom from it), a file or a sequence
   * of pictures is not a setting.
   */
  static Map<String, String> settingsOf(Options options) {
    Map<String, String> settings = withPlace(options.given);
    String from = settings.remove("--from");
    if (from != null) {
      // A saved picture's parameters become plain settings, under those given.
      Map<String, String> saved = new LinkedHashMap<>();
      try {
        SavedView.underlay(saved, SavedView.readParameters(Path.of(from)), from);
      } catch (Options.BadOption e) {
        throw new IllegalStateException(e.getMessage(), e);  // parsed once already
      }
      saved.forEach((k, v) -> {
        if (k.startsWith("--")) settings.putIfAbsent(k, v);
      });
    }
    for (String o : new String[] {"--centre", "--width", "--size", "--output", "--palette",
        "--threads", "--engine", "--zoom-at", "--factor", "--counts", "--aa", "--frames", "--zoom-to",
        "--centre-to", "--center-to", "--frame", "--tile", "--video", "--fps", "--join-bands"}) {
      settings.remove(o);
    }
    settings.keySet().removeAll(COLOURING_OPTIONS);
    settings.putIfAbsent("--iterations", "auto");
    return settings;
  }

  /** Options as given, with those of the place --place names under them, without --place. */
  static Map<String, String> withPlace(Map<String, String> given) {
    Map<String, String> out = new LinkedHashMap<>(given);
    String name = out.remove("--place");
    Places.Place place = name == null ? null : Places.byName(name);
    if (place == null) return out;
    List<String> words = place.options();
    for (int i = 0; i + 1 < words.size(); i += 2) out.putIfAbsent(words.get(i), words.get(i + 1));
    return out;
  }

  public static void main(String[] args) {
    int status = start(args, System.out, System.err);
    // With the window open the event thread keeps the JVM alive until it is closed.
    if (status != ExitStatus.OK || GraphicsEnvironment.isHeadless()) System.exit(status);
  }

  /** Opens the window, or returns the exit status of a command line that cannot. */
  public static int start(String[] args, PrintStream out, PrintStream err) {
    Options options;
    try {
      options = Options.parse(args);
    } catch (Options.OutOfRange | Options.Refused e) {
      err.println("explore: " + e.getMessage());
      return ExitStatus.USAGE;
    } catch (Options.BadOption e) {
      err.println("explore: " + e.getMessage());
      err.println("run 'explore --help' for the options");
      return ExitStatus.USAGE;
    }
    if (options.help) {
      out.println(USAGE);
      return ExitStatus.OK;
    }
    if (options.given.containsKey("--recolour")) {
      err.println("explore: --recolour makes a picture from saved counts; use render for it");
      return ExitStatus.USAGE;
    }
    if (GraphicsEnvironment.isHeadless()) {
      err.println("explore: no display available (set DISPLAY, or run under xvfb-run)");
      return ExitStatus.USAGE;
    }
    String unavailable = Render.unavailable(options);
    if (unavailable != null) {
      err.println("explore: " + unavailable);
      return ExitStatus.FAILED;
    }
    Explorer[] opened = new Explorer[1];
    try {
      SwingUtilities.invokeAndWait(() -> opened[0] = open(options));
    } catch (Exception e) {
      err.println("explore: cannot open the window: " + e);
      return ExitStatus.FAILED;
    }
    return ExitStatus.OK;
  }

  /**
   * Builds and shows the window on the event thread, and starts its first view; bookmarks
   * and settings in the user's configuration folder.
   */
  static Explorer open(Options options) {
    return open(options, Config.folder(System.getenv()));
  }

  /** The same, with bookmarks and settings in a folder. */
  static Explorer open(Options options, Path configFolder) {
    Explorer e = new Explorer(options, configFolder);
    e.window.setVisible(true);
    // The window may not take the size asked for (its menu bar sets a least width): the view
    // is the canvas as laid out, before its first picture starts.
    View first = e.navigator.view();
    int w = e.canvas.getWidth();
    int h = e.canvas.getHeight();
    if (w > 0 && h > 0) first = e.navigator.resize(w, h);
    e.show(first);
    e.canvas.requestFocusInWindow();
    return e;
  }

  // ---- state seen by tests and the status line ----

  View view() {
    return navigator.view();
  }

  Job job() {
    return job;
  }

  JFrame window() {
    return window;
  }

  JComponent canvas() {
    return canvas;
  }

  /** The finished picture of the current view, or null while it is being computed. */
  BufferedImage finishedImage() {
    return frame != null && frame == coloured ? image : null;
  }

  /** Calls back (on the event thread) when the current or a later view has finished. */
  void whenFinished(Consumer<Progressive.Frame> watcher) {
    if (frame != null && frame == coloured) watcher.accept(frame);
    else finishWatchers.add(watcher);
  }

  Progressive progressive() {
    return progressive;
  }

  /** The menu of a point last opened, or null. */
  JPopupMenu pointMenu() {
    return controls.pointMenu();
  }

  Navigator navigator() {
    return navigator;
  }

  Palette palette() {
    return palette;
  }

  Colouring colouring() {
    return colouring;
  }

  /** Whether the pictures have the escape detail, which all but the colourings of counts need. */
  boolean hasDetail() {
    return progressive.detail();
  }

  /** The frame of the current view, finished or in flight. */
  Progressive.Frame frame() {
    return frame;
  }

  /** A setting's value as given, or "" when it is not set. */
  String setting(String option) {
    return settings.getOrDefault(option, "");
  }

  /** The last message of the status line, or null. */
  String message() {
    return message;
  }

  /** The status line of where the view is. */
  StatusLine where() {
    return where;
  }

  /** The cap the current view started from, when it is automatic; otherwise 0. */
  int startCap() {
    return raising == null ? 0 : raising.start;
  }

  /** The picture on screen now, finished or not (the canvas paints it). */
  BufferedImage shownImage() {
    return image;
  }

  /** The status line of what the view computes, as shown. */
  String summary() {
    return status.getText();
  }

  /** Seconds since the current view was asked for, up to when its picture was done. */
  double viewSeconds() {
    long end = doneNanos >= 0 ? doneNanos : System.nanoTime();
    return (end - askedNanos) / 1e9;
  }

  /** How many pictures were computed to be saved, rather than taken from the screen's. */
  int savesComputed() {
    return savesComputed;
  }

  BigDecimal wheelZoom() {
    return wheelZoom;
  }

  // ---- views and settings ----

  private int bitsFor(View v) {
    String forced = settings.get("--precision");
    if (forced != null && !forced.equalsIgnoreCase("auto")) return Integer.parseInt(forced);
    return Precision.auto(v).bits;
  }

  /** The settings as render options. */
  private List<String> settingsArgs() {
    List<String> args = new ArrayList<>();
    for (Map.Entry<String, String> s : settings.entrySet()) {
      args.add(s.getKey());
      args.add(s.getValue());
    }
    return args;
  }

  /** The render command line of a view: the settings, then the view itself. */
  List<String> commandLine(View v) {
    List<String> args = settingsArgs();
    args.add("--centre");
    args.add(v.centreX.toString() + "," + v.centreY.toString());
    args.add("--width");
    args.add(v.width.toString());
    args.add("--size");
    args.add(v.pixelsWide + "x" + v.pixelsHigh);
    args.add("--palette");
    args.add(palette.shortName());
    args.addAll(colouringArgs(colouring));
    return args;
  }

  /** The render options of a colouring: its method, and the settings that differ from render's. */
  static List<String> colouringArgs(Colouring c) {
    List<String> args = new ArrayList<>(List.of("--colouring", c.method.shortName()));
    if (c.density.compareTo(BigDecimal.ONE) != 0) {
      args.addAll(List.of("--density", c.density.toString()));
    }
    if (c.offset.signum() != 0) args.addAll(List.of("--offset", c.offset.toString()));
    if (c.method == Colouring.Method.SHADED && (c.angle.compareTo(Colouring.DEFAULT_ANGLE) != 0
        || c.strength.compareTo(Colouring.DEFAULT_STRENGTH) != 0)) {
      args.addAll(List.of("--light", c.light()));
    }
    if (c.method == Colouring.Method.DISTANCE && c.line.compareTo(Colouring.DEFAULT_LINE) != 0) {
      args.addAll(List.of("--line", c.line.toString()));
    }
    if (c.interior != Colouring.Interior.FLAT) {
      args.addAll(List.of("--interior", c.interior.shortName()));
    }
    return args;
  }

  /** The options of the settings over a view; null (with the reason shown) when not valid. */
  private Options optionsFor(View v) {
    try {
      return Options.parse(commandLine(v).toArray(new String[0]));
    } catch (Options.BadOption e) {
      say(e.getMessage());
      return null;
    }
  }

  private Job jobFor(View v) {
    Options o = optionsFor(v);
    return o == null ? null : o.job;
  }

  /** Shows a view: the job is made, the work in flight abandoned and the new one started. */
  void show(View v) {
    Options next = optionsFor(v);
    if (next == null) return;
    job = next.job;
    raising = next.capRaises ? new Cap.Raising(job.maxIterations) : null;
    message = null;
    askedNanos = System.nanoTime();
    doneNanos = -1;
    pointsBefore = 0;
    frame = progressive.start(job, look, f -> SwingUtilities.invokeLater(() -> finished(f)));
    counted = frame;
    image = new BufferedImage(frame.w, frame.h, BufferedImage.TYPE_INT_RGB);
    refresh.start();
    refresh();
  }

  private void finished(Progressive.Frame f) {
    if (f != frame) return;
    image = picture(f);
    coloured = f;
    int raised = raising == null ? 0 : raising.next(f.counts(), f.settled());
    if (raised > 0) {
      // The picture at the lower cap, complete, stays shown while the samples at the cap go
      // on, as ./render raises the same cap; the others keep count and detail.
      job = job.withCap(raised);
      frame = progressive.raise(f, raised, look,
          g -> SwingUtilities.invokeLater(() -> finished(g)));
      refresh();
      return;
    }
    refresh();
    refresh.stop();
    List<Consumer<Progressive.Frame>> watchers = new ArrayList<>(finishWatchers);
    finishWatchers.clear();
    for (Consumer<Progressive.Frame> w : watchers) w.accept(f);
  }

  /** Changes one setting (null removes it) and shows the view again under it. */
  void set(String option, String value) {
    Map<String, String> before = new LinkedHashMap<>(settings);
    if (value == null) settings.remove(option);
    else settings.put(option, value);
    if (jobFor(navigator.view()) == null) {
      settings.clear();
      settings.putAll(before);
      return;
    }
    show(navigator.view());
  }

  /** Goes back to the automatic cap. */
  void autoCap() {
    set("--iterations", "auto");
  }

  /**
   * Shows the Julia set of a pixel of a view over c ({@link Julia}), with c the pixel's point
   * as the renderer samples it, at the z plane's default view. Back returns to the view over c.
   */
  void julia(int col, int row) {
    if (job.plane != Job.Plane.C) {
      say("the Julia set is taken from a view over c");
      return;
    }
    View v = navigator.view();
    BigDecimal[] point = navigator.pixel(clamp(col, v.pixelsWide), clamp(row, v.pixelsHigh));
    Map<String, String> leaving = new LinkedHashMap<>(settings);
    settings.clear();
    settings.putAll(Julia.of(leaving, job, point[0], point[1]));
    View home = homeView();
    if (home == null) {
      settings.clear();
      settings.putAll(leaving);
      return;
    }
    navigator.go(home, leaving, settings);
    show(home);
  }

  /** Goes to the view a text gives ({@link GoTo}); Back returns to the view and settings before. */
  void goTo(String text) {
    View current = navigator.view();
    GoTo.Target there;
    try {
      there = GoTo.read(text, settings, palette, colouring, current.pixelsWide,
          current.pixelsHigh);
    } catch (Options.BadOption e) {
      say(e.getMessage());
      return;
    }
    if (there.colouring().needsDetail() && !hasDetail()) {
      say(needsRows(there.colouring()));
      return;
    }
    Map<String, String> leaving = new LinkedHashMap<>(settings);
    settings.clear();
    settings.putAll(there.settings());
    palette = there.palette();
    colouring = there.colouring();
    look = new Look(palette, colouring);
    navigator.go(there.view(), leaving, there.settings());
    show(there.view());
  }

  /** Changes the map, plane or axes: their default view, through the renderer's defaults. */
  void setAndGoHome(String option, String value) {
    Map<String, String> before = new LinkedHashMap<>(settings);
    settings.put(option, value);
    if (option.equals("--map")) {
      // Values sized for the old map's components do not carry over.
      for (String o : new String[] {"--z", "--c", "--p", "--axes"}) settings.remove(o);
    }
    View home = homeView();
    if (home == null) {
      settings.clear();
      settings.putAll(before);
      return;
    }
    navigator.go(home);
    show(home);
  }

  /** The default view of the current settings at the window's size. */
  private View homeView() {
    List<String> args = settingsArgs();
    View current = navigator.view();
    args.add("--size");
    args.add(current.pixelsWide + "x" + current.pixelsHigh);
    try {
      return Options.parse(args.toArray(new String[0])).job.view;
    } catch (Options.BadOption e) {
      say(e.getMessage());
      return null;
    }
  }

  /** The renderer's picture of a finished frame in the current palette and colouring. */
  private BufferedImage picture(Progressive.Frame f) {
    return Pictures.image(new SavedView(f.job(), 1, false, palette, colouring), f.counts(),
        f.detail());
  }

  void setPalette(Palette p) {
    recolour(p, colouring);
  }

  void setColouring(Colouring.Method m) {
    recolour(palette, colouring.with(m));
  }

  void setInterior(Colouring.Interior i) {
    recolour(palette, colouring.with(i));
  }

  /**
   * Colours the picture again in a palette and colouring, from the counts and detail the frames
   * hold: a finished picture at once, a frame in flight from its next painting on. Nothing is
   * computed again.
   */
  private void recolour(Palette p, Colouring c) {
    if (c.needsDetail() && !hasDetail()) {
      say(needsRows(c));
      return;
    }
    palette = p;
    colouring = c;
    look = new Look(p, c);
    if (frame != null) {
      frame.paintWith(look);
      if (coloured != null && (coloured == frame || frame.seeded && !frame.finished())) {
        image = picture(coloured);
      }
    }
    refresh();
  }

  /** Why the host engine cannot show a colouring. */
  private static String needsRows(Colouring c) {
    String what =
        c.method.needsDetail() ? "colouring " + c.method.shortName() : "interior by period";
    return what + " needs the row engine's escape detail, which --engine host does not compute";
  }

  void scaleCap(boolean up) {
    long cap = job.maxIterations;
    long next = up ? Math.min(cap * 2, Integer.MAX_VALUE - 1) : Math.max(1, cap / 2);
    if (cap == 0 && up) next = 1;
    set("--iterations", Long.toString(next));
  }

  private void resizeTo(int w, int h) {
    resized.stop();
    if (w < 1 || h < 1) return;
    View v = navigator.view();
    if (v.pixelsWide == w && v.pixelsHigh == h) return;
    show(navigator.resize(w, h));
  }

  // ---- user actions, in pixel coordinates of the canvas ----

  void zoomAt(int col, int row, BigDecimal scale) {
    View v = navigator.view();
    col = clamp(col, v.pixelsWide);
    row = clamp(row, v.pixelsHigh);
    show(navigator.zoomAbout(col, row, scale));
  }

  void zoomInto(int col0, int row0, int col1, int row1) {
    View v = navigator.view();
    show(navigator.zoomRectangle(clamp(col0, v.pixelsWide), clamp(row0, v.pixelsHigh),
        clamp(col1, v.pixelsWide), clamp(row1, v.pixelsHigh)));
  }

  void back() {
    if (navigator.canGoBack()) arrive(navigator.back());
  }

  void forward() {
    if (navigator.canGoForward()) arrive(navigator.forward());
  }

  // A step of the history that changed the settings brings them back with its view.
  private void arrive(View v) {
    Map<String, String> kept = navigator.settings();
    if (kept != null) {
      settings.clear();
      settings.putAll(kept);
    }
    show(v);
  }

  void home() {
    View home = homeView();
    if (home != null) show(navigator.go(home));
  }

  /** Zooms about a pixel by the wheel's zoom per notch, in or out. */
  void wheel(int col, int row, boolean in) {
    zoomAt(col, row, in ? BigDecimal.ONE.divide(wheelZoom) : wheelZoom);
  }

  /** The wheel's zoom factors offered, each exact in decimal both ways. */
  static final List<BigDecimal> WHEEL_ZOOMS = List.of(new BigDecimal("1.25"),
      new BigDecimal("1.6"), new BigDecimal("2"), new BigDecimal("4"), new BigDecimal("10"));

  /** Sets the wheel's zoom per notch and keeps it in the configuration. */
  void setWheelZoom(BigDecimal factor) {
    wheelZoom = factor;
    try {
      config.set(Config.WHEEL_ZOOM, factor.toPlainString());
    } catch (java.io.IOException e) {
      say("the wheel's zoom is not kept: " + e.getMessage());
    }
  }

  // The wheel's zoom kept in the configuration, when it is one offered.
  private BigDecimal storedWheelZoom() {
    String kept = config.setting(Config.WHEEL_ZOOM);
    if (kept == null) return Navigator.WHEEL_OUT;
    for (BigDecimal f : WHEEL_ZOOMS) {
      try {
        if (f.compareTo(new BigDecimal(kept)) == 0) return f;
      } catch (NumberFormatException e) {
        break;
      }
    }
    return Navigator.WHEEL_OUT;
  }

  /** The render command line of the current view as one line a shell reads back. */
  String commandText() {
    StringBuilder s = new StringBuilder("./render");
    for (String a : commandLine(navigator.view())) s.append(' ').append(shellQuote(a));
    return s.toString();
  }

  /** Keeps the current view under a name among the bookmarks. */
  void addBookmark(String name) {
    if (Bookmarks.clean(name).isEmpty()) {
      say("a bookmark needs a name");
      return;
    }
    try {
      bookmarks.add(name, commandText());
      say("bookmarked " + Bookmarks.clean(name));
    } catch (java.io.IOException e) {
      say("not bookmarked: " + e.getMessage());
    }
  }

  /** The bookmarks as the file holds them now; the lines skipped are said. */
  List<Bookmarks.Bookmark> bookmarkList() {
    Bookmarks.Read read = bookmarks.read();
    if (!read.skipped().isEmpty()) {
      // On the terminal once, in the status line each time.
      if (!read.skipped().equals(skippedBefore)) {
        for (String line : read.skipped()) System.err.println("explore: " + line);
      }
      say(read.skipped().get(0)
          + (read.skipped().size() > 1 ? " (and " + (read.skipped().size() - 1) + " more)" : ""));
    }
    skippedBefore = read.skipped();
    return read.bookmarks();
  }

  void goToBookmark(Bookmarks.Bookmark b) {
    goTo(b.commandLine());
  }

  void deleteBookmark(String name) {
    try {
      bookmarks.delete(name);
      say("deleted bookmark " + name);
    } catch (java.io.IOException e) {
      say("not deleted: " + e.getMessage());
    }
  }

  /** Goes to a shipped place: its map, settings and view at the window's size. */
  void goToPlace(Places.Place place) {
    goTo("--place " + place.name());
  }

  private static int clamp(int v, int n) {
    return Math.max(0, Math.min(n - 1, v));
  }

  private void say(String text) {
    message = text;
    refresh();
  }

  // ---- the window ----

  private void buildWindow(int w, int h) {
    window.setDefaultCloseOperation(WindowConstants.DISPOSE_ON_CLOSE);
    window.addWindowListener(new java.awt.event.WindowAdapter() {
      @Override
      public void windowClosed(java.awt.event.WindowEvent e) {
        refresh.stop();
        progressive.close();
      }
    });
    canvas.setPreferredSize(new Dimension(w, h));
    canvas.setFocusable(true);
    JPanel bottom = new JPanel(new BorderLayout());
    bottom.add(where.component(), BorderLayout.NORTH);
    bottom.add(status, BorderLayout.SOUTH);
    window.getContentPane().add(canvas, BorderLayout.CENTER);
    window.getContentPane().add(bottom, BorderLayout.SOUTH);
    controls = new Controls(this, window, canvas);
    window.pack();
    canvas.addComponentListener(new ComponentAdapter() {
      @Override
      public void componentResized(ComponentEvent e) {
        resized.restart();
      }
    });
    resized.setRepeats(false);
    controls.attach();
  }

  void copyCommand() {
    String s = commandText();
    Toolkit.getDefaultToolkit().getSystemClipboard().setContents(new StringSelection(s), null);
    say("copied: " + s);
  }

  /** A word as a POSIX shell reads it back unchanged. */
  static String shellQuote(String word) {
    if (!word.isEmpty() && word.matches("[A-Za-z0-9_.,:+=/x-]+")) return word;
    return "'" + word.replace("'", "'\\''") + "'";
  }

  /**
   * Saves the current view at a size as the renderer would write it. At the size on screen
   * the picture is made from the counts and escape detail of the view's finished frame (once
   * it is finished, when it is still being computed): the same bytes as render's of the
   * command line. At another size, or when the view changed before its picture was done, the
   * picture is computed on a worker thread.
   */
  void save(Path target, String size) {
    View v = navigator.view();
    List<String> asked = commandLine(v);
    List<String> args = new ArrayList<>(asked);
    int at = args.indexOf("--size");
    args.set(at + 1, size);
    args.add("--output");
    args.add(target.toString());
    Options options;
    try {
      options = Options.parse(args.toArray(new String[0]));
    } catch (Options.BadOption e) {
      say(e.getMessage());
      return;
    }
    View sized = options.job.view;
    if (sized.pixelsWide == v.pixelsWide && sized.pixelsHigh == v.pixelsHigh) {
      if (finishedImage() == null) say("saving " + target + " when the picture is done ...");
      whenFinished(f -> {
        if (f == frame && commandLine(navigator.view()).equals(asked)) {
          saveFrame(f, options, target);
        } else {
          saveComputed(options, target);
        }
      });
      return;
    }
    saveComputed(options, target);
  }

  // The picture of a finished frame, written on a worker thread.
  private void saveFrame(Progressive.Frame f, Options options, Path target) {
    if (options.capRaises) options.raisedTo(f.job());
    int[] counts = f.counts();
    EscapeDetail detail = f.detail();
    say("saving " + target + " ...");
    writeInBackground(target, () -> Pictures.image(options.saved, counts, detail), options);
  }

  // The picture computed again, at the size asked for.
  private void saveComputed(Options options, Path target) {
    String tooBig = Memory.refusal(options.job.view.pixelsWide, options.job.view.pixelsHigh, true);
    if (tooBig != null) {
      say(tooBig);
      return;
    }
    savesComputed++;
    say("saving " + target + " ...");
    writeInBackground(target, () -> {
      int threads = Runtime.getRuntime().availableProcessors();
      EscapeDetail detail = detailFor(options);
      int[] counts;
      if (options.capRaises) {
        Renderer.Raised raised = Renderer.renderRaising(options.job, threads, (d, n) -> {},
            engine, detail, (a, b, n) -> {});
        counts = raised.counts();
        options.raisedTo(raised.job());
      } else {
        counts = Renderer.render(options.job, threads, (d, n) -> {}, engine, detail);
      }
      return Pictures.image(options.saved, counts, detail);
    }, options);
  }

  /** A picture to save, made on the saving thread. */
  private interface Picture {
    BufferedImage make() throws InterruptedException;
  }

  private void writeInBackground(Path target, Picture picture, Options options) {
    Thread t = new Thread(() -> {
      String result;
      try {
        BufferedImage made = picture.make();
        AtomicFile.write(target,
            stream -> Pictures.write(stream, options.format, options.saved, made));
        result = "saved " + target.toAbsolutePath().normalize();
      } catch (AtomicFile.Unwritable e) {
        result = e.getMessage();
      } catch (InterruptedException e) {
        result = "save interrupted";
      } catch (OutOfMemoryError e) {
        result = Memory.outOfMemory();
      }
      String r = result;
      SwingUtilities.invokeLater(() -> say(r));
    }, "explore-save");
    t.setDaemon(true);
    t.start();
  }

  /** The escape detail a saved picture's colouring needs, as render computes it; or null. */
  private EscapeDetail detailFor(Options options) {
    return engine == Engine.ROWS ? options.saved.colouring.detailFor(options.job) : null;
  }

  // ---- status ----

  private void refresh() {
    Progressive.Frame f = frame;
    if (f != null && !f.finished() && image != null) {
      if (!f.seeded) image.setRGB(0, 0, f.w, f.h, f.rgb, 0, f.w);
      else showRaising(f);
    }
    if (f != counted) {
      // A raise of the view's cap: the frame before it is done.
      if (counted != null) pointsBefore += counted.points();
      counted = f;
    }
    if (doneNanos < 0 && f != null && f == coloured) doneNanos = System.nanoTime();
    canvas.repaint();
    View v = navigator.view();
    window.setTitle("explore: " + job.map.shortName);
    where.show(v, Cap.defaultWidth(job.map, job.plane));
    long points = pointsBefore + (f == null ? 0 : f.points());
    status.setText(Summary.of(job, raising, f, f != null && f == coloured, viewSeconds(), points,
        message));
    status.setToolTipText(job.plane == Job.Plane.Z ? "c " + Summary.vector(job.c) : null);
  }

  /**
   * Paints a frame that raises the cap over the finished picture at the cap below: the
   * samples that reached that cap, which it computes again, show its passes as they come
   * (coarse first), the others keep their colours until it is done.
   */
  private void showRaising(Progressive.Frame f) {
    if (coloured == null || coloured.w != f.w || coloured.h != f.h) return;
    if (lower != image) {
      // The picture at the lower cap was set, or coloured again.
      lower = image;
      lowerRgb = image.getRGB(0, 0, f.w, f.h, null, 0, f.w);
      int[] counts = coloured.counts();
      int cap = coloured.job().maxIterations;
      atLowerCap = new boolean[counts.length];
      for (int i = 0; i < counts.length; i++) atLowerCap[i] = counts[i] >= cap;
    }
    int[] shown = lowerRgb.clone();
    int[] passes = f.rgb;
    for (int i = 0; i < shown.length; i++) {
      // Black: not painted yet (or the interior, as at the lower cap).
      if (atLowerCap[i] && passes[i] != 0) shown[i] = passes[i];
    }
    image.setRGB(0, 0, f.w, f.h, shown, 0, f.w);
  }
}
