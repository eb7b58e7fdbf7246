#!/usr/bin/env python3
"""query_test.py TEXELKIT_QUERY MANIFEST

texelkit-query answers for every sampler of the map and every format: the
entries it prints, in order, are the row's translation and read for that
format, each with the manifest's C and OpenCL C prototypes, when the format
has the read; otherwise it exits with 1 and says why. Combinations that have
no row (wrapping modes with unnormalized coordinates, linear integer reads,
groups outside 2D integer reads) exit with 1 and name the fallback entries;
bad arguments exit with 2. NAME prints the entry's record, every form of a
shared name, and fails for an unknown one. The program itself is run for
--version, one answer and one refusal."""
import io
import json
import re
import subprocess
import sys
import types

query_path, manifest_path = sys.argv[1:]
# The query tool loaded as a module (its file has no .py ending), so its
# functions can be called directly as well as run as a program.
query = types.ModuleType("texelkit_query")
query.__file__ = query_path
exec(compile(open(query_path).read(), query_path, "exec"), query.__dict__)
manifest = json.load(open(manifest_path))
entries = {e["key"]: e for e in manifest["entries"]}
formats = sorted({e["format"] for e in manifest["entries"] if e["format"]})
failures = []


def run(*argv):
    out, err = io.StringIO(), io.StringIO()
    code = query.main(["--manifest", manifest_path] + list(argv), out, err)
    return code, out.getvalue(), err.getvalue()


answered = refused = 0
for row in manifest["samplers"]["rows"]:
    words = "%s,%s,%s" % (row["addressing"].lower(), row["filter"].lower(), row["coordinates"])
    for fmt in formats:
        argv = ["--format", fmt, "--sampler", words, "--dim", str(row["dim"])]
        if row["group"]:
            argv += ["--group", str(row["group"])]
        code, out, err = run(*argv)
        read = row["read"].replace("%F", fmt)
        want = ([row["translation"]] if row["translation"] else []) + [read]
        if read in entries:
            answered += 1
            listed = re.findall(r"^\d+\. (\S+)$", out, re.M)
            if code != 0 or listed != want:
                failures.append("%s: exit %d, entries %s, want %s" % (" ".join(argv), code, listed, want))
                continue
            for name in want:
                for proto in (entries[name]["c_prototype"], entries[name]["cl_prototype"]):
                    if proto + ";" not in out:
                        failures.append("%s: %s's prototype missing" % (" ".join(argv), name))
            if row["base"] not in out or manifest["samplers"]["descriptor"]["%dD" % row["dim"]]["text"]["boundsMask"] not in out:
                failures.append("%s: descriptor or base note missing" % " ".join(argv))
        else:
            refused += 1
            if code != 1 or "no entries" not in err or out:
                failures.append("%s: exit %d for a format without %s: %r" % (" ".join(argv), code, read, err))

# Every spelling of a sampler the program accepts, the short words and the
# OpenCL names (comma- or bar-separated, in any order, the filter optional
# for nearest), answers with the sampler map's row for what it means; and the
# combinations without a row are refused in every spelling.
ADDRESSING_SPELLINGS = {
    "NONE": ["none", "CLK_ADDRESS_NONE"], "CLAMP": ["clamp", "CLK_ADDRESS_CLAMP"],
    "CLAMP_TO_EDGE": ["clamp_to_edge", "CLK_ADDRESS_CLAMP_TO_EDGE"], "REPEAT": ["repeat", "CLK_ADDRESS_REPEAT"],
    "MIRRORED_REPEAT": ["mirrored_repeat", "CLK_ADDRESS_MIRRORED_REPEAT"]}
FILTER_SPELLINGS = {"NEAREST": ["nearest", "CLK_FILTER_NEAREST", None], "LINEAR": ["linear", "CLK_FILTER_LINEAR"]}
COORDINATE_SPELLINGS = {
    "normalized": ["normalized", "true", "normalized_coords_true", "CLK_NORMALIZED_COORDS_TRUE"],
    "unnormalized": ["unnormalized", "false", "normalized_coords_false", "CLK_NORMALIZED_COORDS_FALSE"],
    "integer": ["integer", "int"]}
rows = {(r["addressing"], r["filter"], r["coordinates"], r["dim"], r["group"]): r for r in manifest["samplers"]["rows"]}
spelled = 0
for addressing, a_words in ADDRESSING_SPELLINGS.items():
    for filter_, f_words in FILTER_SPELLINGS.items():
        for coordinates, c_words in COORDINATE_SPELLINGS.items():
            for dim, group in [(1, 0), (2, 0), (3, 0), (2, 8)]:
                row = rows.get((addressing, filter_, coordinates, dim, group))
                fmt = "R_UNSIGNED_INT8" if coordinates == "integer" else "R_FLOAT"
                want = row and ([row["translation"]] if row["translation"] else []) + [row["read"].replace("%F", fmt)]
                n = 0
                for a in a_words:
                    for f in f_words:
                        for c in c_words:
                            words = [w for w in (a, f, c) if w]
                            words = words[n % len(words):] + words[:n % len(words)]  # each order in turn
                            text = ("|" if n % 2 else ",").join(words)
                            n += 1
                            argv = ["--format", fmt, "--sampler", text, "--dim", str(dim)]
                            if group:
                                argv += ["--group", str(group)]
                            code, out, err = run(*argv)
                            listed = re.findall(r"^\d+\. (\S+)$", out, re.M)
                            if row and (code != 0 or listed != want):
                                failures.append("%s: exit %d, entries %s, want the map's %s" %
                                                (" ".join(argv), code, listed, want))
                            if not row and (code != 1 or "no entries" not in err or out):
                                failures.append("%s: exit %d for a sampler without a row: %r" % (" ".join(argv), code,
                                                                                              out or err))
                            spelled += 1

for argv, reason in [
        (["--format", "RGBA_FLOAT", "--sampler", "repeat,nearest,unnormalized"], "normalized coordinates only"),
        (["--format", "RGBA_FLOAT", "--sampler", "mirrored_repeat,linear,unnormalized", "--dim", "3"],
         "normalized coordinates only"),
        (["--format", "R_UNSIGNED_INT8", "--sampler", "clamp,linear,integer"], "nearest filtering only"),
        (["--format", "R_UNSIGNED_INT8", "--sampler", "clamp,nearest,integer", "--dim", "3", "--group", "8"],
         "group reads"),
        (["--format", "R_UNSIGNED_INT8", "--sampler", "clamp_to_edge,nearest,integer", "--group", "4"],
         "group reads")]:
    code, out, err = run(*argv)
    if code != 1 or reason not in err or "read_sample_UNDEFINED_QUAD_FLOAT" not in err or out:
        failures.append("%s: exit %d, %r" % (" ".join(argv), code, err))

for argv in (["--format", "RGBA_UNORM_INT9", "--sampler", "clamp,nearest,normalized"],
             ["--format", "RGBA_FLOAT", "--sampler", "clamp,bilinear,normalized"],
             ["--format", "RGBA_FLOAT", "--sampler", "linear"],
             ["--format", "RGBA_FLOAT", "--sampler", "clamp,normalized", "--dim", "4"],
             []):
    code, out, err = run(*argv)
    if code != 2 or out:
        failures.append("%s: exit %d for bad arguments" % (argv, code))

# Two words for one field that disagree are refused with both named; the same word twice is one word.
for words, pair in [("repeat,clamp,normalized", ("repeat", "clamp")),
                    ("normalized,unnormalized,clamp", ("normalized", "unnormalized")),
                    ("clamp,nearest,linear,normalized", ("nearest", "linear")),
                    ("CLK_ADDRESS_CLAMP|CLK_ADDRESS_REPEAT|CLK_NORMALIZED_COORDS_TRUE",
                     ("CLK_ADDRESS_CLAMP", "CLK_ADDRESS_REPEAT")),
                    ("clamp,integer,normalized", ("integer", "normalized"))]:
    code, out, err = run("--format", "RGBA_FLOAT", "--sampler", words)
    if code != 2 or out or not all("'%s'" % w in err for w in pair) or "conflicting" not in err:
        failures.append("--sampler %s: exit %d, %r (want exit 2 naming %s)" % (words, code, err, pair))
code, out, _ = run("--format", "RGBA_FLOAT", "--sampler", "clamp,clamp,nearest,normalized")
if code:
    failures.append("a word given twice is refused")

# A format in any case, or as its OpenCL channel order and data type, is the same format.
plain = run("--format", "sRGBA_UNORM_INT8", "--sampler", "clamp,linear,normalized")
for spelling in ("srgba_unorm_int8", "SRGBA_UNORM_INT8", "CL_sRGBA,CL_UNORM_INT8", "CLK_SRGBA|clk_unorm_int8",
                 "cl_srgba, cl_unorm_int8"):
    if run("--format", spelling, "--sampler", "clamp,linear,normalized") != plain:
        failures.append("--format %s is not sRGBA_UNORM_INT8" % spelling)
for spelling in ("CL_RGB,CL_UNORM_INT8", "CL_RGBA", "CL_RGBA,CL_UNORM_INT8,CL_FLOAT"):
    code, out, err = run("--format", spelling, "--sampler", "clamp,nearest,normalized")
    if code != 2 or out:
        failures.append("--format %s: exit %d" % (spelling, code))

# --json: one document, the same entries in the same order, their full records.
for argv in (["--format", "RGBA_UNORM_INT8", "--sampler", "clamp_to_edge,linear,normalized", "--dim", "3"],
             ["--format", "R_UNSIGNED_INT16", "--sampler", "none,nearest,integer", "--group", "8"]):
    _, text, _ = run(*argv)
    code, out, _ = run("--json", *argv)
    answer = json.loads(out) if code == 0 else {}
    if code or [e["key"] for e in answer.get("entries", [])] != re.findall(r"^\d+\. (\S+)$", text, re.M) or \
            any(e != entries[e["key"]] for e in answer["entries"]) or \
            answer["descriptor"] != manifest["samplers"]["descriptor"]["%dD" % answer["dim"]]:
        failures.append("--json %s: exit %d or another answer" % (" ".join(argv), code))
code, out, _ = run("--json", "soa4_isInsideBoundsInt")
if code or [e["key"] for e in json.loads(out)] != ["soa4_isInsideBoundsInt_%s" % a for a in ("ro", "wo", "rw")]:
    failures.append("--json NAME is not the list of its records")

code, out, _ = run("read_sample_NEAREST_CLAMP_RGBA_FLOAT")
if code or json.loads(out) != entries["read_sample_NEAREST_CLAMP_RGBA_FLOAT"]:
    failures.append("NAME does not print the entry's record")
code, out, _ = run("soa8_isInsideBoundsInt")
if code or re.findall(r'"key": "(\w+)"', out) != ["soa8_isInsideBoundsInt_%s" % a for a in ("ro", "wo", "rw")]:
    failures.append("a shared name does not print all its forms: %s" % out[:200])
code, out, err = run("read_sample_NEAREST_CLAMP_RGBA_UNORM_INT9")
if code != 1 or "no entry" not in err:
    failures.append("an unknown name: exit %d" % code)

version = subprocess.run([query_path, "--version"], capture_output=True, text=True)
if version.returncode or version.stdout.strip() != "texelkit-query (texelkit) " + manifest["version"]["string"]:
    failures.append("--version: %r" % version.stdout)
program = subprocess.run([query_path, "--manifest", manifest_path, "--format", "R_FLOAT", "--sampler",
                          "repeat,linear,normalized", "--dim", "3"], capture_output=True, text=True)
if program.returncode or "read_sample_LINEAR3D_CLAMP_R_FLOAT" not in program.stdout:
    failures.append("the program: exit %d" % program.returncode)
program = subprocess.run([query_path, "--manifest", manifest_path, "--format", "R_SIGNED_INT8", "--sampler",
                          "none,linear,normalized"], capture_output=True, text=True)
if program.returncode != 1 or "linear reads exist for the float-class formats only" not in program.stderr:
    failures.append("the program's refusal: exit %d %r" % (program.returncode, program.stderr))

for f in failures[:30]:
    print("query:", f)
if failures:
    sys.exit(1)
print("query: %d sampler and format answers, %d refusals of formats without the read, %d sampler spellings, all as "
      "the manifest says" % (answered, refused, spelled))
