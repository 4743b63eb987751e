#!/usr/bin/env python3
"""Fails on an include that goes up the plug-in's layers.

The plug-in's folders are ordered in docs/architecture.md, section
"Layers of the plug-in" (a numbered list, lowest first). A file may include
headers of its own folder and of folders before it, never of a folder after
it. Every #include of plugin/**/*.h and *.cpp is looked at: "folder/x.h"
(plugin/ is on the include path), and names relative to the file's own
folder ("x.h", "../folder/x.h"). Headers outside plugin/ (host tables,
platform, generated) are not the plug-in's and are left alone.

Usage: check-layers.py [ROOT]   (ROOT defaults to the repository holding this script)
"""

import os
import re
import sys

SECTION = "## Layers of the plug-in"
ITEM = re.compile(r"^\s*\d+\.\s+`([A-Za-z0-9_]+)/?`")
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')


def read_order(doc_path):
    """The folders of the numbered list under SECTION, lowest first."""
    try:
        with open(doc_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        sys.exit(f"check-layers: cannot read the order: {e}")
    order = []
    inside = False
    for line in lines:
        if line.strip() == SECTION:
            inside = True
            continue
        if inside and line.startswith("## "):
            break
        if inside:
            m = ITEM.match(line)
            if m:
                order.append(m.group(1))
    if not order:
        sys.exit(f"check-layers: {doc_path} has no numbered list of folders under \"{SECTION}\"")
    twice = sorted({name for name in order if order.count(name) > 1})
    if twice:
        sys.exit(f"check-layers: {doc_path} lists {', '.join(twice)} more than once")
    return order


def folder_of(plugin_dir, path):
    """The plug-in folder holding path, or None when it is outside plugin/."""
    rel = os.path.relpath(os.path.normpath(path), plugin_dir)
    if rel == os.curdir or rel.startswith(os.pardir + os.sep) or rel == os.pardir:
        return None
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else ""


def included_folder(plugin_dir, source, quote, name):
    """The plug-in folder an include names, or None when it is not the plug-in's."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
    if quote == '"' and os.path.isfile(beside):
        return folder_of(plugin_dir, beside)
    if os.path.isfile(os.path.join(plugin_dir, name)):
        return folder_of(plugin_dir, os.path.join(plugin_dir, name))
    # A header that is not there (yet) is judged by the folder its name
    # points into, so a misspelt or removed header of a later folder still
    # fails.
    if quote == '"' and name.startswith(os.pardir) and os.path.isdir(os.path.dirname(beside)):
        return folder_of(plugin_dir, beside)
    first = os.path.normpath(name).split(os.sep)[0]
    if first != os.pardir and os.path.isdir(os.path.join(plugin_dir, first)):
        return first
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)
    root = os.path.normpath(root)
    plugin_dir = os.path.join(root, "plugin")
    doc_path = os.path.join(root, "docs", "architecture.md")
    order = read_order(doc_path)
    rank = {name: i for i, name in enumerate(order)}
    problems = []
    for name in order:
        if not os.path.isdir(os.path.join(plugin_dir, name)):
            problems.append(f"docs/architecture.md: folder {name} is in the order but not in plugin/")

    files = 0
    for dirpath, dirnames, filenames in os.walk(plugin_dir):
        dirnames.sort()
        for filename in sorted(filenames):
            if not filename.endswith((".h", ".cpp")):
                continue
            source = os.path.join(dirpath, filename)
            shown = os.path.relpath(source, root)
            own = folder_of(plugin_dir, source)
            if own not in rank:
                where = f"folder {own}" if own else "the top of plugin/"
                problems.append(f"{shown}: {where} is not in the order of docs/architecture.md")
                continue
            files += 1
            with open(source, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = included_folder(plugin_dir, source, m.group(1), m.group(2))
                    if target is None or target == own:
                        continue
                    if target not in rank:
                        problems.append(f"{shown}:{number}: includes {m.group(2)} of folder {target or 'plugin/'}, "
                                        "which is not in the order of docs/architecture.md")
                    elif rank[target] > rank[own]:
                        problems.append(f"{shown}:{number}: includes {m.group(2)}: {own} (layer {rank[own] + 1}) "
                                        f"may not include {target} (layer {rank[target] + 1}), which comes after it")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} problem(s); the order is {' < '.join(order)}", file=sys.stderr)
        return 1
    print(f"check-layers: {files} files, every include goes down ({' < '.join(order)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
