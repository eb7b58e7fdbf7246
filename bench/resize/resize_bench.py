#!/usr/bin/python3
"""texelkit-resample (--filter bilinear) against Pillow (BILINEAR) and
ImageMagick (-filter Triangle), in one sitting, on a photo, a screenshot and an RGBA icon, each
magnified 3x and reduced 4x:

- resize alone on one core: every side pinned to one CPU (ImageMagick with
  MAGICK_THREAD_LIMIT=1), after a 0.3 s spin on that CPU that brings it to
  full speed, the resize timed inside the process (texelkit:
  the tool's own "resize" figure on stderr, store and filter; Pillow: Image.resize of
  the loaded image; ImageMagick: Wand's resize of the loaded image);
- end to end on all cores: the wall time of one command that reads the PNG,
  resizes it and writes a PNG (zlib level 6 for texelkit and Pillow,
  ImageMagick's default);
- each a median of --reps runs after one untimed run, each side's runs back
  to back, the order of the sides alternating from case to case;
- differences of the end-to-end outputs in 8-bit codes of premultiplied
  colour (c * a / 255) and alpha: largest and mean against each peer, and
  for the reductions the largest, mean and 99th percentile against the area
  (box) average of each 4x4 block of the premultiplied input.

Writes a Markdown table (--markdown) and, with --readme, puts it between the
README's resize-benchmark markers.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

import numpy as np
from PIL import Image

IMAGES = [("photo", "photo.png"), ("screenshot", "screenshot.png"), ("RGBA icon", "icon.png")]
OPERATIONS = [("up x3", lambda w, h: (w * 3, h * 3)), ("down /4", lambda w, h: (w // 4, h // 4))]
BEGIN, END = "<!-- resize-benchmark:begin -->", "<!-- resize-benchmark:end -->"

PILLOW_RESIZE = """
import sys, time
from PIL import Image
im = Image.open(sys.argv[1]); im.load()
start = time.perf_counter()
im.resize((int(sys.argv[2]), int(sys.argv[3])), Image.BILINEAR)
print(time.perf_counter() - start)
"""
MAGICK_RESIZE = """
import sys, time
from wand.image import Image
with Image(filename=sys.argv[1]) as im:
    start = time.perf_counter()
    im.resize(int(sys.argv[2]), int(sys.argv[3]), filter="triangle")
    print(time.perf_counter() - start)
"""
PILLOW_FILE = """
import sys
from PIL import Image
Image.open(sys.argv[1]).resize((int(sys.argv[3]), int(sys.argv[4])), Image.BILINEAR).save(sys.argv[2])
"""


def run(command, env=None):
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    if result.returncode != 0:
        sys.exit("resize_bench: %s failed:\n%s" % (" ".join(command), result.stderr))
    return result


WARM_UP = "import time\nend = time.perf_counter() + 0.3\nwhile time.perf_counter() < end: pass\n"


def resize_alone(side, args, src, w, h):
    pin = ["taskset", "-c", str(args.cpu)]
    # The CPU at full speed for every side: a short spin on it first.
    run(pin + [sys.executable, "-c", WARM_UP])
    if side == "texelkit":
        out = run(pin + [args.tool, src, os.path.join(args.work, "alone.png"), "--size", "%dx%d" % (w, h),
                         "--filter", "bilinear", "--threads", "1", "--compression", "1"]).stderr
        return float(re.search(r"resize ([0-9.]+) s", out).group(1))
    if side == "Pillow":
        return float(run(pin + [sys.executable, "-c", PILLOW_RESIZE, src, str(w), str(h)]).stdout)
    env = dict(os.environ, MAGICK_THREAD_LIMIT="1")
    return float(run(pin + [sys.executable, "-c", MAGICK_RESIZE, src, str(w), str(h)], env).stdout)


def end_to_end(side, args, src, out, w, h):
    if side == "texelkit":
        command = [args.tool, src, out, "--size", "%dx%d" % (w, h), "--filter", "bilinear", "--quiet"]
    elif side == "Pillow":
        command = [sys.executable, "-c", PILLOW_FILE, src, out, str(w), str(h)]
    else:
        command = [args.convert, src, "-filter", "Triangle", "-resize", "%dx%d!" % (w, h), out]
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("resize_bench: %s failed:\n%s" % (" ".join(command), child.stderr.read().decode()))
    PEAK[side] = max(PEAK.get(side, 0), usage.ru_maxrss)
    return seconds


# The largest peak resident memory (KiB) of each side's end-to-end runs of
# the current case.
PEAK = {}


def premultiplied(path):
    rgba = np.asarray(Image.open(path).convert("RGBA"), dtype=np.float64)
    out = rgba.copy()
    out[..., :3] = rgba[..., :3] * rgba[..., 3:4] / 255.0
    return out


def area_reference(src, factor):
    p = premultiplied(src)
    h, w = p.shape[0] // factor, p.shape[1] // factor
    return p[: h * factor, : w * factor].reshape(h, factor, w, factor, 4).mean(axis=(1, 3))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--images", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--cpu", type=int, default=12)
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--convert", default="convert")
    parser.add_argument("--markdown", required=True)
    parser.add_argument("--readme")
    parser.add_argument("--command", default="bench/resize/run.sh")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    sides = ["texelkit", "Pillow", "ImageMagick"]
    load_before = os.getloadavg()
    rows = []
    for label, name in IMAGES:
        src = os.path.join(args.images, name)
        w0, h0 = Image.open(src).size
        for op, size in OPERATIONS:
            w, h = size(w0, h0)
            row = {"image": "%s %dx%d" % (label, w0, h0), "op": op, "size": "%dx%d" % (w, h)}
            alone = {s: [] for s in sides}
            e2e = {s: [] for s in sides}
            outs = {s: os.path.join(args.work, "%s-%s-%s.png" % (name[:-4], op[:2], s)) for s in sides}
            # Each side's runs back to back after one untimed run: the first
            # run after others touches memory the machine has to hand out
            # afresh, which costs some 0.3 s on 150 MB here, whoever runs.
            order = sides if len(rows) % 2 == 0 else sides[::-1]
            for s in order:
                resize_alone(s, args, src, w, h)
                alone[s] = [resize_alone(s, args, src, w, h) for _ in range(args.reps)]
            PEAK.clear()
            for s in order:
                end_to_end(s, args, src, outs[s], w, h)
                e2e[s] = [end_to_end(s, args, src, outs[s], w, h) for _ in range(args.reps)]
            ours = premultiplied(outs["texelkit"])
            row["peak"] = " / ".join("%.0f" % (PEAK[s] / 1024) for s in sides)
            row["bytes"] = " / ".join("%.0f" % (os.path.getsize(outs[s]) / 1024) for s in sides)
            for s in sides:
                row["alone " + s] = statistics.median(alone[s]) * 1e3
                row["e2e " + s] = statistics.median(e2e[s]) * 1e3
            for s in ("Pillow", "ImageMagick"):
                d = np.abs(ours - premultiplied(outs[s]))
                row["vs " + s] = "%.0f / %.2f" % (d.max(), d.mean())
            if op.startswith("down"):
                d = np.abs(ours - area_reference(src, 4))
                row["vs area"] = "%.1f / %.2f / %.1f" % (d.max(), d.mean(), np.percentile(d, 99))
            else:
                row["vs area"] = "-"
            rows.append(row)
            print("resize_bench: %s %s done" % (label, op), file=sys.stderr)
    load_after = os.getloadavg()

    def ms(v):
        return "%.1f" % v if v < 100 else "%.0f" % v

    lines = [
        "| image | resize | output | 1 core: texelkit | Pillow | ImageMagick | all cores, end to end: texelkit | "
        "Pillow | ImageMagick | peak MiB (texelkit / Pillow / ImageMagick) | output KiB (same order) | "
        "vs Pillow max / mean | vs ImageMagick max / mean | vs area max / mean / p99 |",
        "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | --- | --- | --- | --- | --- |",
    ]
    for r in rows:
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            r["image"], r["op"], r["size"], ms(r["alone texelkit"]), ms(r["alone Pillow"]), ms(r["alone ImageMagick"]),
            ms(r["e2e texelkit"]), ms(r["e2e Pillow"]), ms(r["e2e ImageMagick"]), r["peak"], r["bytes"],
            r["vs Pillow"], r["vs ImageMagick"],
            r["vs area"]))
    pil = __import__("PIL").__version__
    magick = run([args.convert, "-version"]).stdout.split("\n")[0].replace("Version: ", "")
    note = ("Times in ms, medians of %d runs, measured by `%s` on %s CPUs (one-core figures on CPU %d) while other "
            "builds shared the machine (load average %.1f before, %.1f after). Peers: Pillow %s, %s. Differences are "
            "in 8-bit codes of premultiplied colour and alpha." % (
                args.reps, args.command, os.cpu_count(), args.cpu, load_before[0], load_after[0], pil, magick))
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
