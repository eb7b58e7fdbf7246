#!/usr/bin/env python3
"""variant_words.py MANIFEST

The export rows state each entry's format, group size and variant words;
the names spell the same facts. Every entry's stated words must be the ones
its name spells, read here from the name itself:
  group       N of a soa<N>_ name
  filter      a NEAREST, LINEAR, LINEAR1D, LINEAR2D or LINEAR3D word
  border      CLAMP or NO_CLAMP after the filter word of a read_sample_ name
  mode        the addressing mode after trans_coord_float[_float]_
  normalized  TRUE or FALSE before the filter word of a translation
  image       ro, wo or rw of an image overload: the C name's last word and
              the image type its symbol mangles (ocl_image2d_<access>)
  format      the format the name ends with (before a last _oob word)
and a mangled symbol starts with _Z, the length of the name and the name."""
import json
import sys

manifest = json.load(open(sys.argv[1]))
entries = manifest["entries"]
formats = sorted({e["format"] for e in entries if e["format"]}, key=len, reverse=True)
modes = ("NONE", "CLAMP_TO_EDGE", "REPEAT", "MIRRORED_REPEAT", "UNDEFINED")
filters = ("NEAREST", "LINEAR", "LINEAR1D", "LINEAR2D", "LINEAR3D")


def spelled(entry):
    name, symbol, c_name = entry["name"], entry["symbol"], entry["c_name"]
    words = {"group": "", "filter": "", "border": "", "mode": "", "normalized": "", "image": ""}
    if name.startswith("soa"):
        head = name.split("_")[0][3:]
        if head.isdigit():
            words["group"] = head
    tokens = name.split("_")
    found = [t for t in tokens if t in filters]
    if found:
        words["filter"] = found[0]
    at = name.find("read_sample_")
    if at >= 0 and found:
        rest = name[at + len("read_sample_") + len(found[0]) + 1:]
        words["border"] = "NO_CLAMP" if rest.startswith("NO_CLAMP_") else "CLAMP" if rest.startswith("CLAMP_") else ""
    for prefix in ("trans_coord_float_float_", "trans_coord_float_"):
        if name.startswith(prefix):
            rest = name[len(prefix):]
            words["mode"] = next((m for m in sorted(modes, key=len, reverse=True) if rest.startswith(m)), "")
            if tokens[-2:-1] and tokens[-2] in ("TRUE", "FALSE"):
                words["normalized"] = tokens[-2]
            break
    for access in ("ro", "wo", "rw"):
        if "ocl_image2d_" + access in symbol:
            words["image"] = access
    base = name[:-len("_oob")] if name.endswith("_oob") else name
    fmt = next((f for f in formats if base.endswith("_" + f)), "")
    return words, fmt


failures = []
for e in entries:
    words, fmt = spelled(e)
    if e["variant"] != words:
        failures.append("%s: the rows say %s, the name spells %s" % (e["key"], e["variant"], words))
    if e["format"] != fmt:
        failures.append("%s: the rows say format %r, the name spells %r" % (e["key"], e["format"], fmt))
    if e["variant"]["image"] and not e["c_name"].endswith("_" + e["variant"]["image"]):
        failures.append("%s: an image overload's C name ends with its access" % e["key"])
    if e["symbol"] != e["name"] and not e["symbol"].startswith("_Z%d%s" % (len(e["name"]), e["name"])):
        failures.append("%s: symbol %s is not a mangling of %s" % (e["key"], e["symbol"], e["name"]))
for f in failures[:20]:
    print(f)
if failures:
    sys.exit("%d entries disagree with their names" % len(failures))
print("the variant words of all %d entries are the ones their names spell" % len(entries))
