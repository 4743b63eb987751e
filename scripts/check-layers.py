#!/usr/bin/env python3
"""Fails on an include that goes up the plug-in's layers, or up the layers
of the host and the platform.

The plug-in's folders are ordered in docs/architecture.md, section
"Layers of the plug-in" (a numbered list, lowest first). A file may include
headers of its own folder and of folders before it, never of a folder after
it. Every #include of plugin/**/*.h and *.cpp is looked at: "folder/x.h"
(plugin/ is on the include path), and names relative to the file's own
folder ("x.h", "../folder/x.h"). Headers outside plugin/ (host tables,
platform, generated) are not the plug-in's and are left alone.

The host's and the platform's parts are ordered in the section "Layers of
the host and the platform": each numbered item names one or more parts, a
folder ("host/pd/", "platform/base/") or a single header (whose own
layer is below the rest of its folder), and parts on one item share a
layer. A file belongs to the header it is, else to its folder. Every
#include of host/**/*.h, *.cpp and platform/**/*.h, *.cpp is resolved as
the compiler does (beside the file, then host/, host/sdk/, platform/) and
may reach its own layer or a lower one; an include of the plug-in fails
outright. The includes known to go up are listed under that section, as
"- `file` includes `name`: why"; any other fails, and so does one listed
that the file no longer has.

Usage: check-layers.py [ROOT]   (ROOT defaults to the repository holding this script)
"""

import os
import re
import sys

SECTION = "## Layers of the plug-in"
ITEM = re.compile(r"^\s*\d+\.\s+`([A-Za-z0-9_]+)/?`")
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')


def source_files(top):
    """The C++ sources and headers below top, in a stable order."""
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        for filename in sorted(filenames):
            if filename.endswith((".h", ".cpp")):
                yield os.path.join(dirpath, filename)


def section_lines(doc_path, section):
    try:
        with open(doc_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        sys.exit(f"check-layers: cannot read the order: {e}")
    out = []
    inside = False
    for line in lines:
        if line.strip() == section:
            inside = True
            continue
        if inside and line.startswith("## "):
            break
        if inside:
            out.append(line)
    return out


def read_order(doc_path):
    """The folders of the numbered list under SECTION, lowest first."""
    order = []
    for line in section_lines(doc_path, SECTION):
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


HOST_SECTION = "## Layers of the host and the platform"
PART = re.compile(r"`((?:host|platform)/[A-Za-z0-9_./]+)`")
KNOWN_UP = re.compile(r"^\s*-\s+`((?:host|platform)/[^`]+)`\s+includes\s+`([^`]+)`")
HOST_TREES = ("host", "platform")
HOST_INCLUDE_PATH = ("host", os.path.join("host", "sdk"), "platform")


def read_host_order(doc_path):
    """The parts of each numbered item (lowest first) and the includes known to go up."""
    lines = section_lines(doc_path, HOST_SECTION)
    layers, known = [], set()
    for line in lines:
        up = KNOWN_UP.match(line)
        if up:
            known.add((up.group(1), up.group(2)))
        elif re.match(r"^\s*\d+\.\s", line):
            parts = PART.findall(line.split(" — ")[0])
            if parts:
                layers.append(parts)
    if not layers:
        sys.exit(f"check-layers: {doc_path} has no numbered list of parts under \"{HOST_SECTION}\"")
    return layers, known


def host_part(rank, rel):
    """The part (header or folder) a host or platform file belongs to, or None."""
    if rel in rank:
        return rel
    folder = os.path.dirname(rel) + "/"
    return folder if folder in rank else None


def check_host(root, doc_path):
    """Problems with the includes of host/ and platform/; also how many files were read.

    A tree with neither (a plug-in alone) has nothing to check here."""
    if not any(os.path.isdir(os.path.join(root, tree)) for tree in HOST_TREES):
        return [], 0, None
    layers, known = read_host_order(doc_path)
    rank = {}
    problems = []
    for i, parts in enumerate(layers):
        for part in parts:
            if part in rank:
                problems.append(f"docs/architecture.md: {part} is in the host's order more than once")
            rank[part] = i
            if not os.path.exists(os.path.join(root, part)):
                problems.append(f"docs/architecture.md: {part} is in the host's order but not in the tree")
    used = set()
    files = 0
    for tree in HOST_TREES:
        for source in source_files(os.path.join(root, tree)):
            shown = os.path.relpath(source, root)
            own = host_part(rank, shown)
            if own is None:
                problems.append(f"{shown}: its folder is not in the order of docs/architecture.md")
                continue
            files += 1
            with open(source, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1) != '"':
                        continue
                    name = m.group(2)
                    beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
                    found = beside if os.path.isfile(beside) else None
                    for base in HOST_INCLUDE_PATH:
                        if found is None and os.path.isfile(os.path.join(root, base, name)):
                            found = os.path.normpath(os.path.join(root, base, name))
                    if found is None:
                        if os.path.isfile(os.path.join(root, "plugin", name)):
                            problems.append(f"{shown}:{number}: includes {name} of the plug-in, "
                                            "which the host and the platform know nothing of")
                        continue
                    target = host_part(rank, os.path.relpath(found, root))
                    if target is None or target == own:
                        continue
                    if rank[target] <= rank[own]:
                        continue
                    if (shown, name) in known:
                        used.add((shown, name))
                        continue
                    problems.append(f"{shown}:{number}: includes {name}: {own} (layer {rank[own] + 1}) "
                                    f"may not include {target} (layer {rank[target] + 1}), which comes after it")
    for shown, name in sorted(known - used):
        problems.append(f"docs/architecture.md: {shown} is listed as including {name}, which goes up, "
                        "but it no longer does")
    order = " < ".join(", ".join(parts) for parts in layers)
    return problems, files, order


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
    for source in source_files(plugin_dir):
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
    host_problems, host_files, host_order = check_host(root, doc_path)
    for problem in problems + host_problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} problem(s) in the plug-in; the order is {' < '.join(order)}",
              file=sys.stderr)
    if host_problems:
        print(f"check-layers: {len(host_problems)} problem(s) in the host and the platform; the order is "
              f"{host_order}", file=sys.stderr)
    if problems or host_problems:
        return 1
    print(f"check-layers: {files} files, every include goes down ({' < '.join(order)})")
    if host_order:
        print(f"check-layers: {host_files} files of the host and the platform, every include goes down "
              f"({host_order})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
