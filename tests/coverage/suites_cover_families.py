#!/usr/bin/env python3
"""suites_cover_families.py MANIFEST COLLECTOR WORK FUZZ_RUNS SUITE...

Runs each suite with COLLECTOR (libtexelkit_called_entries.so) preloaded,
which reports the entries the suite's programs actually called, and
compares the reports with the manifest's entries. A SUITE is

  gtest:NAME:BINARY                     a GoogleTest binary, all of its tests
  fuzz:NAME:RUN_SH:TARGET:CORPUS        a fuzz target's bounded run (-seed=1
                                        -runs=FUZZ_RUNS over its kept corpus)

Suites of one NAME report together. Fails when a suite fails, and lists:
  - every entry of the manifest that no suite called;
  - every family of the manifest that the concurrency suite (every family
    from all cores at once) or the fuzz suite (every family against its
    references, any input) called no entry of.
"""
import collections
import json
import os
import shutil
import subprocess
import sys

EVERY_FAMILY = ("concurrency", "fuzz")

manifest_path, collector, work, fuzz_runs = sys.argv[1:5]
suites = [s.split(":") for s in sys.argv[5:]]
entries = json.load(open(manifest_path))["entries"]
family_of = {e["symbol"]: e["family"] for e in entries}
families = list(dict.fromkeys(e["family"] for e in entries))

shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
called = collections.defaultdict(set)
failed = []
for kind, name, *command in suites:
    report = os.path.join(work, name + ".txt")
    env = dict(os.environ, TEXELKIT_CALLED_ENTRIES=report)
    if kind == "gtest":
        env["LD_PRELOAD"] = collector
        argv = command
    else:
        run_sh, target, corpus = command
        env["TEXELKIT_FUZZ_PRELOAD"] = collector
        argv = [run_sh, target, corpus, os.path.join(work, "fuzz-" + os.path.basename(target)), "-seed=1",
                "-runs=" + fuzz_runs]
    result = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace")
    if result.returncode != 0:
        print(result.stdout[-4000:])
        failed.append("%s (%s) failed with status %d" % (name, os.path.basename(argv[0 if kind == "gtest" else 1]),
                                                         result.returncode))
    if os.path.exists(report):
        called[name] |= set(open(report).read().split())

problems = list(failed)
everyone = set().union(*called.values()) if called else set()
missed = collections.defaultdict(list)
for symbol, family in family_of.items():
    if symbol not in everyone:
        missed[family].append(symbol)
for family, symbols in missed.items():
    problems.append("family %s: %d of its entries called by no suite: %s" % (
        family, len(symbols), " ".join(symbols[:8]) + (" ..." if len(symbols) > 8 else "")))
for suite in EVERY_FAMILY:
    if suite not in called and not any(s[1] == suite for s in suites):
        problems.append("no %s suite was given" % suite)
        continue
    reached = {family_of[s] for s in called[suite] if s in family_of}
    for family in families:
        if family not in reached:
            problems.append("the %s suite calls no entry of family %s" % (suite, family))

for name in sorted(called):
    counts = collections.Counter(family_of[s] for s in called[name] if s in family_of)
    print("%-12s %3d entries of %2d families" % (name, len(called[name]), len(counts)))
print("%-12s %3d of the manifest's %d entries, %d families" % ("together", len(everyone & set(family_of)),
                                                              len(family_of), len(families)))
for p in problems:
    print("FAILED: " + p)
sys.exit(1 if problems else 0)
