#!/usr/bin/env python3
"""make_shims.py MANIFEST [x86_64] > shims.ll
   make_shims.py MANIFEST names > routine_names.txt

For every vector support routine of the manifest (the entries with a
routine: their rows' operation and lanes), an LLVM IR shim
  void shim(const i8* in, i8* out)
that loads the arguments, calls the routine and stores its result at out.
Types and places come from the manifest's parameters, not from the names:
each parameter's IR type is its type data (vector lanes, scalar, pointer),
a result of three scalars is { i32, i32, i32 }. A vector parameter has a
slot of its own (slot k at in + 128*k); parameters that are not vectors
share one slot in order, each at the next offset by its size (three lanes
travelling as three scalars, or the mask expansion's mask and its pointers,
one pointer width apart). Compiled by llc, the shims are callers
independent of the C compiler's lowering of the carrier types. The table
vecsupport_shims lists per routine its name, its shim and its shape, also
from the manifest: the number of argument slots, each slot's containers and
their bits, the result's (0, 0 where a slot mixes kinds, or for no result),
its family, and what the manifest's routine says: the operation and, for the
source and the result, the lane bits, the lanes that carry values and how
they travel; vecsupport_shim_count is their number.

With x86_64, the shims call the x86-64 form (its manifest gives 8-byte
pointers), and a vector argument wider than 32 bytes travels in memory as
the System V calling convention passes it (a byval copy aligned to its
size).

With names, it prints instead the routines' names as one anchored regular
expression, ^(name|name|...)$, for the machine-code checks that select the
routines by name in the library's disassembly.
"""
import json
import re
import sys

SLOT = 128
X86_64 = len(sys.argv) > 2 and sys.argv[2] == "x86_64"
LANE = {"int8": "i8", "uint8": "i8", "int16": "i16", "uint16": "i16", "int32": "i32", "uint32": "i32",
        "int64": "i64", "uint64": "i64", "float32": "float", "float64": "double"}


def vector_bytes(t):
    """The size of a vector IR type, 0 for any other."""
    m = re.fullmatch(r"<(\d+) x (i(\d+)|float|double)>", t)
    if not m:
        return 0
    bits = int(m.group(3)) if m.group(3) else (32 if m.group(2) == "float" else 64)
    return int(m.group(1)) * bits // 8


def in_memory(t):
    """Whether the x86-64 form takes an argument of type t in memory."""
    return X86_64 and vector_bytes(t) > 32


def ir_type(data):
    """The IR type of a parameter's or result's type data."""
    kind = data["kind"]
    if kind == "vector":
        return "<%d x %s>" % (data["lanes"], LANE[data["lane"]])
    if kind == "scalar":
        return LANE[data["lane"]]
    if kind == "pointer":
        return ir_type(data["pointee"]) + "*"
    if kind == "scalars" and data["lanes"] == 3 and data["lane"] in ("int32", "uint32"):
        return "triple"
    if kind == "void":
        return "void"
    raise SystemExit("make_shims.py: no IR type for %s" % json.dumps(data))


def signature(entry):
    """(result type, [(argument type, offset in the input)]) of a routine."""
    args, slot, offset = [], -1, None
    for p in entry["params"]:
        t = ir_type(p["type_data"])
        if p["type_data"]["kind"] == "vector" or offset is None:
            slot, offset = slot + 1, 0
        args.append((t, slot * SLOT + offset))
        offset = None if p["type_data"]["kind"] == "vector" else offset + p["type_data"]["bytes"]
    return ir_type(entry["result"]["type_data"]), args


def containers(data):
    """(containers, bits of each) of a vector or scalar type's data; (0, 0) for any other."""
    if data["kind"] in ("vector", "scalars", "scalar"):
        return data["lanes"], 8 * data["bytes"] // data["lanes"]
    return 0, 0


def shape(entry):
    """The containers of each argument slot (see signature) and of the result: a slot of
    scalars of one size is that many containers; a slot of mixed parameters is (0, 0)."""
    slots, group = [], []
    for p in entry["params"] + [None]:
        if p is None or p["type_data"]["kind"] == "vector":
            if group:
                sizes = {containers(d) for d in group}
                slots.append((len(group), sizes.pop()[1]) if len(sizes) == 1 and (0, 0) not in sizes else (0, 0))
                group = []
            if p is not None:
                slots.append(containers(p["type_data"]))
        else:
            group.append(p["type_data"])
    return slots, containers(entry["result"]["type_data"])


def declared(t):
    """An argument type as the routine's declaration spells it."""
    return "%s* byval(%s) align %d" % (t, t, vector_bytes(t)) if in_memory(t) else t


def shim(index, entry):
    name = entry["symbol"]
    result, args = signature(entry)
    lines = ["define void @shim%d(i8* %%in, i8* %%out) {" % index]
    values = []
    for k, (p, at) in enumerate(args):
        j = 0
        lines += ["  %%p%d_%d = getelementptr i8, i8* %%in, i32 %d" % (k, j, at),
                  "  %%q%d_%d = bitcast i8* %%p%d_%d to %s*" % (k, j, k, j, p),
                  "  %%a%d_%d = load %s, %s* %%q%d_%d, align 1" % (k, j, p, p, k, j)]
        if in_memory(p):
            size = vector_bytes(p)
            lines += ["  %%m%d_%d = alloca %s, align %d" % (k, j, p, size),
                      "  store %s %%a%d_%d, %s* %%m%d_%d, align %d" % (p, k, j, p, k, j, size)]
            values.append("%s* byval(%s) align %d %%m%d_%d" % (p, p, size, k, j))
        else:
            values.append("%s %%a%d_%d" % (p, k, j))
    ret = "{ i32, i32, i32 }" if result == "triple" else result
    call = "call %s @%s(%s)" % (ret, name, ", ".join(values))
    if result == "void":
        lines.append("  " + call)
    else:
        lines.append("  %r = " + call)
        for j, t in enumerate(["i32"] * 3 if result == "triple" else [result]):
            v = "%%r%d" % j
            if result == "triple":
                lines.append("  %s = extractvalue { i32, i32, i32 } %%r, %d" % (v, j))
            else:
                v = "%r"
            lines += ["  %%o%d = getelementptr i8, i8* %%out, i32 %d" % (j, 4 * j),
                      "  %%s%d = bitcast i8* %%o%d to %s*" % (j, j, t),
                      "  store %s %s, %s* %%s%d, align 1" % (t, v, t, j)]
    lines += ["  ret void", "}",
              "declare %s @%s(%s)" % (ret, name, ", ".join(declared(t) for t, _ in args)), ""]
    return "\n".join(lines)


def main():
    manifest = json.load(open(sys.argv[1]))
    routines = [e for e in manifest["entries"] if "routine" in e]
    if not routines:
        raise SystemExit("make_shims.py: no routines in " + sys.argv[1])
    names = [e["symbol"] for e in routines]
    if len(sys.argv) > 2 and sys.argv[2] == "names":
        print("^(%s)$" % "|".join(names))
        return
    # No target triple: llc is given the library's (i386 or x86-64).
    def string(label, text):
        return '@%s = private constant [%d x i8] c"%s\\00"\n' % (label, len(text) + 1, text)

    def pointer(label, text):
        return "i8* getelementptr ([%d x i8], [%d x i8]* @%s, i32 0, i32 0)" % (len(text) + 1, len(text) + 1, label)

    def bits(lane):
        return 1 if lane == "bit" else int(re.sub(r"\D", "", lane))

    def lanes(label, side):
        return "i32 %d, i32 %d, %s" % (bits(side["lane"]), side["lanes"], pointer(label, side["travel"]))
    for i, entry in enumerate(routines):
        routine = entry["routine"]
        print(shim(i, entry))
        print(string("name%d" % i, names[i]))
        print(string("family%d" % i, entry["family"]))
        print(string("operation%d" % i, routine["operation"]))
        print(string("source%d" % i, routine["source"]["travel"]))
        print(string("result%d" % i, routine["result"]["travel"]))
    entry = "{ i8*, void (i8*, i8*)*, i32, [3 x [2 x i32]], [2 x i32], i8*, i8*, i32, i32, i8*, i32, i32, i8* }"
    rows = []
    for i, n in enumerate(names):
        slots, result = shape(routines[i])
        count = 0 if (0, 0) in slots else len(slots)
        slots += [(0, 0)] * (3 - len(slots))
        rows.append("  %s { %s, void (i8*, i8*)* @shim%d, "
                    "i32 %d, [3 x [2 x i32]] [%s], [2 x i32] [i32 %d, i32 %d], %s, %s, %s, %s }"
                    % (entry, pointer("name%d" % i, n), i, count,
                       ", ".join("[2 x i32] [i32 %d, i32 %d]" % s for s in slots), result[0], result[1],
                       pointer("family%d" % i, routines[i]["family"]),
                       pointer("operation%d" % i, routines[i]["routine"]["operation"]),
                       lanes("source%d" % i, routines[i]["routine"]["source"]),
                       lanes("result%d" % i, routines[i]["routine"]["result"])))
    print("@vecsupport_shims = constant [%d x %s] [\n%s\n]" % (len(names), entry, ",\n".join(rows)))
    print("@vecsupport_shim_count = constant i32 %d" % len(names))


main()
