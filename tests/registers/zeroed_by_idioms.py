#!/usr/bin/env python3
"""zeroed_by_idioms.py LIBRARY MANIFEST

The machine-code side of what texelkit.h promises about the vector registers
on return: in every scalar entry of LIBRARY, each vector register the entry
writes other than its result (xmm0 when the manifest gives a vector result)
is, before every ret, last written by a zero idiom (vxorps, vxorpd or vpxor
of the register with itself), which depends on nothing. The walk goes back
from each ret along the instructions that precede it. The register test of
this folder shows the values; this shows how they were made. Prints each
offending entry and exits 1 if there is one, or if a scalar entry of the
manifest has no code in LIBRARY.

The scalar entries are those the manifest says make the promise
(register_promise). promise_selection.py holds this selection to the
families that make it.
"""
import json
import re
import subprocess
import sys

VECTOR_RESULTS = {"int4", "uint4", "float4"}


def destination(mnemonic, operands):
    """The vector register an instruction writes, or None."""
    if not operands:
        return None
    last = operands.split(",")[-1].strip()
    m = re.fullmatch(r"%[xy]mm([0-7])", last)
    return int(m.group(1)) if m else None


def is_zero_idiom(mnemonic, operands):
    regs = [o.strip() for o in operands.split(",")]
    return mnemonic in ("vxorps", "vxorpd", "vpxor") and len(regs) == 3 and len(set(regs)) == 1


def scalar_entries(manifest):
    """{symbol: result type} of the manifest's scalar entries (see above)."""
    return {e["symbol"]: e["result"]["type"] for e in json.load(open(manifest))["entries"] if e["register_promise"]}


def main():
    library, manifest = sys.argv[1], sys.argv[2]
    results = scalar_entries(manifest)
    text = subprocess.run(["objdump", "-d", "--no-show-raw-insn", library], check=True, capture_output=True,
                          text=True).stdout
    functions, name = {}, None
    for line in text.splitlines():
        m = re.match(r"^[0-9a-f]+ <([^>]+)>:$", line)
        if m:
            name = m.group(1)
            functions[name] = []
            continue
        m = re.match(r"^\s*[0-9a-f]+:\s+(\S+)\s*(.*)$", line)
        if name and m:
            functions[name].append((m.group(1), m.group(2).split("#")[0].strip()))
    bad = 0
    for name in sorted(set(results) - set(functions)):
        print(f"{name}: a scalar entry of the manifest without code in the library")
        bad += 1
    for name, code in functions.items():
        if name not in results:
            continue
        exempt = {0} if results[name] in VECTOR_RESULTS else set()
        calls = any(mn.startswith("call") and "<" + name + "+" not in ops for mn, ops in code)
        written = set(range(8)) if calls else {destination(mn, ops) for mn, ops in code} - {None}
        for i, (mnemonic, _) in enumerate(code):
            if mnemonic != "ret":
                continue
            last_write = {}
            for mn, ops in reversed(code[:i]):
                r = destination(mn, ops)
                if r is not None and r not in last_write:
                    last_write[r] = is_zero_idiom(mn, ops)
            left = sorted(r for r in written - exempt if not last_write.get(r, False))
            if left:
                print(f"{name}: before a ret, " + ", ".join(f"xmm{r}" for r in left) +
                      " not last written by a zero idiom")
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
