#!/usr/bin/python3
"""texelkit-resample against Pillow and ImageMagick, end to end (one
command that reads the PNG, resizes it and writes a PNG), in one sitting:

- images: a photo, a screenshot, an RGBA icon, the photo in grey and at 16
  bits a channel (make_images.sh), each magnified x2 and x3.5 and reduced
  /2, /3.3 and /8, and the photo at 4000x3000 magnified to 8000x6000;
- filters: texelkit's bilinear against Pillow's BILINEAR and ImageMagick's
  Triangle, texelkit's lanczos3 against Pillow's LANCZOS and ImageMagick's
  default (-resize without -filter);
- on one CPU (every side pinned to it, texelkit --threads 1, ImageMagick
  MAGICK_THREAD_LIMIT=1) and on all CPUs. The three sides take turns run by
  run (each round in another order), so that a change of the machine's
  load falls on all of them alike: a first round of one run each, then,
  for each side whose first run took less than --long seconds, --reps more
  runs whose median is its figure (the first run untimed); a longer first
  run is the side's one run, so that a sitting stays within the hour. The
  load average is sampled at every case;
  the peak resident memory (from /usr/bin/time) of the one-CPU runs, the
  output files' sizes (each side's default deflate level: 6 for Pillow and
  texelkit's 8-bit outputs, 1 for its 16-bit ones, ImageMagick's own);
- differences of the outputs in 8-bit codes of premultiplied colour
  (c * a / 255) and alpha (16-bit outputs by their high bytes): largest,
  mean and 99th percentile against each peer's same-named filter.

Writes a Markdown table (--markdown) and, with --readme, puts it between the
resize-benchmark markers of that file (docs/performance.md).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

IMAGES = [("photo", "photo.png"), ("screenshot", "screenshot.png"), ("RGBA icon", "icon.png"),
          ("grey photo", "grey.png"), ("16-bit photo", "photo16.png")]
OPERATIONS = [("x2", 2.0), ("x3.5", 3.5), ("/2", 0.5), ("/3.3", 1 / 3.3), ("/8", 0.125)]
FILTERS = [("bilinear", "BILINEAR", "Triangle"), ("lanczos3", "LANCZOS", None)]
BEGIN, END = "<!-- resize-benchmark:begin -->", "<!-- resize-benchmark:end -->"

PILLOW_FILE = """
import sys
from PIL import Image
Image.open(sys.argv[1]).resize((int(sys.argv[3]), int(sys.argv[4])), getattr(Image, sys.argv[5])).save(sys.argv[2])
"""


def command(side, args, src, out, w, h, filt, one_cpu):
    name, pillow, magick = filt
    if side == "texelkit":
        c = [args.tool, src, out, "--size", "%dx%d" % (w, h), "--filter", name, "--quiet"]
        if one_cpu:
            c += ["--threads", "1"]
    elif side == "Pillow":
        c = [sys.executable, "-c", PILLOW_FILE, src, out, str(w), str(h), pillow]
    else:
        c = [args.convert, src] + (["-filter", magick] if magick else []) + ["-resize", "%dx%d!" % (w, h), out]
    return (["taskset", "-c", str(args.cpu)] if one_cpu else []) + c


def timed(side, args, c, one_cpu):
    env = dict(os.environ, MAGICK_THREAD_LIMIT="1") if one_cpu else None
    with tempfile.NamedTemporaryFile() as report:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + c, capture_output=True,
                                text=True, env=env)
        seconds = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit("resize_bench: %s failed:\n%s" % (" ".join(c), result.stderr))
        peak = int(open(report.name).read().split()[-1])
    return seconds, peak


def interleaved(args, sides, commands, one_cpu, turn):
    """Each side's timed runs (seconds, peak KiB) and the sides whose first
    run was short (their figures the later runs'), the sides by turns: a
    first round, then --reps rounds of the sides whose first run was short,
    each round's order rotated."""
    def order(k, among):
        k %= len(among)
        return among[k:] + among[:k]
    first = {s: timed(s, args, commands[s], one_cpu) for s in order(turn, sides)}
    short = [] if args.quick else [s for s in sides if first[s][0] < args.long]
    runs = {s: [] if s in short else [first[s]] for s in sides}
    for k in range(args.reps if short else 0):
        for s in order(turn + k + 1, short):
            runs[s].append(timed(s, args, commands[s], one_cpu))
    return runs, short


def premultiplied(path):
    # Pillow reads a 16-bit RGB PNG as its high bytes: within a code of the
    # value / 257.
    rgba = np.asarray(Image.open(path).convert("RGBA"), dtype=np.float32)
    rgba[..., :3] *= rgba[..., 3:4] / 255.0
    return rgba


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--images", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--cpu", type=int, default=12)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--convert", default="convert")
    parser.add_argument("--markdown", required=True)
    parser.add_argument("--readme")
    parser.add_argument("--command", default="bench/resize/run.sh")
    parser.add_argument("--long", type=float, default=3.0,
                        help="seconds of a first run from which it is the side's one run")
    parser.add_argument("--quick", action="store_true", help="one run a case and side")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    sides = ["texelkit", "Pillow", "ImageMagick"]
    cases = []
    for label, name in IMAGES:
        w0, h0 = Image.open(os.path.join(args.images, name)).size
        for op, factor in OPERATIONS:
            cases.append((label, name, w0, h0, op, max(1, round(w0 * factor)), max(1, round(h0 * factor))))
    cases.append(("photo", "large.png", 4000, 3000, "to 8000x6000", 8000, 6000))
    loads = [os.getloadavg()[0]]
    rows = []
    for label, name, w0, h0, op, w, h in cases:
        src = os.path.join(args.images, name)
        for filt in FILTERS:
            row = {"case": "%s %dx%d %s (%dx%d)" % (label, w0, h0, op, w, h), "filter": filt[0]}
            outs = {s: os.path.join(args.work, "out-%s.png" % s) for s in sides}
            for one_cpu in (True, False):
                commands = {s: command(s, args, src, outs[s], w, h, filt, one_cpu) for s in sides}
                runs, short = interleaved(args, sides, commands, one_cpu, len(rows))
                for s in sides:
                    row[(s, one_cpu)] = statistics.median(r[0] for r in runs[s]) * 1e3
                    row[(s, one_cpu, "one run")] = s not in short and not args.quick
                    if one_cpu:
                        row[(s, "peak")] = max(r[1] for r in runs[s]) / 1024
                row["bytes"] = {s: os.path.getsize(outs[s]) / 1024 for s in sides}
            ours = premultiplied(outs["texelkit"])
            for s in ("Pillow", "ImageMagick"):
                d = np.abs(ours - premultiplied(outs[s]))
                row["vs " + s] = "%.0f / %.2f / %.0f" % (d.max(), d.mean(), np.percentile(d, 99))
                del d
            del ours
            rows.append(row)
            loads.append(os.getloadavg()[0])
            print("resize_bench: %s %s done (load %.1f)" % (row["case"], filt[0], loads[-1]), file=sys.stderr)

    def ms(v):
        return "%.0f" % v if v >= 100 else "%.1f" % v

    lines = [
        "| case | filter | 1 CPU: texelkit | Pillow | ImageMagick | all CPUs: texelkit | Pillow | ImageMagick | "
        "peak MiB, 1 CPU (texelkit / Pillow / ImageMagick) | output KiB (same order) | vs Pillow max / mean / p99 | "
        "vs ImageMagick max / mean / p99 |",
        "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | --- | --- | --- | --- |",
    ]
    for r in rows:
        cells = [r["case"], r["filter"]]
        cells += [ms(r[(s, one)]) + ("*" if r[(s, one, "one run")] else "")
                  for one in (True, False) for s in sides]
        cells.append(" / ".join("%.0f" % r[(s, "peak")] for s in sides))
        cells.append(" / ".join("%.0f" % r["bytes"][s] for s in sides))
        cells += [r["vs Pillow"], r["vs ImageMagick"]]
        lines.append("| " + " | ".join(cells) + " |")
    pil = __import__("PIL").__version__
    magick = subprocess.run([args.convert, "-version"], capture_output=True, text=True).stdout.split("\n")[0]
    if args.quick:
        runs = "single runs"
    else:
        runs = ("medians of %d runs after an untimed one where a side's first run took less than %g s, else "
                "that one run (marked *); the sides run by turns, in another order each round" % (args.reps, args.long))
    note = ("End-to-end times in ms (PNG in, resize, PNG out), %s, measured by `%s` on %d CPUs "
            "(one-CPU figures on CPU %d) while other work shared the machine (load average %.1f at the start, "
            "%.1f at the end, from %.1f to %.1f at the cases' ends). Peers: Pillow %s, %s. Differences are in 8-bit "
            "codes of premultiplied colour and alpha." % (
                runs, args.command, os.cpu_count(), args.cpu, loads[0], loads[-1], min(loads), max(loads), pil,
                magick.replace("Version: ", "")))
    table = note + "\n\n" + "\n".join(lines) + "\n"
    with open(args.markdown, "w") as f:
        f.write("# texelkit-resample against Pillow and ImageMagick\n\n" + table)
    print(table)
    if args.readme:
        text = open(args.readme).read()
        a, b = text.index(BEGIN) + len(BEGIN), text.index(END)
        open(args.readme, "w").write(text[:a] + "\n" + table + text[b:])


if __name__ == "__main__":
    main()
