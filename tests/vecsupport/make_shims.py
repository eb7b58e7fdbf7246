#!/usr/bin/env python3
"""make_shims.py EXPORTS_TXT NAME_REGEX [x86_64] > shims.ll

For every routine of the export list whose name matches NAME_REGEX, an LLVM IR shim
  void shim(const i8* in, i8* out)
that loads the arguments (argument k at in + 128*k; for the mask expansion,
the mask at in and its pointers after it, one pointer width apart) in the
routine's own IR types, calls it and stores its result at out. Compiled by
llc, the shims are callers independent of the C compiler's lowering of the
carrier types. The table vecsupport_shims lists {name, shim} pairs;
vecsupport_shim_count their number.

With x86_64, the shims call the x86-64 form: pointers are 8 bytes, and a
vector argument wider than 32 bytes travels in memory as the System V
calling convention passes it (a byval copy aligned to its size).
"""
import re
import sys

SLOT = 128
X86_64 = len(sys.argv) > 3 and sys.argv[3] == "x86_64"
POINTER = 8 if X86_64 else 4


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


def carrier(n, w):
    if n == 1:
        return "i64" if w == 64 else "i32"
    if n == 2:
        return "<2 x i64>"
    if n == 3:
        return "triple" if w <= 16 else "<4 x i%d>" % w
    if n == 4:
        return "<4 x i64>" if w == 64 else "<4 x i32>"
    if n == 8:
        return "<8 x i16>" if w <= 16 else "<8 x i%d>" % w
    return "<16 x i%d>" % w


def signature(name):
    """(result type, argument types) of a routine."""
    m = re.fullmatch(r"__ocl_[zs]ext_v(\d+)i(\d+)_v\d+i(\d+)|__ocl_trunc_v(\d+)i(\d+)_v\d+i(\d+)", name)
    if m:
        n, a, b = (int(x) for x in (m.groups()[:3] if m.group(1) else m.groups()[3:]))
        return carrier(n, b), [carrier(n, a)]
    m = re.fullmatch(r"__ocl_helper_c[lt]z_v(\d+)u(\d+)", name)
    if m:
        t = carrier(int(m.group(1)), int(m.group(2)))
        return t, [t]
    m = re.fullmatch(r"__ocl_trunc_double(\d*)_float\d*", name)
    if m:
        n = int(m.group(1) or 1)
        if n == 1:
            return "float", ["double"]
        lanes = {2: (2, 4), 3: (4, 4), 4: (4, 4), 8: (8, 8), 16: (16, 16)}[n]
        return "<%d x float>" % lanes[1], ["<%d x double>" % lanes[0]]
    if name == "__ocl_select_v8i64":
        return "<8 x i64>", ["<8 x i64>"] * 3
    if name == "__ocl_select_v16i32":
        return "<16 x i32>", ["<16 x i32>"] * 3
    if name == "__ocl_expand_mask_4x16":
        return "void", ["i32", "i16*", "i16*", "i16*", "i16*"]
    raise SystemExit("make_shims.py: no signature for " + name)


def flat(types):
    """Triples become three i32."""
    out = []
    for t in types:
        out += ["i32"] * 3 if t == "triple" else [t]
    return out


def declared(t):
    """An argument type as the routine's declaration spells it."""
    return "%s* byval(%s) align %d" % (t, t, vector_bytes(t)) if in_memory(t) else t


def shim(index, name):
    result, args = signature(name)
    lines = ["define void @shim%d(i8* %%in, i8* %%out) {" % index]
    values = []
    offset = 0
    for k, t in enumerate(args):
        parts = ["i32"] * 3 if t == "triple" else [t]
        for j, p in enumerate(parts):
            at = k * SLOT + 4 * j if name != "__ocl_expand_mask_4x16" else (4 + POINTER * (k - 1) if k else 0)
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
              "declare %s @%s(%s)" % (ret, name, ", ".join(declared(t) for t in flat(args))), ""]
    return "\n".join(lines)


def main():
    routine = re.compile(sys.argv[2])
    names = [l.strip() for l in open(sys.argv[1]) if routine.match(l)]
    # No target triple: llc is given the library's (i386 or x86-64).
    for i, name in enumerate(names):
        print(shim(i, name))
        print('@name%d = private constant [%d x i8] c"%s\\00"\n' % (i, len(name) + 1, name))
    entry = "{ i8*, void (i8*, i8*)* }"
    rows = ["  %s { i8* getelementptr ([%d x i8], [%d x i8]* @name%d, i32 0, i32 0), void (i8*, i8*)* @shim%d }"
            % (entry, len(n) + 1, len(n) + 1, i, i) for i, n in enumerate(names)]
    print("@vecsupport_shims = constant [%d x %s] [\n%s\n]" % (len(names), entry, ",\n".join(rows)))
    print("@vecsupport_shim_count = constant i32 %d" % len(names))


main()
