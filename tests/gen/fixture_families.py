#!/usr/bin/env python3
"""The generator on export rows with one family more, added by the recipe.

usage: fixture_families.py READ_ONLY_GENERATOR UNSTATED_GENERATOR SCHEMA_TEMPLATE UNCHECKABLE_GENERATOR

A family that only reads: the manifest says each of its pointers is readable
(never writable), with the extent and alignment of a texel of the entry's
format or of the pointee, the header's family comment says so too, and the
manifest's schema lists the family, and the checked library's plan of each
entry checks the texel or the pointee it reads. A family whose row states
no preconditions, or one with a word the checked library cannot check: the
generator stops with one line naming it.
"""
import json
import os
import subprocess
import sys
import tempfile

read_only, unstated, template, uncheckable = sys.argv[1:5]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def texel_bytes(order, data_type):
    # The texel size by the format rules: stored channels times channel bytes.
    channels = {"R": 1, "A": 1, "INTENSITY": 1, "LUMINANCE": 1, "DEPTH": 1, "RG": 2}.get(order, 4)
    width = 1 if data_type.endswith("INT8") else 4 if data_type.endswith("INT32") or data_type == "FLOAT" else 2
    return channels * width


with tempfile.TemporaryDirectory() as out:
    paths = {k: os.path.join(out, k) for k in ("manifest", "header", "schema", "plans")}
    subprocess.run([read_only, "--write", "manifest=" + paths["manifest"], "header=" + paths["header"],
                    "schema-template=" + template, "schema=" + paths["schema"],
                    "checked-words=" + paths["plans"]], check=True)
    manifest = json.load(open(paths["manifest"]))
    peeks = [e for e in manifest["entries"] if e["family"] == "peek"]
    formats = {f["name"]: f for f in manifest["formats"]}
    check(len(peeks) == len(formats) + 1, "one peek per format and sum4: %d entries" % len(peeks))
    for e in peeks:
        if e["name"] == "sum4":
            want = ["lanes: 16 bytes readable, 16-byte aligned"]
        else:
            f = formats[e["format"]]
            n = texel_bytes(f["order"], f["type"])
            want = ["texel: %d %s readable, %s" % (n, "byte" if n == 1 else "bytes",
                                                 "16-byte aligned" if n == 16 else "any address")]
        check(e["preconditions"] == want, "%s: %s, not %s" % (e["name"], e["preconditions"], want))
        check(not any("writable" in p for p in e["preconditions"]), e["name"] + " called writable")
    header = open(paths["header"]).read()
    comment = header[header.index("/* Texel peeks"):]
    comment = " ".join(line.lstrip(" *") for line in comment[:comment.index("*/")].splitlines())
    check("texel and lanes: the texel readable, 16-byte aligned for RGBA_UNSIGNED_INT32, RGBA_SIGNED_INT32 and "
          "RGBA_FLOAT, any address otherwise" in comment, "the header's comment: " + comment)
    # The plans: peek_<format> checks its texel (16-byte aligned where the format's texels have 16
    # bytes), sum4 its int4 pointee, 16-byte aligned; neither reads a descriptor.
    plans = {line.split()[3]: line for line in open(paths["plans"]) if line.startswith("inline constexpr Plan ")}
    for e in peeks:
        want = ('{-1, Texels::none, 0, false, false, 0, 1, {{Role::pointee, 16, "lanes"}}}' if e["name"] == "sum4"
                else '{-1, Texels::none, 0, false, %s, 0, 1, {{Role::texel, 0, "texel"}}}'
                % ("true" if texel_bytes(formats[e["format"]]["order"], formats[e["format"]]["type"]) == 16
                   else "false"))
        check(plans.get(e["name"], "").rstrip() == "inline constexpr Plan %s = %s;" % (e["name"], want),
              "%s's plan: %s" % (e["name"], plans.get(e["name"])))
    schema = json.load(open(paths["schema"]))
    families = schema["definitions"]["entry"]["properties"]["family"]["enum"]
    check(families == list(dict.fromkeys(e["family"] for e in manifest["entries"])),
          "the schema's families %s are not the manifest's" % families)

stopped = subprocess.run([unstated, "manifest"], capture_output=True, text=True)
check(stopped.returncode == 1, "the generator went on without the family's preconditions (%d)" % stopped.returncode)
check(stopped.stderr.splitlines() == ["texelkit-gen: family peek has no precondition words (TK_FAMILY_DOC)"],
      "the generator's message: %r" % stopped.stderr)

stopped = subprocess.run([uncheckable, "checked-words"], capture_output=True, text=True)
check(stopped.returncode == 1, "the generator wrote plans it cannot check (%d)" % stopped.returncode)
check(stopped.stderr.splitlines() == ["texelkit-gen: peek_R_UNSIGNED_INT8: the checked library cannot check "
                                      "TK_MASK(mask) on an entry of no group"],
      "the generator's message: %r" % stopped.stderr)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
