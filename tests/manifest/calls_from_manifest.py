#!/usr/bin/env python3
"""calls_from_manifest.py MANIFEST C_OUT ASM_OUT

Generates calls of a sample of every family's entries (the first, the middle
and the last of each family, one of every other calling form in it, and
every entry whose results C cannot declare) from the manifest alone. For each sampled entry:

  - ASM_OUT gets a thunk that places every argument where the manifest's
    locations say (xmm/ymm registers, stack slots at their offsets from the
    stack pointer at the call, which is aligned to exactly the slots' largest
    alignment), calls the symbol, and stores the result from the registers
    the manifest names;
  - C_OUT calls the same entry through texelkit.h with the same argument
    values, and compares the result and every byte of memory the two calls
    write. Entries without a C prototype (three 32-bit results) are compared
    with their per-lane integer conversion instead.

The descriptor is a byte array laid out and filled from the manifest alone:
its fields at the offsets, with the types and lanes, of the target whose
calling form the locations describe, its values the sampler map's rule for a
3D image of 4x4x2 texels of 16 bytes (rows of 64 bytes, slices of 256). The
only uses of texelkit.h's ImageDescriptor are the checks that its layout is
the manifest's and the header calls' pointer type.

Argument values keep every precondition: that descriptor, coordinates and
corners inside the image, aligned outputs."""
import json
import re
import sys

manifest_path, c_out, asm_out = sys.argv[1:]
manifest = json.load(open(manifest_path))

VECTOR = re.compile(r"^(u?char|u?short|u?int|u?long|float|double)(2|3|4|8|16)$")
ELEMENT = {"char": 1, "short": 2, "int": 4, "long": 8, "float": 4, "double": 8}


def c_type(t):
    return re.sub(r"\b(u?int(4|8|16)|float(4|8|16)|char16|short(8|16)|long(2|4|8|16)|double(2|4|8|16))\b",
                  r"tk_\1", t)


def vector_shape(t):
    m = VECTOR.match(t)
    if not m:
        return None
    element = m.group(1).lstrip("u")
    return element, int(m.group(2)), ELEMENT[element] * int(m.group(2))


def pattern(seed, count):
    return [(seed * 131 + j * 73 + 11) & 0xFF for j in range(count)]


def lanes_bytes(fmt, values):
    import struct
    return list(struct.pack("<%d%s" % (len(values), fmt), *values))


def vector_value(entry, p, index):
    """Bytes of a vector argument: inside the image where it is a coordinate."""
    element, n, size = vector_shape(p["type"])
    name, family = p["name"], entry["family"]
    if name == "coord" and family in ("read_nearest", "bounds", "fallback"):
        return lanes_bytes("i", [1, 2, 1, 0] if family != "bounds" else [1, 5, -1, 0])
    if name == "coord" and element == "int":  # ProjectToEdgeInt
        return lanes_bytes("i", [-5, 9, 2, 0])
    if name == "coord0":
        return lanes_bytes("i", [1, 1, 0, 0])
    if name == "coord1":
        return lanes_bytes("i", [2, 2, 1, 0])
    if name == "weights":
        return lanes_bytes("f", [0.25, 0.5, 0.75, 0.0])
    if name in ("x", "y") and family.startswith("soa") or (name in ("x", "y") and family == "fallback"):
        return lanes_bytes("i", [i % 4 if name == "x" else (i // 4) % 4 for i in range(n)])
    if name == "inside":
        return lanes_bytes("i", [0 if i % 3 == 0 else -1 for i in range(n)])
    if element == "float":
        return lanes_bytes("f", [0.125 * ((index * 7 + i * 5) % 23) - 1.0 for i in range(n)])
    if element == "double":
        return lanes_bytes("d", [1.25 * ((index + i * 3) % 11) - 3.0 for i in range(n)])
    return pattern(index, size)


def scalar_value(p, index):
    if p["type"] == "double":
        return lanes_bytes("d", [2.75 + index])
    if p["type"] == "uint64_t":
        return lanes_bytes("Q", [0x0123456789ABCDEF + index])
    return lanes_bytes("I", [(0x89ABCDEF ^ (index * 0x01010101)) & 0xFFFFFFFF if p["name"] != "value" else 0x11])


POINTERS = [
    (r"^image$", "(const ImageDescriptor*)w.descriptor"),
    (r"^base$", "w.texels"),
    (r"^texel$", "w.texels + 64"),
    (r"^texel(\d+)$", "w.texels + 16 * {0}"),
    (r"^out$|^out0$", "w.out"),
    (r"^out1$", "w.out + 16"),
    (r"^out([RGBA])$", "w.out + 64 * {channel}"),
    (r"^addr(\d+)$", "&w.slots[{0}]"),
    (r"^dst(\d+)$", "w.out + 16 * {0}"),
    (r"^handle$", "(void*)0x1234"),
]


def pointer_value(p):
    for rx, expression in POINTERS:
        m = re.match(rx, p["name"])
        if m:
            channel = "RGBA".index(m.group(1)) if rx.startswith("^out([") else 0
            return expression.format(*m.groups(), channel=channel)
    sys.exit("calls_from_manifest: no value for pointer parameter %s" % p["name"])


def layout(e):
    """What an entry's calling form looks like: every part's register or stack slot, and the result's."""
    return json.dumps([[p["type"], p["location"]] for p in e["params"]] + [e["result"]["location"]])


def sample(entries):
    by_family = {}
    for e in entries:
        if e["symbol"] == "trap_function":  # raises SIGTRAP
            continue
        by_family.setdefault(e["family"], []).append(e)
    picked = []
    for family, members in by_family.items():
        chosen = [members[i] for i in sorted({0, len(members) // 2, len(members) - 1})]
        layouts = {layout(e) for e in chosen}
        for e in members:  # one entry of every other calling form of the family
            if layout(e) not in layouts:
                layouts.add(layout(e))
                chosen.append(e)
        picked += chosen + [e for e in members if e["c_prototype"] is None and e not in chosen]
    return picked


def descriptor_fill():
    """The descriptor's size and alignment, and C statements storing every field into w.descriptor."""
    target = [t for t in manifest["targets"].values() if t["locations"]][0]
    layout = target["descriptor"]
    rule = manifest["samplers"]["descriptor"]["3D"]
    image = {"width": 4, "height": 4, "depth": 2, "texel_bytes": 16, "row_bytes": 64, "slice_bytes": 256}
    ctype = {"int32": "int32_t", "uint32": "uint32_t", "float32": "float"}
    stores, checks = [], []
    for f in layout["fields"]:
        checks.append("_Static_assert(offsetof(ImageDescriptor, %s) == %d && sizeof(((ImageDescriptor*)0)->%s) == %d, "
                      "\"the manifest's layout of %s is texelkit.h's\");" % (f["field"], f["offset"], f["field"],
                                                                             f["bytes"], f["field"]))
        if f["type"] == "pointer":
            if f["bytes"] != 4:
                sys.exit("calls_from_manifest: a %d-byte pointer on an i386 target" % f["bytes"])
            stores.append("  { const void* p = w.texels; memcpy(w.descriptor + %d, &p, %d); }" % (f["offset"], f["bytes"]))
            continue
        values = rule[f["field"]] if f["lanes"] > 1 else [rule[f["field"]]]
        lanes = []
        for v in values[:f["lanes"]]:
            lanes.append(v if not isinstance(v, dict) else image[v["of"]] + v.get("add", 0))
        t = ctype[f["type"]]
        literal = ", ".join(("%r" % float(x) + "f") if t == "float" else str(int(x)) for x in lanes)
        stores.append("  { const %s lanes[%d] = {%s}; memcpy(w.descriptor + %d, lanes, sizeof lanes); }" % (
            t, len(lanes), literal, f["offset"]))
    return layout["size"], layout["align"], stores, checks


entries = sample(manifest["entries"])
descriptor_size, descriptor_align, descriptor_stores, layout_checks = descriptor_fill()
asm = [".text"]
c = ["/* Generated by calls_from_manifest.py from texelkit.json; do not edit. */",
     "#include <dlfcn.h>", "#include <signal.h>", "#include <stdint.h>", "#include <stdlib.h>",
     "#include <unistd.h>", "#include <stdio.h>", "#include <string.h>",
     "#include <stddef.h>", '#include "texelkit/texelkit.h"', ""] + layout_checks + ["",
     "/* Everything the calls may read or write, reset before each call. */",
     "static struct World {",
     "  _Alignas(%d) unsigned char descriptor[%d];" % (descriptor_align, (descriptor_size + 15) // 16 * 16),
     "  _Alignas(64) unsigned char texels[4096];",
     "  _Alignas(64) unsigned char out[512];",
     "  void* slots[16];",
     "} w, after_c;",
     "",
     "static void reset(void) {",
     "  memset(&w, 0, sizeof w);",
     "  for (unsigned i = 0; i < sizeof w.texels; ++i) w.texels[i] = (unsigned char)(i * 29 + 7);",
     ] + descriptor_stores + [
     "}",
     "",
     "static int failures;",
     "static const char* current;",
     "/* A call that puts an argument where the entry does not look for it may fault. */",
     "static void on_fault(int signal_number) {",
     "  (void)signal_number;",
     '  const char* text = "FAILED: fault in the call of ";',
     "  if (write(1, text, strlen(text)) < 0 || write(1, current, strlen(current)) < 0 || write(1, \"\\n\", 1) < 0) {}",
     "  _exit(1);",
     "}",
     "static void compare(const char* name, const void* a, const void* b, size_t n, const char* what) {",
     "  if (memcmp(a, b, n) != 0) {",
     '    printf("FAILED %s: %s differs between the header call and the manifest\'s locations\\n", name, what);',
     "    ++failures;",
     "  }",
     "}",
     ""]
main = ["int main(void) {", "  setvbuf(stdout, NULL, _IONBF, 0);", "  signal(SIGSEGV, on_fault);",
        "  signal(SIGBUS, on_fault);", "  signal(SIGFPE, on_fault);", "  signal(SIGILL, on_fault);"]

for k, e in enumerate(entries):
    thunk = "tk_manifest_thunk_%d" % k
    # Argument block: the function at 0, parameter i at 64 + 128 * i.
    values = []
    for i, p in enumerate(e["params"]):
        if vector_shape(p["type"]):
            values.append(("bytes", vector_value(e, p, k * 16 + i)))
        elif p["type"].endswith("*") or p["type"] == "read_only image2d_t":
            values.append(("pointer", pointer_value(p)))
        else:
            values.append(("bytes", scalar_value(p, k * 16 + i)))

    slots = [part for p in e["params"] for part in p["location"] if "stack_offset" in part]
    stack_end = max([part["stack_offset"] + part["size"] for part in slots] + [0])
    # The stack pointer at the call is aligned to the largest alignment the
    # manifest gives a slot of the entry (at least the calling convention's 16
    # bytes) and to no more: an odd multiple of it, so that a slot whose
    # alignment the manifest understates is misaligned in the call.
    align = max([16] + [part["align"] for part in slots])
    frame = (stack_end + 63) // 64 * 64 + 64 - align
    lines = [".globl %s" % thunk, ".type %s, @function" % thunk, "%s:" % thunk,
             "  pushl %ebp", "  movl %esp, %ebp", "  pushl %ebx", "  pushl %esi", "  pushl %edi",
             "  movl 8(%ebp), %esi", "  movl 12(%ebp), %edi", "  andl $-64, %esp", "  subl $%d, %%esp" % frame]
    for i, p in enumerate(e["params"]):
        source = 64 + 128 * i
        within = 0
        for part in p["location"]:
            if "register" in part:
                lines.append("  vmovdqu %d(%%esi), %%%s" % (source + within, part["register"]))
            else:
                for b in range(0, part["size"], 4):
                    lines.append("  movl %d(%%esi), %%eax" % (source + within + b))
                    lines.append("  movl %%eax, %d(%%esp)" % (part["stack_offset"] + b))
            within += part["size"]
    lines.append("  call *(%esi)")
    stored = 0
    for part in e["result"]["location"]:
        r = part["register"]
        if r == "st0":
            lines.append("  fstps %d(%%edi)" % stored)
        elif r.startswith(("xmm", "ymm")):
            lines.append("  vmovdqu %%%s, %d(%%edi)" % (r, stored))
        else:
            lines.append("  movl %%%s, %d(%%edi)" % (r, stored))
        stored += part["size"]
    lines += ["  vzeroupper", "  leal -12(%ebp), %esp", "  popl %edi", "  popl %esi", "  popl %ebx", "  popl %ebp",
              "  ret", ".size %s, .-%s" % (thunk, thunk)]
    asm += lines

    c.append("void %s(const unsigned char* arguments, unsigned char* result);" % thunk)
    body = ["static void call_%d(void) {" % k,
            "  _Alignas(64) unsigned char arguments[64 + 128 * %d];" % max(1, len(e["params"])),
            "  _Alignas(64) unsigned char by_header[128] = {0}, by_manifest[128] = {0};",
            "  void* entry = dlsym(RTLD_DEFAULT, \"%s\");" % e["symbol"],
            "  memset(arguments, 0, sizeof arguments);",
            "  memcpy(arguments, &entry, sizeof entry);",
            "  reset();"]
    names = []
    for i, (p, (kind, value)) in enumerate(zip(e["params"], values)):
        name = "a%d" % i
        names.append(name)
        ctype = c_type(p["type"])
        if kind == "pointer":
            body.append("  %s %s = (%s)(%s);" % (ctype, name, ctype, value))
        else:
            body.append("  static const unsigned char %s_bytes[%d] = {%s};" % (name, len(value),
                                                                           ", ".join(map(str, value))))
            body.append("  %s %s;" % (ctype, name))
            body.append("  _Static_assert(sizeof %s == %d, \"%s's size\");" % (name, len(value), p["name"]))
            body.append("  memcpy(&%s, %s_bytes, sizeof %s);" % (name, name, name))
        body.append("  memcpy(arguments + %d, &%s, sizeof %s);" % (64 + 128 * i, name, name))
    size = sum(part["size"] for part in e["result"]["location"])
    if e["c_prototype"] is None:
        # Three 32-bit results: lane i of the per-lane conversion, in its low bits.
        m = re.match(r"__ocl_(zext|sext|trunc)_v3i(\d+)_v3i(\d+)$", e["symbol"])
        op, bits_from, bits_to = m.group(1), int(m.group(2)), int(m.group(3))
        mask = (1 << bits_to) - 1
        body.append("  uint32_t expected[3];")
        for lane in range(3):
            source = "a%d" % lane if len(names) == 3 else "a0[%d]" % lane
            if op == "sext":
                value = "(uint32_t)(int32_t)(int%d_t)%s" % (bits_from, source)
            elif op == "zext":
                value = "(uint32_t)(uint%d_t)%s" % (bits_from, source)
            else:
                value = "(uint32_t)%s" % source
            body.append("  expected[%d] = %s & 0x%X;" % (lane, value, mask))
        body.append("  memcpy(by_header, expected, sizeof expected);")
        body.append("  after_c = w;")
        body.append("  %s(arguments, by_manifest);" % thunk)
        body.append("  for (int lane = 0; lane < 3; ++lane) ((uint32_t*)by_manifest)[lane] &= 0x%X;" % mask)
    else:
        callee = e["c_name"]
        call = "%s(%s)" % (callee, ", ".join(names))
        if e["result"]["type"] == "void":
            body.append("  %s;" % call)
        else:
            body.append("  %s r = %s;" % (c_type(e["result"]["type"]), call))
            body.append("  memcpy(by_header, &r, sizeof r);")
        body.append("  after_c = w;")
        body.append("  reset();")
        body.append("  %s(arguments, by_manifest);" % thunk)
    body.append("  compare(\"%s\", by_header, by_manifest, %d, \"the result\");" % (e["key"], size))
    body.append("  compare(\"%s\", &after_c, &w, sizeof w, \"the memory written\");" % e["key"])
    body.append("}")
    c += body + [""]
    main.append("  current = \"%s\";" % e["key"])
    main.append("  call_%d();" % k)

main += ['  printf("manifest calls: %%d entries of %d families, %%s\\n", %d, failures ? "FAILED" : "all agree");'
         % (len({e["family"] for e in entries}), len(entries)),
         "  return failures != 0;", "}"]
open(c_out, "w").write("\n".join(c + main) + "\n")
asm.append('.section .note.GNU-stack,"",@progbits')
open(asm_out, "w").write("\n".join(asm) + "\n")
