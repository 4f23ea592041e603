package plexivue.render.picture;

import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.List;
import plexivue.render.view.FractalMap;
import plexivue.render.view.Job;

/**
 * Warnings for fixed values the picture does not use: on the plane that varies, the entries of
 * {@code --c} (c plane) or {@code --z} (z plane) at the two varying components are replaced by
 * each pixel's coordinates. Zeros there are the documented placeholders and pass silently.
 */
final class Ignored {
  private Ignored() {}

  static List<String> warnings(FractalMap map, Job.Plane plane, int axisX, int axisY, String z,
      String c) {
    boolean cPlane = plane == Job.Plane.C;
    String option = cPlane ? "--c" : "--z";
    String text = cPlane ? c : z;
    List<String> out = new ArrayList<>();
    if (text == null) return out;
    String[] parts = text.split(",", -1);
    List<Integer> ignored = new ArrayList<>();
    for (int axis : new int[] {Math.min(axisX, axisY), Math.max(axisX, axisY)}) {
      if (axis < parts.length && nonZero(parts[axis])) ignored.add(axis);
    }
    if (ignored.isEmpty()) return out;
    String varying = cPlane ? "c" : "z";
    String which = ignored.size() == 1 ? "component " + ignored.get(0)
        : "components " + ignored.get(0) + " and " + ignored.get(1);
    String fix = cPlane ? "--plane z fixes c" : "--plane c fixes z";
    String others = map.components == 2 ? "" : ", or --axes picks other components";
    out.add(option + " " + text + ": " + which + " of " + varying + " ignored, since " + varying
        + " varies there across the picture (" + fix + others + ")");
    return out;
  }

  private static boolean nonZero(String s) {
    try {
      return new BigDecimal(s.trim()).signum() != 0;
    } catch (NumberFormatException e) {
      return false; // reported as a bad number by the option parser
    }
  }
}
