#!/usr/bin/env python3
"""Writes docs/dialogs.md: every dialog an answers file may meet.

    make-dialogs-doc.py BIN_DIR > docs/dialogs.md

From the dialog templates (plugin/resources/dialogs/*.json): each dialog's
number, name and title and each control an answer can name. From the
program itself (BIN_DIR/folinar with --describe-dialogs, run once per menu
item and toolbar button on the bundled sample with settings of its own):
which command shows which dialog first, and the items of the drop-downs and
lists as the running dialog holds them (the program fills most of them,
so the templates cannot tell). CI runs this and fails when the committed
file differs from what it writes.
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "examples", "sample.pdf")
# Commands that only open a document or a web page (help, how-to,
# tutorials): they show no dialog and would start a viewer.
SKIP = re.compile(r"Help|HowTo|Tutorial|SepHelpLink")


def run(program, args, home):
    # The sample is copied into the run's own folder, so whatever a run
    # writes beside its input stays there.
    sample = os.path.join(home, "sample.pdf")
    if not os.path.exists(sample):
        with open(SAMPLE, "rb") as f, open(sample, "wb") as g:
            g.write(f.read())
    args = [sample if a == SAMPLE else a for a in args]
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home,
               XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"), TMPDIR=home, LC_ALL="C.UTF-8")
    env.pop("FOLINAR", None)
    env.pop("FOLINAR_BAT_ENABLE", None)
    return subprocess.run([program] + args, env=env, capture_output=True, text=True, timeout=120,
                          cwd=home).stdout


def commands(program):
    with tempfile.TemporaryDirectory() as home:
        listing = run(program, ["--open", SAMPLE, "--list-menus", "--quit"], home)
    found = []
    toolbar = False
    for line in listing.splitlines():
        if line.startswith("Toolbar "):
            toolbar = True
            continue
        m = re.match(r"\s+(.*?) \[(CRVT:[^\]]+)\]", line)
        if not m or m.group(1) == "-" or SKIP.search(m.group(2)):
            continue
        kind = "button" if toolbar else "menu"
        if (kind, m.group(2)) not in found:
            found.append((kind, m.group(2)))
    return found


def control_kind(c):
    cls, style = c["class"], set(c.get("style", []))
    if cls == "Button":
        if style & {"BS_AUTOCHECKBOX", "BS_CHECKBOX", "BS_AUTO3STATE", "BS_3STATE"}:
            return "check box"
        if style & {"BS_AUTORADIOBUTTON", "BS_RADIOBUTTON"}:
            return "radio button"
        if "BS_GROUPBOX" in style:
            return "group"
        return "button"
    if cls == "ComboBox":
        return "drop-down list" if "CBS_DROPDOWNLIST" in style else "combo box"
    return {"Edit": "text field", "richedit": "text field", "ListBox": "list box", "listview": "list view",
            "treeview": "tree view", "slider": "slider", "spin": "spin", "updown": "spin",
            "progress": "progress bar", "MFCGridCtrl": "table", "Static": "text"}.get(cls, cls)


def cell(text):
    return text.replace("\\", "\\\\").replace("|", "\\|").replace("\n", " ").replace("&", "")


def main():
    bin_dir = sys.argv[1]
    program = os.path.abspath(os.path.join(bin_dir, "folinar"))
    templates = []
    for path in glob.glob(os.path.join(ROOT, "plugin", "resources", "dialogs", "*.json")):
        with open(path, encoding="utf-8") as f:
            templates.append(json.load(f))
    templates.sort(key=lambda t: (t["id"], t["name"]))

    by_name = {t["name"]: t for t in templates}
    shown_by = {}
    opened_from = {}
    items = {}

    def describe(kind, name, answers=None):
        with tempfile.TemporaryDirectory() as home:
            args = ["--open", SAMPLE, "--" + kind, name, "--describe-dialogs", "--quit"]
            if answers:
                path = os.path.join(home, "answers.json")
                with open(path, "w") as f:
                    json.dump(answers, f)
                args += ["--answers", path]
            out = run(program, args, home)
        shown = []
        for line in out.splitlines():
            if line.startswith("{"):
                d = json.loads(line)
                shown.append(d)
                for lst in d["lists"]:
                    items.setdefault((d["name"] or str(d["dialog"]), lst["id"]), lst["items"])
        return shown

    for kind, name in commands(program):
        shown = describe(kind, name)
        if not shown:
            continue
        first = shown[0]["name"]
        label = "`%s`%s" % (name, " (button)" if kind == "button" else "")
        shown_by.setdefault(first, [])
        if label not in shown_by[first]:
            shown_by[first].append(label)
        # One level further: each button of the first dialog that opens
        # another ("..."), clicked once; what it opens is cancelled.
        for c in by_name.get(first, {}).get("controls", []):
            text = c.get("text", "").strip()
            if c["class"] != "Button" or c["id"] <= 2 or not text.endswith("...") or "Help" in text:
                continue
            if control_kind(c) != "button":
                continue
            answers = {"dialogs": [{"dialog": first, "actions": [{"click": c["id"]}]}]}
            for d in describe(kind, name, answers)[1:]:
                if d["name"] and d["name"] != first:
                    opened_from.setdefault(d["name"], [])
                    where = "%s's \"%s\"" % (first, text.replace("&", ""))
                    if where not in opened_from[d["name"]]:
                        opened_from[d["name"]].append(where)

    print("# Dialogs")
    print()
    print("What an answers file ([answers-file.md](answers-file.md)) can meet: every dialog, the")
    print("commands that show it first, and the controls an answer can name, by")
    print("number or by name. For drop-downs and lists, the items in order: the index")
    print("of an item is what `{\"select\": C, \"index\": N}` takes (counted from 0); the")
    print("text is what `{\"select\": C, \"text\": \"...\"}` takes. Items are listed as a")
    print("new user's dialog holds them; lists the program fills from your settings or")
    print("files (recent names, name parts, input files) hold yours. A control whose")
    print("kind ends in \"disabled\" takes no answer (an action on it stops the answer):")
    print("the dialog fills it itself, a path field through its \"Browse...\" button,")
    print("answered from `files` or `folders`.")
    print()
    print("Made by `scripts/make-dialogs-doc.py` from the dialog templates and from the")
    print("program (`folinar --describe-dialogs`); do not edit by hand.")
    print()
    print("| dialog | number | title | shown by |")
    print("|---|---|---|---|")
    for t in templates:
        by = shown_by.get(t["name"], []) + opened_from.get(t["name"], [])
        print("| [%s](#%s) | %d | %s | %s |" % (t["name"], t["name"].lower(), t["id"], cell(t["caption"].strip()),
                                            ", ".join(by) if by else "another dialog or an operation"))
    for t in templates:
        print()
        print("## %s" % t["name"])
        print()
        print("Number %d, title \"%s\"." % (t["id"], t["caption"].strip()))
        by = shown_by.get(t["name"], [])
        if by:
            print("Shown first by %s." % ", ".join(by))
        if opened_from.get(t["name"]):
            print("Opened by %s." % ", ".join(opened_from[t["name"]]))
        if not by and not opened_from.get(t["name"]):
            print("Shown from another dialog or during an operation.")
        print()
        print("| control | name | kind | label | items (index: text) |")
        print("|---|---|---|---|---|")
        label = ""
        for c in t["controls"]:
            text = c.get("text", "")
            if c["class"] == "Static":
                if text.strip():
                    label = text.strip()
                if c["id"] == -1:
                    continue
            if c["id"] == -1:
                continue
            kind = control_kind(c)
            shown = text.strip() if text.strip() else (label if kind in ("text field", "drop-down list", "combo box",
                                                                        "list box", "list view", "tree view",
                                                                        "slider", "spin") else "")
            listed = ""
            if c["class"] in ("ComboBox", "ListBox"):
                got = items.get((t["name"], c["id"]))
                if got is None:
                    listed = "filled when the dialog runs"
                elif not got:
                    listed = "empty at first"
                else:
                    listed = "<br>".join("%d: %s" % (i, cell(x)) for i, x in enumerate(got))
            # A control the template disables takes no answer; the dialog
            # fills it itself (a read-only path set by its "Browse...").
            said = kind + ", disabled" if "WS_DISABLED" in c.get("style", []) else kind
            print("| %d | %s | %s | %s | %s |" % (c["id"], c.get("name", ""), said, cell(shown), listed))
            if c["class"] != "Static":
                label = ""
        # controls the dialog's code makes in its place (the control-file editor)
        for c in t.get("madeByCode", []):
            print("| %d | %s | %s |  |  |" % (c["id"], c["name"], c.get("kind", "")))


if __name__ == "__main__":
    main()
