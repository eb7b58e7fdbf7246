#!/usr/bin/env python3
"""Every entry whose precondition words ask anything of its arguments runs
its check plan in the checked library.

usage: every_entry_checked.py tk_precondition_words.h libtexelkit-checked.so

A plan asks something when it reads descriptor fields, reads texels through
coordinates, or has a texel, stored pointee or channel parameter. An entry
runs its plan when its body's TK_CHECK names it: the plan object is then
in the library (its symbol tk::checked::plans::NAME in the symbol table);
an entry without TK_CHECK leaves its plan out, and this test names it.
"""
import re
import subprocess
import sys

PLAN = re.compile(r"inline constexpr Plan (\w+) = \{(-?\d+), Texels::(\w+), .*\}\};$")
CHECKED_ROLES = {"texel", "pointee", "channel"}


def asking_plans(header):
    plans, asking = 0, set()
    for line in open(header):
        m = PLAN.match(line)
        if not m:
            continue
        plans += 1
        roles = set(re.findall(r"Role::(\w+)", line))
        if int(m.group(2)) >= 0 or m.group(3) != "none" or roles & CHECKED_ROLES:
            asking.add(m.group(1))
    return plans, asking


def main():
    header, library = sys.argv[1:3]
    plans, asking = asking_plans(header)
    if plans < 100 or not asking:
        sys.exit(f"{header}: {plans} plans read, {len(asking)} that ask something; is the format new?")
    symbols = subprocess.run(["nm", "-C", library], check=True, capture_output=True, text=True).stdout
    run = set(re.findall(r"\btk::checked::plans::(\w+)$", symbols, re.M))
    missing = sorted(asking - run)
    for name in missing:
        print(f"{name}: its words ask something of its arguments, but its body runs no TK_CHECK({name}, ...)")
    if missing:
        sys.exit(1)
    print(f"{len(asking)} of {plans} entries have checks, and every one runs its plan")


if __name__ == "__main__":
    main()
