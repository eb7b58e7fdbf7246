#!/usr/bin/env python3
"""Marks the built-ins' reads of PoCL's image record invariant.

builtins.cpp reads the record only through __builtin_nontemporal_load, so in
the module clang emits (textual LLVM IR) exactly those loads carry
!nontemporal. This rewrites that mark into !invariant.load (an empty node):
the record does not change while a kernel runs, and the mark lets the
kernel's optimizer hoist the reads out of the work-item loops. Any other
!nontemporal use is an error, so nothing else is changed by accident.

usage: tkpocl_invariant.py IN.ll OUT.ll
"""
import re
import sys


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    text = open(argv[1]).read()
    nodes = [int(n) for n in re.findall(r"^!(\d+) = ", text, re.M)]
    empty = max(nodes, default=-1) + 1
    loads = re.compile(r"^(\s*%\S+ = load [^\n]*), !nontemporal !\d+", re.M)
    text, count = loads.subn(r"\1, !invariant.load !%d" % empty, text)
    if count == 0:
        sys.exit("tkpocl_invariant.py: no record load found in " + argv[1])
    if "!nontemporal" in text:
        sys.exit("tkpocl_invariant.py: a !nontemporal mark that is not a record load in " + argv[1])
    text += "\n!%d = !{}\n" % empty
    open(argv[2], "w").write(text)


if __name__ == "__main__":
    main(sys.argv)
