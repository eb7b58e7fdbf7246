#!/usr/bin/env python3
"""docs_counts.py MANIFEST DOC...: the counts the documents state are the manifest's.

Every "N image formats", "N entry points", "N read-only data objects" and
"the N names" / "all N names" / "exactly the N names" in the given Markdown
files must be the number of formats, entries, data objects and exported
names (entries and data objects) of the manifest, and the first document
(the README) must state each of the four.
"""
import json
import re
import sys

PATTERNS = {
    "formats": re.compile(r"\b(\d[\d,]*) image formats\b"),
    "entries": re.compile(r"\b(\d[\d,]*) entry points\b"),
    "data": re.compile(r"\b(\d[\d,]*) read-only data objects\b"),
    "names": re.compile(r"\b(?:the|all) (\d[\d,]*) names\b"),
}


def main():
    manifest = json.load(open(sys.argv[1]))
    expected = {"formats": len(manifest["formats"]), "entries": len(manifest["entries"]),
                "data": len(manifest["data"])}
    expected["names"] = expected["entries"] + expected["data"]
    errors, readme_states = [], set()
    for index, path in enumerate(sys.argv[2:]):
        text = open(path).read()
        for kind, pattern in PATTERNS.items():
            for m in pattern.finditer(re.sub(r"\s+", " ", text)):
                value = int(m.group(1).replace(",", ""))
                if index == 0:
                    readme_states.add(kind)
                if value != expected[kind]:
                    errors.append(f"{path}: '{m.group(0)}', the manifest has {expected[kind]} {kind}")
    for kind in sorted(set(PATTERNS) - readme_states):
        errors.append(f"{sys.argv[2]}: states no count of {kind} ({PATTERNS[kind].pattern})")
    for e in errors:
        print("docs_counts:", e)
    if errors:
        return 1
    print("docs_counts: {formats} formats, {entries} entry points, {data} data objects, {names} names, "
          "as the manifest says".format(**expected))
    return 0


if __name__ == "__main__":
    sys.exit(main())
