#!/usr/bin/env python3
"""validate_manifest.py MANIFEST SCHEMA EXPORTS_TXT DATA_TXT HEADER CL_HEADER

The manifest validates against its JSON schema and agrees with what the
build exports and declares: its entries are exactly the exported entry
symbols and its data objects the exported data, keys are unique, every C and
OpenCL C prototype is the headers' declaration, and every parameter's stack
slots are aligned and lie one after another without overlap."""
import json
import sys

import jsonschema

manifest_path, schema_path, exports_path, data_path, header_path, cl_header_path = sys.argv[1:]
manifest = json.load(open(manifest_path))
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
keys = [e["key"] for e in manifest["entries"]]
if len(set(keys)) != len(keys):
    failures.append("keys are not unique")

header = open(header_path).read()
cl_header = open(cl_header_path).read()
for e in manifest["entries"]:
    if e["c_prototype"] is not None and e["c_prototype"] + ";\n" not in header:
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
    end = 0
    for p in e["params"]:
        for part in p["location"]:
            if "stack_offset" not in part:
                continue
            offset = part["stack_offset"]
            if offset % part["align"] or offset < end:
                failures.append("%s: %s's slot at %d overlaps or is misaligned" % (e["key"], p["name"], offset))
            end = offset + part["size"]
    registers = [part["register"] for p in e["params"] for part in p["location"] if "register" in part]
    if len(set(registers)) != len(registers):
        failures.append("%s: a register carries two parameters" % e["key"])

for f in failures[:40]:
    print("manifest:", f)
if failures:
    sys.exit(1)
print("manifest: %d entries and %d data objects, valid against %s" %
      (len(manifest["entries"]), len(manifest["data"]), schema_path.split("/")[-1]))
