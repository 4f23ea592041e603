package plexivue.render.explorer;

import java.awt.Toolkit;
import java.awt.event.ActionEvent;
import java.awt.event.InputEvent;
import java.awt.event.KeyEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.event.MouseWheelEvent;
import java.math.BigDecimal;
import java.util.List;
import javax.swing.AbstractAction;
import javax.swing.ButtonGroup;
import javax.swing.JCheckBoxMenuItem;
import javax.swing.JComponent;
import javax.swing.JFileChooser;
import javax.swing.JFrame;
import javax.swing.JMenu;
import javax.swing.JMenuBar;
import javax.swing.JMenuItem;
import javax.swing.JOptionPane;
import javax.swing.JPopupMenu;
import javax.swing.JRadioButtonMenuItem;
import javax.swing.KeyStroke;
import javax.swing.event.MenuEvent;
import javax.swing.event.MenuListener;
import plexivue.render.colour.Colouring;
import plexivue.render.colour.Palette;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;
import plexivue.render.view.Places;
import plexivue.render.view.View;

/**
 * The explorer's input: its menus and their shortcuts, the keys bound on the canvas, the mouse
 * gestures, the menu of a point and the dialogs, each turned into one of the explorer's
 * actions.
 */
final class Controls {
  private static final int CLICK_SLOP = 4;
  /** The colourings in the menu's order, each with what it shows. */
  private static final Colouring.Method[] COLOURINGS = {Colouring.Method.SMOOTH,
      Colouring.Method.DISTANCE, Colouring.Method.SHADED, Colouring.Method.HISTOGRAM,
      Colouring.Method.CYCLIC};
  private static final String[] COLOURING_SUMMARIES = {"continuous count, without bands",
      "the boundary drawn as lines", "lit as a relief", "counts spread over the palette",
      "counts cycling through the palette"};
  static final String INTERIOR_BY_PERIOD = "Interior by period";

  private final Explorer explorer;
  private final JFrame window;
  private final Canvas canvas;
  private JPopupMenu pointMenu;
  /** The folder the save dialog opens in: that of the last save, or the current folder. */
  private java.io.File saveFolder = new java.io.File(System.getProperty("user.dir"));

  /** Puts the menus on the window and the mouse and key bindings on the canvas. */
  Controls(Explorer explorer, JFrame window, Canvas canvas) {
    this.explorer = explorer;
    this.window = window;
    this.canvas = canvas;
    window.setJMenuBar(menus());
  }

  /** Binds the mouse and the keys to the canvas, once the window is laid out. */
  void attach() {
    MouseAdapter mouse = mouse();
    canvas.addMouseListener(mouse);
    canvas.addMouseMotionListener(mouse);
    canvas.addMouseWheelListener(mouse);
    keys();
  }

  private MouseAdapter mouse() {
    return new MouseAdapter() {
      private int button;

      @Override
      public void mousePressed(MouseEvent e) {
        canvas.requestFocusInWindow();
        if (pointMenu(e)) return;
        button = e.getButton();
        canvas.dragX0 = canvas.dragX1 = e.getX();
        canvas.dragY0 = canvas.dragY1 = e.getY();
        canvas.panning = button == MouseEvent.BUTTON2
            || (button == MouseEvent.BUTTON1 && e.isShiftDown());
      }

      @Override
      public void mouseDragged(MouseEvent e) {
        if (canvas.dragX0 < 0) return;
        canvas.dragX1 = e.getX();
        canvas.dragY1 = e.getY();
        canvas.repaint();
      }

      @Override
      public void mouseReleased(MouseEvent e) {
        if (pointMenu(e)) return;
        if (canvas.dragX0 < 0) return;
        int x0 = canvas.dragX0, y0 = canvas.dragY0, x1 = e.getX(), y1 = e.getY();
        boolean panning = canvas.panning;
        canvas.dragX0 = -1;
        canvas.panning = false;
        boolean click = Math.abs(x1 - x0) <= CLICK_SLOP && Math.abs(y1 - y0) <= CLICK_SLOP;
        if (panning) {
          // The picture follows the mouse: the centre moves the other way.
          if (x1 != x0 || y1 != y0) explorer.show(explorer.navigator().panPixels(x0 - x1, y1 - y0));
        } else if (button == MouseEvent.BUTTON1) {
          if (click) explorer.zoomAt(x0, y0, Navigator.HALF);
          else explorer.zoomInto(x0, y0, x1, y1);
        } else if (button == MouseEvent.BUTTON3 && click) {
          explorer.zoomAt(x0, y0, Navigator.TWO);
        }
        canvas.repaint();
      }

      // The menu of the point: a right click with Ctrl or Shift (a plain one zooms out).
      private boolean pointMenu(MouseEvent e) {
        if (!e.isPopupTrigger() || !(e.isControlDown() || e.isShiftDown())) return false;
        canvas.dragX0 = -1;
        canvas.panning = false;
        showPointMenu(e.getX(), e.getY());
        return true;
      }

      @Override
      public void mouseWheelMoved(MouseWheelEvent e) {
        int notches = e.getWheelRotation();
        if (notches == 0) return;
        explorer.wheel(e.getX(), e.getY(), notches < 0);
      }
    };
  }

  private void keys() {
    bind(KeyStroke.getKeyStroke(KeyEvent.VK_LEFT, 0), "pan left", () -> pan(-1, 0));
    bind(KeyStroke.getKeyStroke(KeyEvent.VK_RIGHT, 0), "pan right", () -> pan(1, 0));
    bind(KeyStroke.getKeyStroke(KeyEvent.VK_UP, 0), "pan up", () -> pan(0, 1));
    bind(KeyStroke.getKeyStroke(KeyEvent.VK_DOWN, 0), "pan down", () -> pan(0, -1));
    bind(KeyStroke.getKeyStroke(KeyEvent.VK_BACK_SPACE, 0), "back", explorer::back);
    bind(KeyStroke.getKeyStroke(KeyEvent.VK_CONTEXT_MENU, 0), "point menu",
        () -> showPointMenu(cursor().x, cursor().y));
    bind(KeyStroke.getKeyStroke(KeyEvent.VK_F10, InputEvent.SHIFT_DOWN_MASK), "point menu",
        () -> showPointMenu(cursor().x, cursor().y));
    // J is the menu's accelerator; Shift+J does the same.
    bind(KeyStroke.getKeyStroke(KeyEvent.VK_J, InputEvent.SHIFT_DOWN_MASK), "julia",
        () -> explorer.julia(cursor().x, cursor().y));
  }

  private void zoomAtCentre(BigDecimal scale) {
    View v = explorer.view();
    explorer.zoomAt(v.pixelsWide / 2, v.pixelsHigh / 2, scale);
  }

  private void pan(int tenthsAcross, int tenthsUp) {
    explorer.show(explorer.navigator().panTenth(tenthsAcross, tenthsUp));
  }

  /** The pointer on the canvas, or the canvas's centre when the pointer is elsewhere. */
  private java.awt.Point cursor() {
    java.awt.Point p = canvas.getMousePosition();
    return p != null ? p : new java.awt.Point(canvas.getWidth() / 2, canvas.getHeight() / 2);
  }

  /** The menu of a point last opened, or null. */
  JPopupMenu pointMenu() {
    return pointMenu;
  }

  private void showPointMenu(int x, int y) {
    JPopupMenu menu = new JPopupMenu();
    pointMenu = menu;
    JMenuItem juliaItem = item("Julia set of this point", null, () -> explorer.julia(x, y));
    juliaItem.setEnabled(explorer.job().plane == Job.Plane.C);
    menu.add(juliaItem);
    menu.add(item("Zoom in here", null, () -> explorer.zoomAt(x, y, Navigator.HALF)));
    menu.add(item("Zoom out here", null, () -> explorer.zoomAt(x, y, Navigator.TWO)));
    menu.show(canvas, x, y);
  }

  private void bind(KeyStroke key, String name, Runnable action) {
    canvas.getInputMap(JComponent.WHEN_IN_FOCUSED_WINDOW).put(key, name);
    canvas.getActionMap().put(name, new AbstractAction() {
      private static final long serialVersionUID = 1L;

      @Override
      public void actionPerformed(ActionEvent e) {
        action.run();
      }
    });
  }

  private JMenuBar menus() {
    JMenuBar bar = new JMenuBar();
    int ctrl = Toolkit.getDefaultToolkit().getMenuShortcutKeyMaskEx();

    JMenu file = new JMenu("File");
    file.add(item("Save PNG...", KeyStroke.getKeyStroke(KeyEvent.VK_S, ctrl), this::saveDialog));
    file.add(item("Copy render command", KeyStroke.getKeyStroke(KeyEvent.VK_C, ctrl),
        explorer::copyCommand));
    file.add(item("Quit", KeyStroke.getKeyStroke(KeyEvent.VK_Q, ctrl), window::dispose));
    bar.add(file);

    JMenu view = new JMenu("View");
    view.add(item("Back", KeyStroke.getKeyStroke(KeyEvent.VK_LEFT, InputEvent.ALT_DOWN_MASK),
        explorer::back));
    view.add(item("Forward", KeyStroke.getKeyStroke(KeyEvent.VK_RIGHT, InputEvent.ALT_DOWN_MASK),
        explorer::forward));
    view.add(item("Home", KeyStroke.getKeyStroke(KeyEvent.VK_HOME, 0), explorer::home));
    view.add(item("Zoom in", KeyStroke.getKeyStroke(KeyEvent.VK_EQUALS, 0),
        () -> zoomAtCentre(Navigator.HALF)));
    view.add(item("Zoom out", KeyStroke.getKeyStroke(KeyEvent.VK_MINUS, 0),
        () -> zoomAtCentre(Navigator.TWO)));
    view.add(item("Go to view...", KeyStroke.getKeyStroke(KeyEvent.VK_G, ctrl), this::goToDialog));
    view.add(item("Julia set at the cursor", KeyStroke.getKeyStroke(KeyEvent.VK_J, 0),
        () -> explorer.julia(cursor().x, cursor().y)));
    view.add(wheelZooms());
    bar.add(view);
    bar.add(bookmarksMenu(ctrl));
    bar.add(placesMenu());

    JMenu maps = new JMenu("Map");
    ButtonGroup mapGroup = new ButtonGroup();
    for (FractalMap m : FractalMap.values()) {
      JRadioButtonMenuItem it = new JRadioButtonMenuItem(m.shortName + "  (" + m.summary + ")");
      it.setSelected(m == explorer.job().map);
      it.addActionListener(e -> explorer.setAndGoHome("--map", m.shortName));
      mapGroup.add(it);
      maps.add(it);
    }
    maps.addSeparator();
    maps.add(item("Vary c (z fixed)", null, () -> explorer.setAndGoHome("--plane", "c")));
    maps.add(item("Vary z (c fixed)", null, () -> explorer.setAndGoHome("--plane", "z")));
    JMenu axes = new JMenu("Axes (four-component maps)");
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 4; j++) {
        if (i == j) continue;
        String pair = i + "," + j;
        axes.add(item(pair, null, () -> explorer.setAndGoHome("--axes", pair)));
      }
    }
    maps.add(axes);
    bar.add(maps);

    JMenu values = new JMenu("Values");
    values.add(item("Cap x 2", KeyStroke.getKeyStroke(KeyEvent.VK_CLOSE_BRACKET, 0),
        () -> explorer.scaleCap(true)));
    values.add(item("Cap / 2", KeyStroke.getKeyStroke(KeyEvent.VK_OPEN_BRACKET, 0),
        () -> explorer.scaleCap(false)));
    values.add(item("Set cap...", null, () -> ask("--iterations", "Iteration cap, or auto")));
    values.add(item("Automatic cap", null, explorer::autoCap));
    values.add(item("Set c...", null, () -> ask("--c", "c (comma-separated components)")));
    values.add(item("Set z...", null, () -> ask("--z", "z (comma-separated components)")));
    values.add(item("Set p...", null, () -> ask("--p", "p of the Phoenix maps")));
    values.add(item("Set precision...", null, () -> ask("--precision", "Precision in bits, or auto")));
    bar.add(values);

    JMenu palettes = new JMenu("Palette");
    ButtonGroup paletteGroup = new ButtonGroup();
    JRadioButtonMenuItem[] paletteItems = new JRadioButtonMenuItem[Palette.values().length];
    for (Palette p : Palette.values()) {
      JRadioButtonMenuItem it = new JRadioButtonMenuItem(p.shortName() + "  (" + p.summary + ")");
      it.addActionListener(e -> explorer.setPalette(p));
      paletteGroup.add(it);
      palettes.add(it);
      paletteItems[p.ordinal()] = it;
    }
    // A pasted command line changes the palette too: the menu shows the current one.
    onOpen(palettes, () -> paletteItems[explorer.palette().ordinal()].setSelected(true));
    bar.add(palettes);
    bar.add(colourings());
    return bar;
  }

  /**
   * The colourings and the interior by period, chosen from what the frames keep; those that
   * need the escape detail are off without it (the host engine).
   */
  private JMenu colourings() {
    JMenu menu = new JMenu("Colouring");
    ButtonGroup group = new ButtonGroup();
    JRadioButtonMenuItem[] items = new JRadioButtonMenuItem[COLOURINGS.length];
    String unavailable = "needs the row engine's escape detail (not with --engine host)";
    for (int k = 0; k < COLOURINGS.length; k++) {
      Colouring.Method m = COLOURINGS[k];
      JRadioButtonMenuItem it = new JRadioButtonMenuItem(m.shortName() + "  ("
          + COLOURING_SUMMARIES[k] + ")");
      boolean can = !m.needsDetail() || explorer.hasDetail();
      it.setEnabled(can);
      if (!can) it.setToolTipText(unavailable);
      it.addActionListener(e -> explorer.setColouring(m));
      group.add(it);
      menu.add(it);
      items[k] = it;
    }
    menu.addSeparator();
    JCheckBoxMenuItem period = new JCheckBoxMenuItem(INTERIOR_BY_PERIOD);
    period.setEnabled(explorer.hasDetail());
    if (!explorer.hasDetail()) period.setToolTipText(unavailable);
    period.addActionListener(e -> explorer.setInterior(
        period.isSelected() ? Colouring.Interior.PERIOD : Colouring.Interior.FLAT));
    menu.add(period);
    onOpen(menu, () -> {
      Colouring c = explorer.colouring();
      for (int k = 0; k < COLOURINGS.length; k++) items[k].setSelected(COLOURINGS[k] == c.method);
      period.setSelected(c.interior == Colouring.Interior.PERIOD);
    });
    return menu;
  }

  /** The wheel's zoom per notch, chosen from the factors offered; kept between runs. */
  private JMenu wheelZooms() {
    JMenu menu = new JMenu("Wheel zoom per notch");
    ButtonGroup group = new ButtonGroup();
    JRadioButtonMenuItem[] items = new JRadioButtonMenuItem[Explorer.WHEEL_ZOOMS.size()];
    for (int k = 0; k < items.length; k++) {
      BigDecimal f = Explorer.WHEEL_ZOOMS.get(k);
      JRadioButtonMenuItem it = new JRadioButtonMenuItem("\u00d7" + f.toPlainString());
      it.addActionListener(e -> explorer.setWheelZoom(f));
      group.add(it);
      menu.add(it);
      items[k] = it;
    }
    onOpen(menu, () -> {
      for (int k = 0; k < items.length; k++) {
        items[k].setSelected(Explorer.WHEEL_ZOOMS.get(k).compareTo(explorer.wheelZoom()) == 0);
      }
    });
    return menu;
  }

  /**
   * Add the view under a name, the bookmarks to go to, and a submenu to delete one; read from
   * the file each time the menu opens.
   */
  private JMenu bookmarksMenu(int ctrl) {
    JMenu menu = new JMenu("Bookmarks");
    JMenuItem add = item("Add bookmark...", KeyStroke.getKeyStroke(KeyEvent.VK_D, ctrl),
        this::addBookmarkDialog);
    menu.addMenuListener(new MenuListener() {
      @Override
      public void menuSelected(MenuEvent e) {
        menu.removeAll();
        menu.add(add);
        List<Bookmarks.Bookmark> all = explorer.bookmarkList();
        JMenu delete = new JMenu("Delete bookmark");
        delete.setEnabled(!all.isEmpty());
        if (!all.isEmpty()) menu.addSeparator();
        for (Bookmarks.Bookmark b : all) {
          JMenuItem go = item(b.name(), null, () -> explorer.goToBookmark(b));
          go.setToolTipText(b.commandLine());
          menu.add(go);
          delete.add(item(b.name(), null, () -> explorer.deleteBookmark(b.name())));
        }
        menu.addSeparator();
        menu.add(delete);
      }

      @Override
      public void menuDeselected(MenuEvent e) {}

      @Override
      public void menuCanceled(MenuEvent e) {}
    });
    menu.add(add);
    return menu;
  }

  /** The shipped places, each with what it shows. */
  private JMenu placesMenu() {
    JMenu menu = new JMenu("Places");
    for (Places.Place p : Places.all()) {
      JMenuItem it = item(p.name() + "  (" + p.description() + ")", null,
          () -> explorer.goToPlace(p));
      menu.add(it);
    }
    return menu;
  }

  /** Runs an update of a menu's items each time it opens, and once now. */
  private static void onOpen(JMenu menu, Runnable update) {
    update.run();
    menu.addMenuListener(new MenuListener() {
      @Override
      public void menuSelected(MenuEvent e) {
        update.run();
      }

      @Override
      public void menuDeselected(MenuEvent e) {}

      @Override
      public void menuCanceled(MenuEvent e) {}
    });
  }

  private static JMenuItem item(String label, KeyStroke key, Runnable action) {
    JMenuItem it = new JMenuItem(label);
    if (key != null) it.setAccelerator(key);
    it.addActionListener(e -> action.run());
    return it;
  }

  // Every dialog gives the keys back to the picture when it closes, answered or not.
  private String input(String prompt, String current) {
    try {
      return JOptionPane.showInputDialog(window, prompt, current);
    } finally {
      focusPicture();
    }
  }

  /**
   * The window in front and the picture taking the keys: a dialog that closes may leave the
   * window unfocused (with no window manager to give it back) or the keys with the line of
   * where the view is, whose caret the arrows would move.
   */
  void focusPicture() {
    window.toFront();
    canvas.requestFocus();
  }

  private void goToDialog() {
    String text = input("Centre and width (X, Y, W), or a render command line",
        explorer.where().full());
    if (text != null && !text.isBlank()) explorer.goTo(text.trim());
  }

  private void ask(String option, String prompt) {
    String current = option.equals("--iterations") ? Integer.toString(explorer.job().maxIterations)
        : explorer.setting(option);
    String value = input(prompt, current);
    if (value == null) return;
    value = value.trim();
    explorer.set(option, value.isEmpty() ? null : value);
  }

  private void addBookmarkDialog() {
    View v = explorer.view();
    String suggested = explorer.job().map.shortName + " "
        + StatusLine.scientific(v.width);
    String name = input("Bookmark the view as", suggested);
    if (name != null) explorer.addBookmark(name);
  }

  private void saveDialog() {
    JFileChooser chooser = new JFileChooser(saveFolder);
    chooser.setSelectedFile(new java.io.File(saveFolder, "explore.png"));
    int answer;
    try {
      answer = chooser.showSaveDialog(window);
    } finally {
      focusPicture();
    }
    if (answer != JFileChooser.APPROVE_OPTION) return;
    java.io.File chosen = chooser.getSelectedFile().getAbsoluteFile();
    View v = explorer.navigator().view();
    String size = input("Size in pixels (WxH)", v.pixelsWide + "x" + v.pixelsHigh);
    if (size == null) return;
    if (chosen.getParentFile() != null) saveFolder = chosen.getParentFile();
    explorer.save(chosen.toPath(), size.trim());
  }
}
