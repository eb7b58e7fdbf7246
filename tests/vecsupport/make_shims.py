#!/usr/bin/env python3
"""make_shims.py EXPORTS_TXT NAME_REGEX > shims.ll

For every routine of the export list whose name matches NAME_REGEX, an LLVM IR shim
  void shim(const i8* in, i8* out)
that loads the arguments (argument k at in + 128*k) in the routine's own IR
types, calls it and stores its result at out. Compiled by llc, the shims are
callers independent of the C compiler's lowering of the carrier types. The
table vecsupport_shims lists {name, shim} pairs; vecsupport_shim_count their number.
"""
import re
import sys

SLOT = 128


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


def shim(index, name):
    result, args = signature(name)
    lines = ["define void @shim%d(i8* %%in, i8* %%out) {" % index]
    values = []
    offset = 0
    for k, t in enumerate(args):
        parts = ["i32"] * 3 if t == "triple" else [t]
        for j, p in enumerate(parts):
            at = k * SLOT + 4 * j if name != "__ocl_expand_mask_4x16" else 4 * k
            lines += ["  %%p%d_%d = getelementptr i8, i8* %%in, i32 %d" % (k, j, at),
                      "  %%q%d_%d = bitcast i8* %%p%d_%d to %s*" % (k, j, k, j, p),
                      "  %%a%d_%d = load %s, %s* %%q%d_%d, align 1" % (k, j, p, p, k, j)]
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
              "declare %s @%s(%s)" % (ret, name, ", ".join(flat(args))), ""]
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
