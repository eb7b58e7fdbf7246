#!/usr/bin/env python3
"""coverage_over_time.py TARGET CORPUS WORK [libFuzzer options...]

Runs a fuzz target like run.sh (kept corpus CORPUS read only, new inputs and
crash reproducers in WORK) with -print_pcs=1, and prints, at the first output
line after each of a series of growing intervals and at the end, the elapsed
seconds, the executions so far, the
program counters of the library (libtexelkit-fuzz.so) reached so far, and
libFuzzer's coverage and feature figures (library and target together). At
the end it writes the library offsets reached to WORK/library_pcs.txt, so
that runs of several targets can be joined. Exits with the target's status.
"""
import os
import re
import shutil
import subprocess
import sys
import time

target, corpus, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
command = [target, "-artifact_prefix=" + work + "/", "-print_pcs=1"] + sys.argv[4:] + [work, corpus]
start = time.monotonic()
process = subprocess.Popen(command, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True, errors="replace")
status = re.compile(r"^#(\d+)\s+\S+\s+cov: (\d+) ft: (\d+)")
library = re.compile(r"libtexelkit-fuzz\.so[.0-9]*\+(0x[0-9a-f]+)")
reached = set()
executions = cov = features = 0
marks = [1, 2, 5, 10, 20, 30, 60, 120, 180, 240, 300, 450, 600, 900, 1200, 1800, 2400, 3600]
print("seconds executions library_pcs cov ft", flush=True)
tail = []
for line in process.stderr:
    pc = library.search(line) if "NEW_PC" in line else None
    if pc:
        reached.add(pc.group(1))
    m = status.match(line)
    if m:
        executions, cov, features = int(m.group(1)), int(m.group(2)), int(m.group(3))
    if "NEW_PC" not in line:
        tail = (tail + [line.rstrip()])[-20:]
    elapsed = time.monotonic() - start
    if marks and elapsed >= marks[0]:
        while marks and elapsed >= marks[0]:
            marks.pop(0)
        print(f"{elapsed:.0f} {executions} {len(reached)} {cov} {features}", flush=True)
code = process.wait()
print(f"{time.monotonic() - start:.0f} {executions} {len(reached)} {cov} {features} (end)", flush=True)
with open(os.path.join(work, "library_pcs.txt"), "w") as out:
    out.write("".join(pc + "\n" for pc in sorted(reached)))
if code != 0:
    print("\n".join(tail), file=sys.stderr)
sys.exit(code)
