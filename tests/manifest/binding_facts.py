#!/usr/bin/env python3
"""binding_facts.py MANIFEST BITCODE LIBRARY LLVM_DIS INCLUDE_DIR...

What the manifest states for a binder without the headers holds for the
built library, each fact read from an independent source:

  - every entry's llvm_signature is the function type of its definition (or
    alias) in the bitcode (llvm-dis; parameter attributes that change no type are
    dropped, and none that changes the calling form, such as signext,
    zeroext or inreg, may appear);
  - the call's argument_cleanup "caller": no function of the release library
    returns with ret imm16 (popping its arguments);
  - every target's descriptor layout is texelkit/types.h's, compiled for
    that triple (offsets, sizes, the record's size);
  - the formats' OpenCL channel-order and data-type values and the sampler
    word's bits are the values of OpenCL C's own CLK_ macros, as clang
    defines them for a kernel."""
import json
import re
import subprocess
import sys

manifest_path, bitcode_path, library_path, llvm_dis = sys.argv[1:5]
include_dirs = sys.argv[5:]
manifest = json.load(open(manifest_path))
failures = []

# The bitcode's definitions: name -> "result (params)".
ir = subprocess.run([llvm_dis, bitcode_path, "-o", "-"], check=True, capture_output=True, text=True).stdout
NEUTRAL = re.compile(r"\b(noundef|nocapture|readonly|writeonly|readnone|nonnull|noalias|returned|align \d+|"
                     r"dereferenceable(_or_null)?\(\d+\))\s*")
ABI = re.compile(r"\b(signext|zeroext|inreg|byval|sret|inalloca)\b")
definitions = {}
for line in ir.splitlines():
    # An entry defined as another's alias: its function type is the alias's.
    alias = re.match(r'^@"?([\w.$]+)"? = (?:\w+ )*alias (.+) \((.*)\), .*\* @', line)
    if alias:
        definitions[alias.group(1)] = "%s (%s)" % (alias.group(2), alias.group(3))
        continue
    if not line.startswith("define "):
        continue
    at = line.index(" @")
    head = line[len("define "):at]
    name_end = line.index("(", at)
    name = line[at + 2:name_end].strip('"')
    depth, i = 0, name_end
    for i in range(name_end, len(line)):
        depth += {"(": 1, ")": -1}.get(line[i], 0)
        if depth == 0:
            break
    params = line[name_end + 1:i]
    if ABI.search(head) or ABI.search(params):
        failures.append("%s: an attribute that changes the calling form: %s" % (name, line[:160]))
    result = NEUTRAL.sub("", head)
    result = re.sub(r"^((dso_local|hidden|protected|local_unnamed_addr|unnamed_addr)\s+)*", "", result).strip()
    types = []
    for p in re.split(r",\s*(?![^<{]*[>}])", params) if params.strip() else []:
        p = NEUTRAL.sub("", p).strip()
        types.append(re.sub(r"\s+%[\w.]+$", "", p).strip())
    definitions[name] = "%s (%s)" % (result, ", ".join(types))

checked = 0
for e in manifest["entries"]:
    found = definitions.get(e["symbol"])
    if found is None:
        failures.append("%s: no definition in the bitcode" % e["symbol"])
    elif found != e["llvm_signature"]:
        failures.append("%s: llvm_signature %s, the bitcode defines %s" % (e["key"], e["llvm_signature"], found))
    else:
        checked += 1

# Argument cleanup: the release library's code never pops its arguments.
target = [t for t in manifest["targets"].values() if t["locations"]][0]
code = subprocess.run(["objdump", "-d", "--no-show-raw-insn", library_path], check=True, capture_output=True,
                      text=True).stdout
pops = re.findall(r"^\s*[0-9a-f]+:\s+ret[lw]?\s+\$0x[0-9a-f]+", code, re.M)
if target["call"]["argument_cleanup"] != "caller" or pops:
    failures.append("argument cleanup: the manifest says %s, the library has %d ret imm16" %
                    (target["call"]["argument_cleanup"], len(pops)))

# Each target's layout, as types.h lays the record out for that triple.
for triple, target in manifest["targets"].items():
    layout = target["descriptor"]
    checks = ['#include <stddef.h>', '#include "texelkit/types.h"',
              '_Static_assert(sizeof(ImageDescriptor) == %d && _Alignof(ImageDescriptor) == %d, "record");' % (
                  layout["size"], layout["align"])]
    for f in layout["fields"]:
        checks.append('_Static_assert(offsetof(ImageDescriptor, %s) == %d && sizeof(((ImageDescriptor*)0)->%s) == %d, '
                      '"%s");' % (f["field"], f["offset"], f["field"], f["bytes"], f["field"]))
    compiled = subprocess.run(["clang", "--target=" + triple, "-mavx2", "-mfma", "-mf16c", "-std=c11", "-fsyntax-only",
                               "-x", "c", "-"] + ["-I" + d for d in include_dirs],
                              input="\n".join(checks) + "\n", capture_output=True, text=True)
    if compiled.returncode:
        failures.append("%s: the descriptor layout is not types.h's: %s" % (triple, compiled.stderr.strip()[:300]))

# The OpenCL enum values, as OpenCL C itself names them (CLK_<order>, CLK_<type>, the sampler bits).
macros = subprocess.run(["clang", "--target=i386-unknown-linux-gnu", "-x", "cl", "-cl-std=CL2.0", "-dM", "-E", "-"],
                        input="", check=True, capture_output=True, text=True).stdout
clk = {m.group(1): int(m.group(2), 0) for m in re.finditer(r"^#define (CLK_\w+) (0x[0-9A-Fa-f]+|\d+)$", macros, re.M)}
for f in manifest["formats"]:
    for field in ("cl_channel_order", "cl_channel_type"):
        name = "CLK_" + f[field]["name"][len("CL_"):]
        if clk.get(name) != f[field]["value"]:
            failures.append("%s: %s %s is %#x, OpenCL C's %s is %s" % (f["name"], field, f[field]["name"],
                                                                      f[field]["value"], name, clk.get(name)))
for name, word in manifest["samplers"]["words"].items():
    if clk.get(name) != word["value"] or word["value"] & ~word["mask"]:
        failures.append("sampler word %s is %#x (mask %#x), OpenCL C's is %s" % (name, word["value"], word["mask"],
                                                                                 clk.get(name)))

for f in failures[:40]:
    print("binding facts:", f)
if failures:
    sys.exit(1)
print("binding facts: %d IR signatures are the bitcode's, no entry pops its arguments, the descriptor layouts of %s "
      "are types.h's, %d formats' and %d sampler words' OpenCL values are OpenCL C's" % (
          checked, " and ".join(manifest["targets"]), len(manifest["formats"]), len(manifest["samplers"]["words"])))
