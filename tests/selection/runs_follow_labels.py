#!/usr/bin/env python3
"""runs_follow_labels.py CTEST BUILD_DIR --needs N,.. --lacks RUN=N,.. ... --tree-lacks N,..

Reads the tests registered in BUILD_DIR (ctest --show-only=json-v1) and
checks that each run against a build holds exactly the tests whose labels
(what each test needs, cmake/texelkit_test_needs.cmake) it can serve:

- every label is a known need or the name of a run or tree;
- the tree registers no test that needs what it lacks;
- a test runs against the checked or the bitcode library (preloaded, or
  linked) exactly when it carries that run's label, so that
  `ctest -L checked` is the whole checked run;
- every GoogleTest case of the release run has its twin in the checked and
  the bitcode run of its tree, unless it needs what that run lacks, and then
  it has none.
"""
import argparse
import json
import os
import subprocess
import sys

RUNS = ("checked", "bitcode")
OTHER_LABELS = {"x86_64", "complete-exports"}  # the x86-64 tree's tests; the export list's complete cases


def words(text):
    return {w for w in text.split(",") if w}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ctest")
    parser.add_argument("build")
    parser.add_argument("--needs", type=words, required=True)
    parser.add_argument("--lacks", action="append", default=[])
    parser.add_argument("--tree-lacks", type=words, default=set())
    args = parser.parse_args()
    lacks = {run: set() for run in RUNS}
    for item in args.lacks:
        run, _, needs = item.partition("=")
        lacks[run] = words(needs)

    listing = json.loads(subprocess.run([args.ctest, "--test-dir", args.build, "--show-only=json-v1"],
                                        check=True, capture_output=True, text=True).stdout)
    tests = {}
    for t in listing["tests"]:
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        env = props.get("ENVIRONMENT", [])
        tests[t["name"]] = {"labels": set(props.get("LABELS", [])), "env": env if isinstance(env, list) else [env],
                            "command": t.get("command", [])}
    errors = []
    needed_cache = {}

    def links(program, library):
        if program not in needed_cache:
            out = subprocess.run(["readelf", "-dW", program], capture_output=True, text=True).stdout
            needed_cache[program] = out
        return f"[{library}." in needed_cache[program]

    def runs_against(test, run):
        library = "libtexelkit-" + run
        if any(library in value for value in test["env"] if "PRELOAD=" in value):
            return True
        program = test["command"][0] if test["command"] else ""
        return os.path.isfile(program) and links(program, library)

    known = args.needs | set(RUNS) | OTHER_LABELS
    for name, t in sorted(tests.items()):
        for label in sorted(t["labels"] - known):
            errors.append(f"{name}: unknown label '{label}'")
        for label in sorted(t["labels"] & args.tree_lacks):
            errors.append(f"{name}: needs '{label}', which this tree lacks, yet it is registered")
        for run in RUNS:
            against, labelled = runs_against(t, run), run in t["labels"]
            if against and not labelled:
                errors.append(f"{name}: runs against the {run} library without the label '{run}' "
                              f"(ctest -L {run} would leave it out)")
            elif labelled and not against:
                errors.append(f"{name}: labelled '{run}' but does not run against the {run} library")

    # A parameterized case's name ends in its parameter's printed value
    # ("  # GetParam() = ..."), which may be an address: matched without it.
    gtest = {n.split("  # GetParam()")[0]: t for n, t in tests.items()
             if any(a.startswith("--gtest_filter=") for a in t["command"])}
    for name, t in sorted(gtest.items()):
        if t["labels"] & set(RUNS):
            continue
        tree = "x86_64." if name.startswith("x86_64.") else ""
        case = name[len(tree):]
        for run in RUNS:
            if not any(n.startswith(tree + run + ".") for n in gtest):
                continue  # this tree has no such run
            twin = f"{tree}{run}.{case}"
            unserved = t["labels"] & lacks[run]
            if twin not in gtest and not unserved:
                errors.append(f"{name}: no '{twin}' in the {run} run, and no label says it needs what "
                              f"the {run} run lacks ({', '.join(sorted(lacks[run]))})")
            elif twin in gtest and unserved:
                errors.append(f"{twin}: in the {run} run, though it needs {', '.join(sorted(unserved))}")

    for e in errors:
        print(e)
    counts = {run: sum(run in t["labels"] for t in tests.values()) for run in RUNS}
    print(f"{len(tests)} tests, {len(gtest)} GoogleTest cases; checked run {counts['checked']}, "
          f"bitcode run {counts['bitcode']}; {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
