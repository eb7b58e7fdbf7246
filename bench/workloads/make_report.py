#!/usr/bin/env python3
"""Turns the TSV rows of texelkit-workloads and texelkit-peer-pocl into the
markdown report (single-core table, scaling table, machine) and the gnuplot
data and script of the bar chart. The single-core table comes from the `rep`
rows of the rounds (--round-texelkit / --round-peer, one file per round and
side), or from the main pair of files taken as one round. --round-linked adds
the linked column: the same workloads with texelkit.bc linked in and inlined
(texelkit-workloads-linked), from the same rounds."""
import argparse
import collections
import os
import platform
import statistics
import subprocess

GOALS = {"W1soa": 5.0, "W6b": 1.5}  # texelkit/PoCL ratio wanted; 2.0 elsewhere
LINKED_GOALS = {"W1": 4.0, "W6a": 4.0, "W1soa": 7.0}  # linked/PoCL wanted; 3.0 elsewhere
WHAT = {
    "W1": "nearest copy RGBA_UNSIGNED_INT8, integer coordinates, CLAMP_TO_EDGE",
    "W1soa": "W1 through soa8 read/write (8 work-items per call)",
    "W2": "nearest RGBA_UNORM_INT8, normalized REPEAT, shifted",
    "W3": "bilinear RGBA_UNORM_INT8, CLAMP_TO_EDGE, x1.37",
    "W4": "bilinear RGBA_FLOAT, CLAMP_TO_EDGE, x1.37",
    "W5": "trilinear R_FLOAT 256x256x64, oblique slice",
    "W6a": "write only, RGBA_UNORM_INT8",
    "W6b": "write only, RGBA_HALF_FLOAT",
    "W7": "nearest RGBA_UNORM_INT8, CLAMP border, half outside",
}
# Each workload that converts pixel positions has a second row, NAMEclean:
# its caller converts the position vector in one vcvtdq2ps instead of one
# vcvtsi2ss per coordinate; PoCL's figure for it is the workload's own.
CLEAN = "clean"
for _w in list(WHAT):
    if _w not in ("W1", "W1soa"):
        WHAT[_w + CLEAN] = f"{_w}, positions converted as one vector"


def peer_of(w):
    """The PoCL row a texelkit row is set against."""
    if w == "W1soa":
        return "W1"  # the runtime vectorizes W1 itself
    return w[:-len(CLEAN)] if w.endswith(CLEAN) else w


def read_tsv(path):
    rows = {"single": {}, "rep": collections.defaultdict(list), "scaling": collections.defaultdict(dict),
            "info": collections.defaultdict(dict)}
    if not path:
        return rows
    with open(path) as f:
        for line in f:
            p = line.rstrip("\n").split("\t")
            if p[0] == "single":
                rows["single"][p[2]] = tuple(map(float, p[4:7]))
            elif p[0] == "rep":
                rows["rep"][p[2]].append(float(p[4]))
            elif p[0] == "scaling":
                rows["scaling"][p[2]][int(p[3])] = float(p[4])
            elif p[0] == "info" and len(p) == 3:
                rows["info"][p[1]][""] = p[2]
            elif p[0] == "info":
                rows["info"][p[1]][p[2]] = "\t".join(p[3:])
    return rows


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    cores = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    return model, cores, platform.release()


def single_core(tk_rounds, pc_rounds, peer_key):
    """Per workload: texelkit's and PoCL's (median, min, max) over every
    repetition of every round (None without PoCL), and the median over the
    rounds of each round's ratio of the two medians."""
    out = {}
    for w in tk_rounds[0]["single"]:
        tk = [r["rep"][w] for r in tk_rounds]
        pc = [r["rep"][peer_key(w)] for r in pc_rounds if r["rep"].get(peer_key(w))]
        span = lambda runs: (statistics.median(sum(runs, [])), min(map(min, runs)), max(map(max, runs)))
        ratio = None
        if pc and len(pc) == len(tk):
            ratio = statistics.median(statistics.median(t) / statistics.median(p) for t, p in zip(tk, pc))
        out[w] = (span(tk), span(pc) if pc else None, ratio)
    return out


def fmt(v):
    return f"{v:.1f}" if v is not None else "-"


BEGIN, END = "<!-- run-bench:begin -->", "<!-- run-bench:end -->"


def update_readme(path, lines, chart):
    """Puts the chart and the tables of this run between the markers of the
    document at path (docs/performance.md), the chart linked relative to it."""
    with open(path) as f:
        text = f.read()
    start, stop = text.find(BEGIN), text.find(END)
    if start < 0 or stop < start:
        raise SystemExit(f"make_report: {path} has no {BEGIN} ... {END} section")
    link = os.path.relpath(chart, os.path.dirname(os.path.abspath(path)))
    body = ["", f"![Single-core Mpixels/s, texelkit and PoCL]({link})", ""] + lines + [""]
    with open(path, "w") as f:
        f.write(text[:start + len(BEGIN)] + "\n".join(body) + text[stop:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--texelkit", required=True)
    ap.add_argument("--peer")
    ap.add_argument("--command", default="tools/run-bench.sh")
    ap.add_argument("--markdown", required=True)
    ap.add_argument("--chart-data", required=True)
    ap.add_argument("--chart-script", required=True)
    ap.add_argument("--chart", required=True)
    ap.add_argument("--round-texelkit", action="append", default=[], help="texelkit's rows of one round")
    ap.add_argument("--round-peer", action="append", default=[], help="PoCL's rows of one round")
    ap.add_argument("--round-linked", action="append", default=[], help="the linked form's rows of one round")
    ap.add_argument("--readme", help="document whose text between the run-bench markers is replaced")
    a = ap.parse_args()

    tk, pc = read_tsv(a.texelkit), read_tsv(a.peer)
    tk_rounds = [read_tsv(f) for f in a.round_texelkit] or [tk]
    pc_rounds = [read_tsv(f) for f in a.round_peer] or ([pc] if a.peer else [])
    peer_key = peer_of
    single = single_core(tk_rounds, pc_rounds, peer_key)
    ln_rounds = [read_tsv(f) for f in a.round_linked]
    linked = single_core(ln_rounds, pc_rounds, peer_key) if ln_rounds else {}
    reps = len(next(iter(tk_rounds[0]["rep"].values()), []))
    bw = float(tk["info"]["bandwidth_gbs"][""])
    size = tk["info"]["size"][""]
    model, cores, kernel = machine()
    out = []
    n = len(tk_rounds)
    out.append(f"Command: `{a.command}`. Output {size}x{size} pixels per workload. Single core: {n} interleaved "
               f"round{'s' if n > 1 else ''}, in each every workload alone in texelkit and in PoCL back to back "
               "(order alternating by round), both pinned to the same CPU, "
               f"{reps} repetition{'s' if reps > 1 else ''} each after one warm-up pass; Mpixels/s median, min and "
               "max over all repetitions of all rounds; texelkit/PoCL is the median over the rounds of the ratio of "
               "the two medians of a round." + (" The linked column is the same workloads with texelkit.bc linked "
               "into the caller and inlined (texelkit-workloads-linked, the README's kernel-side pipeline), run in "
               "the same rounds beside the other two." if linked else "") + "\n")
    out.append(f"Machine: {model}, {cores} cores, Linux {kernel}. "
               f"Single-core memcpy bandwidth {bw:.2f} GB/s (bytes read plus bytes written).")
    if pc["info"].get("device"):
        out.append(f"Peer: PoCL, device {pc['info']['device']['']}, on a sub-device of one compute unit "
                   "(clCreateSubDevices BY_COUNTS {1}).")
    out.append("")
    linked_head = " linked median | min | max | linked/PoCL | linked goal |" if linked else ""
    out.append("| Workload | What | texelkit median | min | max | PoCL median | min | max | texelkit/PoCL | goal |"
               + linked_head + " B/pixel | memory limit | texelkit of limit |")
    out.append("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|" + ("--:|" * 5 if linked else "") + "--:|--:|--:|")
    chart = []
    for w, ((med, lo, hi), p, r) in single.items():
        bpp = float(tk["info"]["bytes_per_pixel"][w])
        limit = bw * 1e3 / bpp
        goal = GOALS.get(w[:-len(CLEAN)] if w.endswith(CLEAN) else w, 2.0)
        ratio = f"{r:.2f}" if r else "-"
        met = ("met" if r >= goal else "not met") if r else ""
        linked_cells = ""
        ln = linked.get(w)
        if linked:
            (lmed, llo, lhi), _, lr = ln if ln else ((None, None, None), None, None)
            lgoal = LINKED_GOALS.get(w, 3.0)
            lmet = ("met" if lr >= lgoal else "not met") if lr else ""
            linked_cells = (f" {fmt(lmed)} | {fmt(llo)} | {fmt(lhi)} | {f'{lr:.2f}' if lr else '-'} | "
                            f"{lgoal:g}x {lmet} |")
        out.append(f"| {w} | {WHAT.get(w, '')} | {med:.1f} | {lo:.1f} | {hi:.1f} | "
                   f"{fmt(p[0] if p else None)} | {fmt(p[1] if p else None)} | {fmt(p[2] if p else None)} | "
                   f"{ratio} | {goal:g}x {met} |{linked_cells} {bpp:.2f} | {limit:.0f} | {100 * med / limit:.1f}% |")
        chart.append((w, med, lo, hi) + ((p[0], p[1], p[2]) if p else (0, 0, 0)) + (ln[0] if ln else (0, 0, 0)))
    out.append("")
    out.append("Mpixels/s. Memory limit: the copy bandwidth divided by the bytes the workload must move per pixel "
               "(every source texel once plus the output texel). PoCL's W1soa figure is its W1 kernel, which it "
               "vectorizes across work-items itself.")
    plain_clean = []
    for w in single:
        if w + CLEAN in single:
            ratios = [statistics.median(r["rep"][w]) / statistics.median(r["rep"][w + CLEAN])
                      for r in tk_rounds if r["rep"].get(w) and r["rep"].get(w + CLEAN)]
            if ratios:
                plain_clean.append(f"{w} {statistics.median(ratios):.2f}")
    if plain_clean:
        out.append("Plain caller (one vcvtsi2ss per coordinate, as clang -O2 compiles a kernel written per component) "
                   "against the clean one (`clean` rows: one vcvtdq2ps of the position vector), median over the "
                   f"rounds of the ratio of the two medians of a round: {', '.join(plain_clean)}.")
    if linked:
        checksums = lambda rounds: {w: {r["info"]["checksum"].get(w) for r in rounds} for w in linked}
        call_sums, linked_sums = checksums(tk_rounds), checksums(ln_rounds)
        differ = [w for w in linked if call_sums[w] != linked_sums[w] or len(call_sums[w]) != 1]
        out.append("Linked outputs: " + (f"**DIFFERENT from the call path in {', '.join(differ)}**" if differ else
                   "every checksum identical to the call path's") + ".")
    if pc_rounds and pc_rounds[0]["info"].get("cpu_wall"):
        cpu_wall = collections.defaultdict(list)
        for r in pc_rounds:
            for w, v in r["info"]["cpu_wall"].items():
                cpu_wall[w].append(float(v))
        checks = ", ".join(f"{w} {min(v):.3f}" + (f"-{max(v):.3f}" if len(v) > 1 else "")
                           + ("" if 0.8 < min(v) and max(v) < 1.25 else " (**not one core**)") for w, v in cpu_wall.items())
        locals_ = ", ".join(f"{w} {v}" for w, v in pc_rounds[0]["info"]["local"].items())
        out.append(f"PoCL one-unit check, process CPU time / wall time over the timed runs (range over the rounds): "
                   f"{checks}. Best local size, tried in the first round: {locals_} (0x0: the runtime's choice).")
    compares = pc["info"].get("compare", {})
    if compares:
        bad = [w for w, v in compares.items() if v.startswith("MISMATCH")]
        if bad:
            out.append(f"\n**OUTPUT MISMATCH between texelkit and PoCL in {', '.join(bad)}** "
                       "(beyond 1 code for 8-bit, 1e-4 relative for float, 1e-3 for half).")
        else:
            worst = ", ".join(f"{w} {v.split(chr(9))[1]}" for w, v in compares.items())
            out.append(f"Outputs agree with PoCL's within tolerance; max abs difference: {worst}.")
    elif a.peer is None:
        out.append("PoCL was not run (the peer was not built).")

    threads = sorted({t for w in tk["scaling"].values() for t in w})
    units = sorted({t for w in pc["scaling"].values() for t in w})
    out.append("\nScaling, Mpixels/s, one unpinned pass after the rounds: texelkit split by rows over threads; PoCL "
               "on sub-devices of that many compute units and on the whole device.\n")
    head = [f"texelkit {t}" for t in threads] + [f"PoCL {u}" for u in units]
    out.append("| Workload | " + " | ".join(head) + " |")
    out.append("|---|" + "--:|" * len(head))
    for w, by in tk["scaling"].items():
        cells = [fmt(by.get(t)) for t in threads] + [fmt(pc["scaling"].get(peer_key(w), {}).get(u)) for u in units]
        out.append(f"| {w} | " + " | ".join(cells) + " |")
    with open(a.markdown, "w") as f:
        f.write("\n".join(out) + "\n")
    if a.readme:
        update_readme(a.readme, out, a.chart)

    with open(a.chart_data, "w") as f:
        for row in chart:
            f.write(" ".join(str(v) for v in row) + "\n")
    with open(a.chart_script, "w") as f:
        linked_plot = ', \\\n     "" using 8:9:10 title "texelkit linked in" lc rgb "#2ca02c"' if linked else ""
        f.write(f"""set terminal pngcairo size 1000,500 font ",10"
set output "{a.chart}"
set title "Single core, {size}x{size} output: Mpixels/s (median, bars min..max)"
set style data histograms
set style histogram errorbars gap 2 lw 1
set style fill solid 0.8 border -1
set ylabel "Mpixels/s"
set yrange [0:*]
set grid ytics
set key top left
plot "{a.chart_data}" using 2:3:4:xtic(1) title "texelkit" lc rgb "#1f77b4", \\
     "" using 5:6:7 title "PoCL (W1soa: its W1)" lc rgb "#ff7f0e"{linked_plot}
""")


if __name__ == "__main__":
    main()
