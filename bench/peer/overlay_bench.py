#!/usr/bin/env python3
"""bench/peer's workloads on stock PoCL and through a texelkit-pocl overlay, in
one sitting, beside the linked i386 workloads (tools/run-bench-pocl.sh runs it).

Single core: interleaved rounds; in each, every workload runs alone on stock
PoCL, through the overlay and in texelkit-workloads-linked (the order rotating
by round), all pinned to one CPU, PoCL on a sub-device of one compute unit;
the first round picks each PoCL side's best local size, later rounds reuse it.
Medians, minima and maxima over every repetition of all rounds; overlay/stock
is the median over the rounds of each round's ratio of the two medians (the
rounds' ratios: their range). Then
the whole device, unpinned, in as many interleaved rounds: in each, every
workload alone on stock PoCL and through the overlay (the order alternating by
round), each with its one-unit best local size; the same medians and ratios,
and the load average (1 minute) as each round starts. Every round's overlay
outputs are compared with texelkit-workloads' dumps (they must be equal: max
abs difference 0).
"""
import argparse
import os
import statistics
import subprocess
import sys
import shutil

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "workloads"))
from make_report import WHAT  # noqa: E402  the workloads' one-line descriptions

WORKLOADS = ["W1", "W2", "W3", "W4", "W5", "W6a", "W6b", "W7"]
GOAL_ONE = {"W1": 4.0}
GOAL_ONE_DEFAULT, GOAL_ALL = 3.0, 2.0


def rows(path):
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def run_side(args, side, workload, local, work, whole=False, dumps=None):
    """One process of one side and workload: one compute unit pinned to the
    CPU, or (whole) the whole device unpinned, its outputs compared with the
    dumps when given. Returns the repetitions' Mpixels/s, the best local size
    and the TSV's info rows."""
    tsv = os.path.join(work, "one.tsv")
    env = dict(os.environ)
    if side == "linked":
        cmd = [args.linked, "--max-threads", "1", "--only", workload, "--tsv", tsv]
    else:
        cmd = [args.peer, "--whole" if whole else "--single", "--only", workload, "--tsv", tsv]
        if local:
            cmd += ["--local", local]
        if dumps:
            cmd += ["--compare", dumps]
        env["POCL_CACHE_DIR"] = os.path.join(work, "cache-" + side)
        env.pop("OCL_ICD_VENDORS", None)
        if side == "overlay":
            env["OCL_ICD_VENDORS"] = os.path.join(args.overlay, "vendors")
    cmd += ["--smoke"] if args.smoke else ["--reps", "5"]
    if not whole:
        cmd = ["taskset", "-c", str(args.cpu)] + cmd
    r = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL)
    if r.returncode not in (0, 3):  # 3: outputs differ, reported from the TSV
        sys.exit("overlay_bench: %s failed" % " ".join(cmd))
    reps, best, info = [], None, {}
    for r in rows(tsv):
        if r[0] == "rep" and r[2] == workload:
            reps.append(float(r[4]))
        if r[0] == "info" and r[1] == "local" and r[2] == workload:
            best = r[3]
        if r[0] == "info":
            info[r[1]] = r[2:]
    return reps, best, info


def fmt(values):
    return "%.1f | %.1f | %.1f" % (statistics.median(values), min(values), max(values))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--peer", required=True)
    p.add_argument("--linked", required=True)
    p.add_argument("--workloads", required=True)
    p.add_argument("--overlay", required=True)
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--cpu", type=int, required=True)
    p.add_argument("--smoke", action="store_true")
    p.add_argument("--markdown", required=True)
    p.add_argument("--work", required=True, help="a scratch directory (emptied): kernel caches, dumps")
    p.add_argument("--readme")
    p.add_argument("--command", default="tools/run-bench-pocl.sh")
    p.add_argument("--only", help="some of the workloads (W1,W6b,...): a trial, not for --readme")
    args = p.parse_args()
    global WORKLOADS
    if args.only:
        if args.readme or any(w not in WORKLOADS for w in args.only.split(",")):
            sys.exit("overlay_bench: --only takes workloads of %s, without --readme" % ",".join(WORKLOADS))
        WORKLOADS = args.only.split(",")
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    sides = ["stock", "overlay", "linked"]
    reps = {(s, w): [] for s in sides for w in WORKLOADS}
    round_ratio = {w: [] for w in WORKLOADS}
    local = {}
    for r in range(args.rounds):
        order = sides[r % 3:] + sides[:r % 3]
        print("overlay_bench: round %d of %d on CPU %d (%s)" % (r + 1, args.rounds, args.cpu, ", ".join(order)),
              flush=True)
        for w in WORKLOADS:
            med = {}
            for s in order:
                got, best, _ = run_side(args, s, w, local.get((s, w)), work)
                if r == 0 and best:
                    local[(s, w)] = best
                reps[(s, w)] += got
                med[s] = statistics.median(got)
            round_ratio[w].append(med["overlay"] / med["stock"])
            print("  %-4s %s: overlay/stock %.2f" % (w, ", ".join("%s %.1f" % (s, med[s]) for s in order),
                                                     round_ratio[w][-1]), flush=True)

    dumps = os.path.join(work, "dumps")
    subprocess.run([args.workloads, "--dump", dumps] + (["--smoke"] if args.smoke else []), check=True,
                   stdout=subprocess.DEVNULL)
    whole = {(s, w): [] for s in sides[:2] for w in WORKLOADS}
    whole_ratio = {w: [] for w in WORKLOADS}
    cmp_overlay, loads = {}, []
    for r in range(args.rounds):
        order = sides[:2] if r % 2 == 0 else sides[1::-1]
        loads.append(os.getloadavg()[0])
        print("overlay_bench: the whole device, round %d of %d (%s), load average %.1f; overlay outputs against "
              "texelkit-workloads' dumps" % (r + 1, args.rounds, ", ".join(order), loads[-1]), flush=True)
        for w in WORKLOADS:
            med = {}
            for s in order:
                got, _, info = run_side(args, s, w, local.get((s, w)), work, True,
                                        dumps if s == "overlay" else None)
                whole[(s, w)] += got
                med[s] = statistics.median(got)
                units, device = int(info["compute_units"][0]), info["device"][0]
                if s == "overlay":
                    verdict = (info["compare"][1], float(info["compare"][2])) if "compare" in info else ("missing", -1)
                    if cmp_overlay.get(w, ("agrees", 0)) == ("agrees", 0):
                        cmp_overlay[w] = verdict
            whole_ratio[w].append(med["overlay"] / med["stock"])
            print("  %-4s %s: overlay/stock %.2f" % (w, ", ".join("%s %.1f" % (s, med[s]) for s in order),
                                                     whole_ratio[w][-1]), flush=True)

    out = []
    out.append("Command: `%s`. %s" % (args.command, " ".join(__doc__.split("\n\n")[1].split())))
    out.append("")
    out.append("Device: %s, %d compute units. %d rounds on each side." % (device, units, args.rounds))
    out.append("")
    out.append("| Workload | What | stock median | min | max | overlay median | min | max | overlay/stock "
               "| rounds' ratios | goal "
               "| linked i386 median | min | max | stock, %d CUs median | overlay, %d CUs median | overlay/stock "
               "| rounds' ratios | goal | overlay output vs texelkit |" % (units, units))
    out.append("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|")
    failed = False
    for w in WORKLOADS:
        ratio = statistics.median(round_ratio[w])
        goal = GOAL_ONE.get(w, GOAL_ONE_DEFAULT)
        a_ratio = statistics.median(whole_ratio[w])
        verdict, worst = cmp_overlay.get(w, ("missing", -1))
        equal = verdict == "agrees" and worst == 0
        failed |= not equal
        out.append("| %s | %s | %s | %s | %.2f | %.2f-%.2f | %.0fx %s | %s | %.1f | %.1f | %.2f | %.2f-%.2f | %.0fx %s "
                   "| %s |" % (
            w, WHAT[w], fmt(reps[("stock", w)]), fmt(reps[("overlay", w)]), ratio, min(round_ratio[w]),
            max(round_ratio[w]), goal,
            "met" if ratio >= goal else "not met", fmt(reps[("linked", w)]),
            statistics.median(whole[("stock", w)]), statistics.median(whole[("overlay", w)]), a_ratio,
            min(whole_ratio[w]), max(whole_ratio[w]), GOAL_ALL, "met" if a_ratio >= GOAL_ALL else "not met",
            "equal" if equal else "DIFFERS (%s, max abs difference %g)" % (verdict, worst)))
    out.append("")
    out.append("Mpixels/s. Best local sizes (first round): " + ", ".join(
        "%s %s/%s" % (w, local.get(("stock", w), "?"), local.get(("overlay", w), "?")) for w in WORKLOADS) +
        " (stock/overlay; 0x0: the runtime's choice). Load average (1 minute) as each whole-device round "
        "started: " + ", ".join("%.1f" % l for l in loads) + ".")
    text = "\n".join(out) + "\n"
    with open(args.markdown, "w") as f:
        f.write(text)
    print(text)
    if args.readme:
        readme = open(args.readme).read()
        begin, end = "<!-- pocl-bench:begin -->\n", "<!-- pocl-bench:end -->"
        i, j = readme.index(begin) + len(begin), readme.index(end)
        open(args.readme, "w").write(readme[:i] + text + readme[j:])
    if failed:
        sys.exit("overlay_bench: the overlay's outputs differ from texelkit's")


if __name__ == "__main__":
    main()
