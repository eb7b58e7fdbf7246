#!/usr/bin/env python3
"""validate_manifest.py MANIFEST SCHEMA EXPORTS_TXT DATA_TXT HEADER CL_HEADER

The manifest validates against its JSON schema and agrees with what the
build exports and declares: its entries are exactly the exported entry
symbols and its data objects the exported data, every C and OpenCL C
prototype is the headers' declaration, and every parameter's stack slots lie
one after another, each aligned as its size says (a vector part to its size,
a scalar or pointer to 4) and at the first offset so aligned.

Keys are unique, which the schema cannot say: no JSON object names a member
twice (a JSON reader would keep one silently), and the entries' keys and
symbols, the data objects' names, the formats' names, the sampler rows' keys
and each target's descriptor fields are each unique. The format table agrees
with its own rules (texel bytes = channels x channel bytes, index = place)
and the descriptor's fields lie inside the record without overlap."""
import json
import re
import sys

import jsonschema

VECTOR = re.compile(r"^u?(char|short|int|long)(2|3|4|8|16)$|^(float|double)(2|3|4|8|16)$")

manifest_path, schema_path, exports_path, data_path, header_path, cl_header_path = sys.argv[1:]
duplicates = []


def no_duplicate_members(pairs):
    seen = set()
    for name, _ in pairs:
        if name in seen:
            duplicates.append(name)
        seen.add(name)
    return dict(pairs)


manifest = json.load(open(manifest_path), object_pairs_hook=no_duplicate_members)
schema = json.load(open(schema_path))
jsonschema.Draft7Validator.check_schema(schema)
jsonschema.validate(manifest, schema)

failures = []
exports = set(open(exports_path).read().split())
data = {line.split()[0]: line.split()[1:] for line in open(data_path) if line.strip()}
symbols = [e["symbol"] for e in manifest["entries"]]
if sorted(symbols) != sorted(exports - set(data)):
    failures.append("entries differ from the exported entry symbols: %s" %
                    sorted(set(symbols) ^ (exports - set(data)))[:10])
if {d["name"]: [str(d["size"]), str(d["align"])] for d in manifest["data"]} != data:
    failures.append("data objects differ from the exported data")
if duplicates:
    failures.append("members named twice in one object: %s" % sorted(set(duplicates))[:10])


def unique(what, values):
    repeated = sorted({v for v in values if values.count(v) > 1})
    if repeated:
        failures.append("%s are not unique: %s" % (what, repeated[:10]))


unique("entry keys", [e["key"] for e in manifest["entries"]])
unique("entry symbols", [e["symbol"] for e in manifest["entries"]])
unique("data object names", [d["name"] for d in manifest["data"]])
unique("format names", [f["name"] for f in manifest["formats"]])
unique("sampler row keys", [r["key"] for r in manifest["samplers"]["rows"]])
for triple, target in manifest["targets"].items():
    fields = target["descriptor"]["fields"]
    unique("%s descriptor fields" % triple, [f["field"] for f in fields])
    end = 0
    for f in sorted(fields, key=lambda f: f["offset"]):
        if f["offset"] < end or f["offset"] % min(f["bytes"], 4) or f["bytes"] != f["lanes"] * (
                target["pointer_bytes"] if f["type"] == "pointer" else 4):
            failures.append("%s: descriptor field %s overlaps, is misaligned or has the wrong size" % (triple, f["field"]))
        end = f["offset"] + f["bytes"]
    if end > target["descriptor"]["size"]:
        failures.append("%s: the descriptor's fields end after its size" % triple)
if [t for t in manifest["targets"].values() if t["locations"]] != [t for t in manifest["targets"].values() if "call" in t] \
        or len([t for t in manifest["targets"].values() if t["locations"]]) != 1:
    failures.append("exactly one target has the entries' locations, and it has the call's rules")

channel_bytes = {"INT8": 1, "INT16": 2, "INT32": 4, "HALF_FLOAT": 2, "FLOAT": 4}
for i, f in enumerate(manifest["formats"]):
    size = [b for suffix, b in channel_bytes.items() if f["type"].endswith(suffix)]
    if f["index"] != i or f["name"] != f["order"] + "_" + f["type"] or f["texel_bytes"] != f["channels"] * size[0]:
        failures.append("format %s: index, name or texel bytes disagree with its order and type" % f["name"])
entry_formats = {}
for e in manifest["entries"]:
    if e["format"]:
        entry_formats.setdefault(e["format"], set()).add(e["family"])
for f in manifest["formats"]:
    if set(f["families"]) != entry_formats.get(f["name"], set()):
        failures.append("format %s: families differ from its entries' families" % f["name"])
for key, cls in manifest["samplers"]["format_classes"].items():
    if not set(cls["formats"]) <= {f["name"] for f in manifest["formats"]}:
        failures.append("format class %s names a format the table lacks" % key)
for r in manifest["samplers"]["rows"]:
    if r["formats"] not in manifest["samplers"]["format_classes"]:
        failures.append("sampler row %s: format class %s undefined" % (r["key"], r["formats"]))

header = open(header_path).read()
cl_header = open(cl_header_path).read()
for e in manifest["entries"]:
    # texelkit.h marks the entries GCC cannot call; the prototype is plain C.
    declared = e["c_prototype"] + (" TK_CLANG_CALLING_FORM" if e["clang_only"] else "") + ";\n" \
        if e["c_prototype"] is not None else None
    if e["c_prototype"] is not None and "TK_" in e["c_prototype"]:
        failures.append("%s: c_prototype names a header macro" % e["key"])
    if declared is not None and declared not in header:
        failures.append("%s: c_prototype is not texelkit.h's declaration" % e["key"])
    # An entry that takes pointers is what a kernel calls as an inline
    # overload over the private-pointer symbol; the others are declared.
    inline_form = "static inline __attribute__((overloadable, always_inline)) %s {" % e["cl_prototype"]
    # A mangled helper is declared under its symbol, whatever mangling the kernel's flags select.
    labelled = '%s __asm__("%s");\n' % (e["cl_prototype"], e["symbol"])
    if (e["cl_prototype"] is not None and e["cl_prototype"] + ";\n" not in cl_header and inline_form not in cl_header
            and labelled not in cl_header):
        failures.append("%s: cl_prototype is not texelkit_cl.h's declaration" % e["key"])
    if (e["c_prototype"] is None) != (e["result"]["type"] == "uint32_t[3]"):
        failures.append("%s: only the three-register results lack a C prototype" % e["key"])
    # The stack slots in parameter order, each at the first offset after the
    # previous one that is a multiple of its alignment, which is its size for
    # a vector part (16 or 32 bytes) and 4 for a scalar or pointer.
    end = 0
    for p in e["params"]:
        vector = VECTOR.match(p["type"])
        for part in p["location"]:
            if "stack_offset" not in part:
                continue
            offset, rule = part["stack_offset"], part["size"] if vector else 4
            if part["align"] != rule:
                failures.append("%s: %s's %d-byte slot has align %d, not %d" %
                                (e["key"], p["name"], part["size"], part["align"], rule))
            place = (end + rule - 1) // rule * rule
            if offset != place:
                failures.append("%s: %s's slot at %d, not at %d" % (e["key"], p["name"], offset, place))
            end = place + part["size"]
    registers = [part["register"] for p in e["params"] for part in p["location"] if "register" in part]
    if len(set(registers)) != len(registers):
        failures.append("%s: a register carries two parameters" % e["key"])

for f in failures[:40]:
    print("manifest:", f)
if failures:
    sys.exit(1)
print("manifest: %d entries and %d data objects, valid against %s" %
      (len(manifest["entries"]), len(manifest["data"]), schema_path.split("/")[-1]))
