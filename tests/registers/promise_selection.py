#!/usr/bin/env python3
"""promise_selection.py MANIFEST

The register promise's two checks select their entries by code of their
own: zeroed_by_idioms.py (the zero idioms before every return) and
register_rows.py (the register test's calls). Each must take every entry
the manifest says makes the promise (register_promise): a family dropped
from either selection, or one entry of it, would pass its check unseen.
Prints, per check, each family of the promise it misses (with how many of
the family's entries) and exits 1 if there is one.
"""
import collections
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import register_rows  # noqa: E402
import zeroed_by_idioms  # noqa: E402


def main():
    path = sys.argv[1]
    manifest = json.load(open(path))
    promised = {e["symbol"]: e["family"] for e in manifest["entries"] if e["register_promise"]}
    if not promised:
        sys.exit("promise_selection.py: no entry of %s makes the register promise" % path)
    selections = {
        "zeroed_by_idioms.py": set(zeroed_by_idioms.scalar_entries(path)),
        "register_rows.py": {e["symbol"] for e in register_rows.scalar_entries(manifest)},
    }
    bad = 0
    for check, selected in selections.items():
        missed = collections.Counter(family for symbol, family in promised.items() if symbol not in selected)
        for family, count in sorted(missed.items()):
            total = sum(1 for f in promised.values() if f == family)
            print("%s: family %s: %d of its %d entries that make the register promise not selected"
                  % (check, family, count, total))
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
