package plexivue.render.explorer;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.awt.Component;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Window;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.concurrent.Callable;
import java.util.concurrent.TimeUnit;
import java.util.function.Predicate;
import javax.imageio.ImageIO;
import javax.swing.JFrame;
import javax.swing.JMenu;
import javax.swing.JMenuBar;
import javax.swing.JMenuItem;

/**
 * Real input for the window tests: a program that sends events as a user's devices do (the
 * tests name it, xdotool), where the components are on screen, and waiting for the window.
 */
final class Input {
  static final long TIMEOUT = TimeUnit.SECONDS.toNanos(120);

  private Input() {}

  /** Runs the input program; fails the test when it fails. */
  static void run(String program, String... args) throws Exception {
    String[] command = new String[args.length + 1];
    command[0] = program;
    System.arraycopy(args, 0, command, 1, args.length);
    Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
    String said = new String(p.getInputStream().readAllBytes());
    assertEquals(0, p.waitFor(), String.join(" ", command) + ": " + said);
  }

  /** The screen point at (x, y) of a component, or at its middle when x is negative. */
  static Point at(Component c, int x, int y) throws Exception {
    return ExplorerWindowTest.onEdt(() -> {
      Rectangle r = new Rectangle(c.getLocationOnScreen(), c.getSize());
      return x < 0 ? new Point(r.x + r.width / 2, r.y + r.height / 2)
          : new Point(r.x + x, r.y + y);
    });
  }

  static void await(String what, Callable<Boolean> condition) throws Exception {
    long deadline = System.nanoTime() + TIMEOUT;
    while (System.nanoTime() < deadline) {
      if (ExplorerWindowTest.onEdt(condition)) return;
      Thread.sleep(20);
    }
    throw new AssertionError("timed out waiting for " + what);
  }

  /**
   * Gives a window the keys as a window manager does, when it does not have them (a window
   * closed before it may have taken them along): its X window, found by its title, takes the
   * input focus.
   */
  static void focus(String program, JFrame window) throws Exception {
    if (ExplorerWindowTest.onEdt(window::isFocused)) return;
    String title = ExplorerWindowTest.onEdt(window::getTitle);
    run(program, "search", "--onlyvisible", "--name", "^" + title + "$", "windowfocus");
    await("the window's focus", window::isFocused);
  }

  /** A dialog whose text field has the keys, once it shows. */
  static Window dialog(String what) throws Exception {
    return window(what, w -> w instanceof javax.swing.JDialog
        && w.getFocusOwner() instanceof javax.swing.text.JTextComponent);
  }

  /** The menu of a menu bar by its text. */
  static JMenu menu(JFrame window, String text) throws Exception {
    return ExplorerWindowTest.onEdt(() -> {
      JMenuBar bar = window.getJMenuBar();
      for (int i = 0; i < bar.getMenuCount(); i++) {
        if (bar.getMenu(i).getText().equals(text)) return bar.getMenu(i);
      }
      throw new AssertionError("no menu " + text);
    });
  }

  /** The item of a menu whose text starts with a prefix, once the menu shows it. */
  static JMenuItem item(JMenu menu, String prefix) throws Exception {
    JMenuItem[] found = new JMenuItem[1];
    await("the item " + prefix + " of " + menu.getText(), () -> {
      for (int j = 0; j < menu.getItemCount(); j++) {
        JMenuItem it = menu.getItem(j);
        if (it != null && it.getText().startsWith(prefix) && it.isShowing()) {
          found[0] = it;
          return true;
        }
      }
      return false;
    });
    return found[0];
  }

  /** The names of a menu's items as it shows them now. */
  static java.util.List<String> items(JMenu menu) throws Exception {
    return ExplorerWindowTest.onEdt(() -> {
      java.util.List<String> out = new java.util.ArrayList<>();
      for (int j = 0; j < menu.getItemCount(); j++) {
        if (menu.getItem(j) != null) out.add(menu.getItem(j).getText());
      }
      return out;
    });
  }

  /** A window showing that passes a test, once it shows. */
  static Window window(String what, Predicate<Window> test) throws Exception {
    Window[] found = new Window[1];
    await(what, () -> {
      for (Window w : Window.getWindows()) {
        if (w.isShowing() && test.test(w)) {
          found[0] = w;
          return true;
        }
      }
      return false;
    });
    return found[0];
  }

  /** A capture of a window, kept in the folder of -Dpv.screenshots when that is given. */
  static void screenshot(Window w, Path folder, String name) throws Exception {
    Rectangle r = ExplorerWindowTest.onEdt(() -> new Rectangle(w.getLocationOnScreen(), w.getSize()));
    Path file = folder.resolve(name);
    ImageIO.write(new Robot().createScreenCapture(r), "png", file.toFile());
    String keep = System.getProperty("pv.screenshots");
    if (keep != null) Files.copy(file, Path.of(keep, name), StandardCopyOption.REPLACE_EXISTING);
  }
}
