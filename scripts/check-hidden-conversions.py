#!/usr/bin/env python3
"""Fails when plugin/ converts between narrow and wide text unseen.

The string classes convert from one kind of text to the other through
their constructors, assignments and +=, silently. Inside the plug-in a
conversion is written as ToWide/ToNarrow at the door where the text
crosses (docs/architecture.md, "Text at the doors"), and
scripts/check-text-conversions.sh counts those; a silent one would not be
counted. This compiles every source file of plugin/ (syntax only) with
FOLINAR_NO_CROSS_KIND_TEXT, which deletes the cross-kind members of
platform/base/CString.h, and lists the places that used one.

    check-hidden-conversions.py BUILD_DIR

BUILD_DIR is a configured build with compile_commands.json
(-DCMAKE_EXPORT_COMPILE_COMMANDS=ON) whose generated headers are made.
"""
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def syntax_only(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept, skip = [], False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-MD", "-MMD"):
            continue
        kept.append(arg)
    return kept[:1] + ["-fsyntax-only", "-DFOLINAR_NO_CROSS_KIND_TEXT"] + kept[1:]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    try:
        with open(os.path.join(build, "compile_commands.json")) as f:
            entries = json.load(f)
    except (OSError, ValueError) as e:
        sys.exit(f"check-hidden-conversions: cannot read {build}/compile_commands.json: {e}")
    plugin = os.path.join(root, "plugin") + os.sep
    files = [e for e in entries if os.path.realpath(os.path.join(e["directory"], e["file"])).startswith(plugin)]
    if not files:
        sys.exit(f"check-hidden-conversions: no file of plugin/ in {build}/compile_commands.json")

    def run(entry):
        done = subprocess.run(syntax_only(entry), cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"], done.returncode, done.stderr

    failed = 0
    uses = []
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for name, status, errors in pool.map(run, files):
            if status == 0:
                continue
            failed += 1
            found = re.findall(r"^(\S+:\d+:\d+): error: use of deleted function", errors, re.M)
            if found:
                uses += found
            else:
                print(f"check-hidden-conversions: {name} did not compile:\n{errors}", file=sys.stderr)
    for place in sorted(set(uses)):
        print(f"{os.path.relpath(place, root)}: text converted unseen between narrow and wide", file=sys.stderr)
    if failed:
        sys.exit(
            f"check-hidden-conversions: {failed} of {len(files)} files of plugin/ convert text unseen or did not "
            "compile: write ToWide/ToNarrow where the text crosses its door"
        )
    print(f"check-hidden-conversions: {len(files)} files of plugin/, no text converted unseen")


if __name__ == "__main__":
    main()
