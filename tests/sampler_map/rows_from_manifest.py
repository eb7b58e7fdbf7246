#!/usr/bin/env python3
"""rows_from_manifest.py MANIFEST: the manifest's sampler map as C rows,
TK_ROW(addressing, filter, coordinates, dim, group, translation, read, formats),
for the test that runs every row."""
import json
import sys

manifest = json.load(open(sys.argv[1]))
for r in manifest["samplers"]["rows"]:
    fields = [json.dumps(r["addressing"]), json.dumps(r["filter"]), json.dumps(r["coordinates"]), str(r["dim"]),
              str(r["group"]), json.dumps(r["translation"] or ""), json.dumps(r["read"]), json.dumps(r["formats"])]
    print("TK_ROW(%s)" % ", ".join(fields))
