#!/usr/bin/env python3
"""Every definition the library's objects give default visibility is named
by an export row.

The library is compiled with hidden visibility: only what carries TK_API is
meant for export. A TK_API definition whose name no export row gives is made
local by the version script (`local: *`) and silently left out of the
interface; this names each one, one line each, from the objects' symbol
tables (the linked library's own table no longer tells it from a hidden
helper).

usage: definitions_have_rows.py EXPORTS_TXT OBJECT...  (objects may also come
as one ;-separated list)
"""
import subprocess
import sys


def default_definitions(obj):
    """The global or weak symbols obj defines with default visibility."""
    out = subprocess.run(["readelf", "-sW", obj], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        f = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(f) < 8 or not f[0].endswith(":") or f[3] not in ("FUNC", "OBJECT"):
            continue
        if f[4] in ("GLOBAL", "WEAK") and f[5] == "DEFAULT" and f[6] not in ("UND", "ABS", "COM"):
            yield f[7]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        exported = {line.split()[0] for line in f if line.strip()}
    objects = [o for arg in sys.argv[2:] for o in arg.split(";") if o]
    strays = [(obj, name) for obj in objects for name in default_definitions(obj) if name not in exported]
    for obj, name in strays:
        print(f"{name} is defined for export ({obj.rsplit('/', 1)[-1]}) but no export row names it")
    print(f"{len(objects)} objects, {len(strays)} definitions without an export row")
    sys.exit(1 if strays else 0)


main()
