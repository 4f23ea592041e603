package plexivue.render.batch;

import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import plexivue.render.compute.Memory;
import plexivue.render.files.AtomicFile;
import plexivue.render.picture.Batch;
import plexivue.render.picture.Options;
import plexivue.render.picture.SavedView;
import plexivue.render.run.ExitStatus;
import plexivue.render.run.Render;
import plexivue.render.run.Tiles;
import plexivue.render.view.Job;

/**
 * Runs a batch: every frame or band it names rendered in turn (skipping those whose file
 * exists with --resume), the list of what is missing, the join of a picture's bands, and the
 * video of a finished sequence. Every file is written atomically, so a file that exists is
 * complete.
 */
public final class BatchRun {
  private BatchRun() {}

  /** The band this run renders, or null. */
  private static Tiles.Band band(Batch batch, Options picture) {
    return batch.tileCount > 0 && !batch.joinBands
        ? Tiles.band(batch.tileIndex, batch.tileCount, picture.saved.pixelsHigh()) : null;
  }

  /** Runs the batch the options hold; returns the exit status. */
  public static int run(Batch batch, Options options, PrintStream out, PrintStream err,
      boolean terminal) {
    if (batch.listMissing) return listMissing(batch, options, out, err);
    if (batch.joinBands) {
      Path picture = batch.pictureFile(batch.frames().get(0));
      List<String> args = new ArrayList<>(List.of(picture.toString()));
      for (int i = 0; i < batch.tileCount; i++) {
        args.add(Tiles.file(picture, Tiles.band(i, batch.tileCount, options.saved.pixelsHigh()))
            .toString());
      }
      return Tiles.join(args, out, err);
    }
    // A first pass checks every frame and plans the work; each frame's options are made again
    // when it is rendered, so a long sequence never holds them all.
    List<Integer> todo = new ArrayList<>();
    List<Path> targets = new ArrayList<>();
    SequenceProgress progress = new SequenceProgress(out, System::nanoTime);
    for (int k : batch.frames()) {
      Options picture;
      try {
        picture = batch.frameOptions(options, k);
      } catch (Options.BadOption e) {
        err.println("render: frame " + k + ": " + e.getMessage());
        return ExitStatus.USAGE;
      }
      Tiles.Band band = band(batch, picture);
      Path target = band == null ? picture.output : Tiles.file(picture.output, band);
      Job job = job(batch, picture);
      String tooBig = Memory.refusal(job.view.pixelsWide, job.rowCount,
          picture.saved.colouring.needsDetail());
      if (tooBig != null) {
        err.println("render: " + tooBig);
        return ExitStatus.USAGE;
      }
      if (batch.resume && Files.isRegularFile(target)) {
        out.println(batch.label(k) + ": " + target + " exists, skipped (--resume)");
        continue;
      }
      todo.add(k);
      targets.add(target);
      progress.plan(job);
    }
    if (!todo.isEmpty()) {
      try {
        // A sequence's frames go into a folder of their own: made if it is not there.
        Path folder = targets.get(0).toAbsolutePath().getParent();
        if (batch.sequence != null && folder != null && !Files.exists(folder)) {
          try {
            Files.createDirectories(folder);
            out.println("created the folder " + folder.normalize());
          } catch (java.io.IOException e) {
            err.println("render: cannot create the folder " + folder + ": " + SavedView.why(e));
            return ExitStatus.FAILED;
          }
        }
        AtomicFile.checkWritable(targets.get(0));
      } catch (AtomicFile.Unwritable e) {
        err.println("render: " + e.getMessage());
        return ExitStatus.FAILED;
      }
      String unavailable = Render.unavailable(options);
      if (unavailable != null) {
        err.println("render: " + unavailable);
        return ExitStatus.FAILED;
      }
    }

    for (int i = 0; i < todo.size(); i++) {
      Options picture;
      try {
        picture = batch.frameOptions(options, todo.get(i));
      } catch (Options.BadOption e) {
        throw new IllegalStateException("frame options accepted once", e);
      }
      String label = batch.label(todo.get(i));
      if (batch.sequence != null) out.println(progress.starting(label, job(batch, picture)));
      int status =
          Render.one(picture, band(batch, picture), targets.get(i), null, out, err, terminal);
      if (status != ExitStatus.OK) return status;
      if (batch.sequence != null) out.println(progress.finished(label));
    }
    if (batch.video != null) return Video.assemble(batch, out, err);
    return ExitStatus.OK;
  }

  /** What a picture's run computes: its grid, or its band's rows of it. */
  private static Job job(Batch batch, Options picture) {
    Tiles.Band band = band(batch, picture);
    return band == null ? picture.job : Tiles.job(picture.saved, band);
  }

  /**
   * Prints what is still to do, one item a line: frame numbers, or band numbers and "join"
   * for the picture the bands make. Checks that the folder takes files when anything is.
   */
  private static int listMissing(Batch batch, Options options, PrintStream out, PrintStream err) {
    List<String> items = new ArrayList<>();
    Path firstTarget = null;
    if (batch.tileCount > 0) {
      int k = batch.frames().get(0);
      Path picture = batch.pictureFile(k);
      if (!Files.isRegularFile(picture)) {
        int h = options.saved.pixelsHigh();
        for (int i = 0; i < batch.tileCount; i++) {
          Path band = Tiles.file(picture, Tiles.band(i, batch.tileCount, h));
          if (!Files.isRegularFile(band)) {
            items.add(Integer.toString(i));
            if (firstTarget == null) firstTarget = band;
          }
        }
        items.add("join");
        if (firstTarget == null) firstTarget = picture;
      }
    } else {
      for (int k : batch.frames()) {
        if (!Files.isRegularFile(batch.pictureFile(k))) {
          items.add(Integer.toString(k));
          if (firstTarget == null) firstTarget = batch.pictureFile(k);
        }
      }
    }
    if (firstTarget != null) {
      try {
        AtomicFile.checkWritable(firstTarget);
      } catch (AtomicFile.Unwritable e) {
        err.println("render: " + e.getMessage());
        return ExitStatus.FAILED;
      }
    }
    for (String item : items) out.println(item);
    return ExitStatus.OK;
  }
}
