#!/usr/bin/env python3
"""reports_the_calls.py COLLECTOR REPORT PROGRAM SYMBOL...

Runs PROGRAM with COLLECTOR preloaded and its report written to REPORT,
and expects the program to pass and the report to name exactly SYMBOL...,
each once: the trampolines note every entry called, under its own name,
and no other."""
import os
import subprocess
import sys

collector, report, program, *expected = sys.argv[1:]
if os.path.exists(report):
    os.remove(report)
result = subprocess.run([program], env=dict(os.environ, LD_PRELOAD=collector, TEXELKIT_CALLED_ENTRIES=report))
reported = open(report).read().split() if os.path.exists(report) else []
if result.returncode != 0:
    sys.exit("FAILED: %s exited with status %d" % (program, result.returncode))
if sorted(reported) != sorted(expected):
    sys.exit("FAILED: reported %s, expected %s" % (" ".join(sorted(reported)), " ".join(sorted(expected))))
print("reported exactly: " + " ".join(sorted(reported)))
