#!/usr/bin/env python3
"""Checks that docs/command-line.md lists the command mode as the program has it.

    check-command-modes.py [ROOT]

The program's modes and the variables each reads are one table,
kModes in plugin/automation/CommandMode.cpp, and the variables the command
mode reads are the reader's tables beside it (kPathVariables,
kTextVariables), with those that arm it at start
(plugin/frame/PluginCallbacks.cpp). The manual's "Modes" table must list
exactly those modes, each row naming exactly the variables its mode reads
besides the settings file, and its "Variables" table exactly those
variables. CI runs this; it names every difference and fails on any.
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join("plugin", "automation", "CommandMode.cpp")
ARMING = os.path.join("plugin", "frame", "PluginCallbacks.cpp")
DOC = os.path.join("docs", "command-line.md")

VARIABLE = re.compile(r"`(FOLINAR[A-Z_]*)`")


def read(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return f.read()


def array(source, name):
    """The text between the braces of a constexpr array's initialiser."""
    m = re.search(r"\b" + name + r"\[\]\s*=\s*\{(.*?)\n\};", source, re.S)
    if not m:
        sys.exit(f"{SOURCE}: no table {name}")
    return m.group(1)


def program_modes(source):
    rows = re.findall(r'\{u"(\w+)",\s*ModeNeeds::\w+,\s*\{([^}]*)\}', array(source, "kModes"))
    if not rows:
        sys.exit(f"{SOURCE}: kModes has no rows")
    return [(name, set(re.findall(r'"(FOLINAR[A-Z_]*)"', reads))) for name, reads in rows]


def program_variables(source, arming):
    names = set()
    for table in ("kPathVariables", "kTextVariables"):
        names |= set(re.findall(r'\{"(FOLINAR[A-Z_]*)"', array(source, table)))
    names |= set(re.findall(r'EnvironmentSet\("(FOLINAR[A-Z_]*)"\)', arming))
    return names


def section_rows(doc, heading):
    """The rows of the first table under the heading (without its header)."""
    lines = doc.splitlines()
    try:
        start = lines.index(heading)
    except ValueError:
        sys.exit(f"{DOC}: no section '{heading}'")
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    return rows[2:]


def main():
    source = read(SOURCE)
    doc = read(DOC)
    problems = []

    modes = program_modes(source)
    documented = {}
    for cells in section_rows(doc, "### Modes"):
        m = re.fullmatch(r"`(\w+)`", cells[0])
        if not m:
            problems.append(f"{DOC}: a row of the modes table that names no mode: {cells[0]}")
            continue
        documented[m.group(1)] = set(VARIABLE.findall(cells[1] if len(cells) > 1 else ""))
    for name, reads in modes:
        if name not in documented:
            problems.append(f"{DOC}: the mode {name} is not in the modes table")
        elif documented[name] != reads:
            problems.append(f"{DOC}: the mode {name} reads {sorted(reads) or 'nothing more'}, "
                            f"the modes table says {sorted(documented[name]) or 'nothing more'}")
    for name in documented.keys() - {n for n, _ in modes}:
        problems.append(f"{DOC}: the modes table lists {name}, which is no mode of {SOURCE}")

    variables = program_variables(source, read(ARMING))
    listed = set()
    for cells in section_rows(doc, "### Variables"):
        listed |= set(VARIABLE.findall(cells[0]))
    for name in sorted(variables - listed):
        problems.append(f"{DOC}: the variable {name} is read but not in the variables table")
    for name in sorted(listed - variables):
        problems.append(f"{DOC}: the variables table lists {name}, which the command mode does not read")

    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"command modes: {len(modes)} modes and {len(variables)} variables, as {DOC} lists them")


if __name__ == "__main__":
    main()
