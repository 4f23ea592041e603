package plexivue.render.explorer;

import java.math.BigDecimal;
import java.util.LinkedHashMap;
import java.util.Map;
import plexivue.render.view.Job;

/** The Julia set of a point of a view over c: the settings of the same map over z. */
final class Julia {
  private Julia() {}

  /**
   * The settings that show the z plane of a c-plane job's map with c the point (x, y) on the
   * job's two varying components and its other components as the job fixes them, so that a
   * four-component map gets all four of the point's components.
   */
  static Map<String, String> of(Map<String, String> settings, Job job, BigDecimal x,
      BigDecimal y) {
    if (job.plane != Job.Plane.C) throw new IllegalArgumentException("not a view over c");
    BigDecimal[] c = job.c.clone();
    c[job.axisX] = x;
    c[job.axisY] = y;
    StringBuilder s = new StringBuilder();
    for (BigDecimal v : c) {
      if (s.length() > 0) s.append(',');
      s.append(v);
    }
    Map<String, String> out = new LinkedHashMap<>(settings);
    out.put("--plane", "z");
    out.put("--c", s.toString());
    return out;
  }
}
