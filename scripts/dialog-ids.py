#!/usr/bin/env python3
"""Names for the plug-in's dialog and control ids, taken from its dialog templates.

  dialog-ids.py header OUT      write the C++ header of the names (run by the build)
  dialog-ids.py convert [FILE]  replace numeric ids by their names in plugin/ and tests/
  dialog-ids.py check [FILE]    list numeric ids left in plugin/ and tests/; fails if any

The templates (plugin/resources/dialogs/*.json) give every dialog and every
control that code refers to a name. A dialog id is unique, so a number where a
dialog is meant always has one name. A control number is only unique inside
its dialog (1009 is a Browse button in eleven dialogs), so a control number is
named from the dialogs the code around it is about: the statement's
AnswerDialog, the dialog class whose member holds it, the dialogs the file
names. Where those dialogs give the number two names, or none, the number is
left as it is and listed: convert it by hand.

Only numbers in places that take an id are looked at (calls that take a
control id, a dialog class made with one of its controls, message-map entries,
data exchange, the answers of a test, tables of ids, id constants and the
bounds they are compared with), so a page count of 1000 is never taken for a
control.
Both convert and check are idempotent and read the same places: whatever
convert leaves is what check reports.
"""
import glob
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "plugin", "resources", "dialogs")
HEADER = "DialogIds.h"
# Names the platform headers already define as macros (the standard buttons);
# the header must not define them again.
PLATFORM_NAMES = {"IDOK": 1, "IDCANCEL": 2, "IDABORT": 3, "IDRETRY": 4, "IDIGNORE": 5, "IDYES": 6,
                  "IDNO": 7, "IDCLOSE": 8, "IDHELP": 9, "IDC_STATIC": -1}
# The folders converted and checked. tests/platform and tests/host make their
# own dialog templates for the window layer; their ids are not the plug-in's.
SCOPE = ["plugin", "tests/plugin", "tests/e2e", "tests/support", "tests/fuzz"]


def load_templates():
    """Returns (dialogs, names): dialogs maps a dialog id to (name, {control id: name}) where the
    control names are the header's names; names maps each header name to its number."""
    raw = []
    for path in sorted(glob.glob(os.path.join(TEMPLATES, "*.json"))):
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
        # with the controls the dialog's code makes itself (the control-file editor)
        controls = [(c["id"], c["name"]) for c in d.get("controls", []) + d.get("madeByCode", [])
                    if c.get("name") and c["id"] > 0]
        raw.append((d["id"], d["name"], controls))
    # A control name that templates give different numbers keeps the number
    # most templates give it; the other dialogs' control gets the dialog's
    # name in front (IDC_TS_HELP in IDD_TEXT_SEPARATOR: IDC_TEXT_SEPARATOR_TS_HELP).
    votes = {}
    for _, _, controls in raw:
        for cid, name in controls:
            votes.setdefault(name, {}).setdefault(cid, 0)
            votes[name][cid] += 1
    common = {name: max(sorted(v), key=lambda n: v[n]) for name, v in votes.items()}
    dialogs, names = {}, {}
    for did, dname, controls in raw:
        names[dname] = did
        cmap = {}
        for cid, name in controls:
            if name in PLATFORM_NAMES:
                if PLATFORM_NAMES[name] != cid:
                    sys.exit(f"{dname}: {name} is {cid}, but the platform defines it as {PLATFORM_NAMES[name]}")
                continue
            if common[name] != cid:
                name = "IDC_" + dname[len("IDD_"):] + "_" + name[len("IDC_"):]
            cmap[cid] = name
            if names.get(name, cid) != cid:
                sys.exit(f"{dname}: {name} is {cid} here and {names[name]} elsewhere")
            names[name] = cid
        dialogs[did] = (dname, cmap)
    return dialogs, names


def write_header(out):
    dialogs, names = load_templates()
    lines = ["// Made by scripts/dialog-ids.py from plugin/resources/dialogs/*.json at build time.",
             "// Dialog ids (IDD_) and control ids (IDC_, and the few controls the templates",
             "// name IDD_..._PREVIEW and the like). IDOK, IDCANCEL and the other standard",
             "// buttons come from the platform headers.",
             "#pragma once", ""]
    for did in sorted(dialogs):
        lines.append(f"inline constexpr int {dialogs[did][0]} = {did};")
    lines.append("")
    dialog_names = {d[0] for d in dialogs.values()}
    for name in sorted(n for n in names if n not in dialog_names):
        lines.append(f"inline constexpr int {name} = {names[name]};")
    text = "\n".join(lines) + "\n"
    # Rewrite only on change, so a re-run does not rebuild the plug-in.
    if os.path.exists(out) and open(out, encoding="utf-8").read() == text:
        return
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


# --- finding numeric ids in code -------------------------------------------------------------

def mask(src):
    """The source with comments, string and character literals blanked (offsets kept)."""
    out = list(src)
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif c == 'R' and src.startswith('R"', i) and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")):
            k = src.find("(", i)
            delim = ")" + src[i + 2:k] + '"'
            j = src.find(delim, k)
            j = n if j < 0 else j + len(delim)
        elif c in "\"'":
            if c == "'" and i > 0 and src[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and src[j] != c and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            j += 1
        else:
            i += 1
            continue
        for k in range(i, min(j, n)):
            if out[k] != "\n":
                out[k] = " "
        i = j
    return "".join(out)


# Calls whose argument at the given position is a control id. A name matches
# as a free function, after :: or as a method after . or ->.
CONTROL_ARGS = {
    # the window layer and dialog classes
    "GetDlgItem": (0, 1), "SetDlgItemText": (0, 1), "SetDlgItemTextA": (0, 1), "SetDlgItemTextW": (0, 1),
    "GetDlgItemText": (0, 1), "GetDlgItemTextA": (0, 1), "GetDlgItemTextW": (0, 1),
    "SetDlgItemInt": (0, 1), "GetDlgItemInt": (0, 1), "CheckDlgButton": (0, 1), "IsDlgButtonChecked": (0, 1),
    "SendDlgItemMessage": (0, 1), "SendDlgItemMessageA": (0, 1), "SendDlgItemMessageW": (0, 1),
    "CheckRadioButton": (0, 1, 2), "SubclassDlgItem": (0,), "GetCheckedRadioButton": (0, 1),
    "GotoDlgCtrl": (0,),
    # message maps and data exchange
    "ON_BN_CLICKED": (0,), "ON_BN_DOUBLECLICKED": (0,), "ON_EN_CHANGE": (0,), "ON_EN_KILLFOCUS": (0,),
    "ON_EN_SETFOCUS": (0,), "ON_EN_UPDATE": (0,), "ON_CBN_SELCHANGE": (0,), "ON_CBN_EDITCHANGE": (0,),
    "ON_CBN_SELENDOK": (0,), "ON_CBN_DROPDOWN": (0,), "ON_CBN_KILLFOCUS": (0,), "ON_LBN_SELCHANGE": (0,),
    "ON_LBN_DBLCLK": (0,), "ON_STN_CLICKED": (0,), "ON_CONTROL": (1,), "ON_NOTIFY": (1,),
    "ON_NOTIFY_RANGE": (1, 2), "ON_CONTROL_RANGE": (1, 2), "ON_COMMAND": (0,), "ON_COMMAND_RANGE": (0, 1),
    "ON_UPDATE_COMMAND_UI": (0,),
    "DDX_Control": (1,), "DDX_Text": (1,), "DDX_Check": (1,), "DDX_Radio": (1,), "DDX_CBIndex": (1,),
    "DDX_CBString": (1,), "DDX_LBIndex": (1,), "DDX_LBString": (1,), "DDX_Slider": (1,),
    "DDX_CBStringExact": (1,), "DDX_LBStringExact": (1,), "DDX_Scroll": (1,),
    # the plug-in's own helpers
    "EnableControl": (0,), "EnableDlgItem": (1,), "Ticked": (1,), "Show": (1,), "Enable": (1,),
    "IsChecked": (0,), "AttachGrid": (1,), "AttachCommandLink": (2,), "checked": (0,),
    "ShowControl": (0, 1), "SetBoldFont": (), "SetCheck": (), "ItemText": (0, 1),
    # the test answers and the tests' looks at a dialog
    "Click": (0,), "SetText": (0,), "Check": (0,), "Uncheck": (0,), "Select": (0,), "Spin": (0,),
    "CheckItem": (0,), "SetCell": (0,), "SelectItem": (0,), "SelectRows": (0,), "Type": (0,),
    "Enabled": (1,), "Text": (1,), "Checked": (1,), "RichText": (1,), "Visible": (1,),
    "ComboSelection": (1,), "PageOf": (1,), "ListBoxItems": (1,), "ComboItems": (1,), "PageText": (1,),
    "ListRows": (1,), "ListCount": (1,), "ListText": (1,), "SelectedRows": (1,), "SelectRow": (1,),
    "SliderPos": (1,), "DoubleClick": (1,), "Notify": (1,), "ClientRect": (1,),
    "Item": (), "ViewOf": (1,), "Control": (1,), "ControlText": (1,),
}
# Calls whose argument at the given position is a dialog id.
DIALOG_ARGS = {"AnswerDialog": (0,), "CAcrobatDialog": (0,), "CDialog": (0,), "CPropertyPage": (0,),
               "DialogTemplate": (0,), "FindDialogTemplate": (0,), "ExpectOkAnswer": (1,)}

NUM = re.compile(r"(?<![\w.'])(\d+)(?![\w.'])")
IDENT_BEFORE = re.compile(r"([A-Za-z_]\w*)\s*$")


def enclosing_call(m, p):
    """(name, argument index, position of the open bracket, bracket) for the innermost bracket
    around position p of the masked source m."""
    depth, arg, i = 0, 0, p - 1
    while i >= 0:
        ch = m[i]
        if ch in ")]}":
            depth += 1
        elif ch in "([{":
            if depth == 0:
                mm = IDENT_BEFORE.search(m, max(0, i - 80), i)
                name = mm.group(1) if mm and mm.end() == i or (mm and not m[mm.end():i].strip()) else ""
                return name, arg, i, ch
            depth -= 1
        elif ch == "," and depth == 0:
            arg += 1
        elif ch == ";" and depth == 0:
            return "", 0, -1, ";"
        i -= 1
    return "", 0, -1, ""


def statement_start(m, p):
    """Start of the statement around p, going out of lambdas and brace lists, stopping at
    the block (function body, if/for body) that holds it."""
    depth, i = 0, p - 1
    while i >= 0:
        ch = m[i]
        if ch in ")]}":
            depth += 1
        elif ch in "([":
            if depth:
                depth -= 1
        elif ch == "{":
            if depth:
                depth -= 1
            else:
                before = m[max(0, i - 200):i].rstrip()
                # a lambda body or a brace list is part of the statement; a block is not
                if before.endswith(")"):
                    j = len(before) - 1
                    d = 0
                    while j >= 0:
                        if before[j] == ")":
                            d += 1
                        elif before[j] == "(":
                            d -= 1
                            if d == 0:
                                break
                        j -= 1
                    if j > 0 and before[:j].rstrip().endswith("]"):
                        i -= 1
                        continue
                    return i + 1
                if before.endswith(("(", ",", "=", "{", "return")) or re.search(r"[\w>]\s*$", before) and \
                        not re.search(r"\b(else|do|try|const|override|noexcept)\s*$", before):
                    i -= 1
                    continue
                return i + 1
        elif ch in ";" and depth == 0:
            return i + 1
        elif ch == "}" and depth == 0:
            return i + 1
        i -= 1
    return 0


class Shared(set):
    """The dialogs of one class: code in it means the same control in each of them."""


class FileContext:
    def __init__(self, path, src, dialogs, classes):
        self.path, self.src, self.m = path, src, mask(src)
        self.dialogs = dialogs
        self.dialog_names = {v[0]: k for k, v in dialogs.items()}
        self.classes = classes
        text = self.m
        stem = os.path.splitext(path)[0]
        for other in (stem + ".h", stem + ".cpp"):
            if other != path and os.path.exists(other):
                text += "\n" + mask(open(other, encoding="utf-8").read())
        self.file_dialogs = self.anchors_in(text)
        # the classes this file and its header define, not every class they mention
        own = set(re.findall(r"^(?:[\w:<>*&]+[ \t]+)*(C\w+)::~?\w+\s*\(", self.m, re.M))
        own |= set(re.findall(r"BEGIN_MESSAGE_MAP\((C\w+)", self.m))
        own |= set(re.findall(r"\bclass\s+(C\w+)\s*(?:final\s*)?[:{]", text))
        for cls in own:
            self.file_dialogs |= classes.get(cls, set())
        # a property sheet is answered by its caption: its pages are the dialogs
        for caption, pages in sheets(classes).items():
            if f'"{caption}"' in src:
                self.file_dialogs |= pages

    def anchors_in(self, text, start=0, end=None):
        """The dialogs a stretch of code names: by IDD_ name or by number where a dialog is meant."""
        end = len(text) if end is None else end
        found = set()
        # names in strings count too: AnswerDialog("IDD_AUTO_RENAME")
        raw = self.src if text is self.m else text
        for mm in re.finditer(r"\bIDD_\w+", raw[start:end]):
            if mm.group(0) in self.dialog_names:
                found.add(self.dialog_names[mm.group(0)])
        for mm in NUM.finditer(text, start, end):
            n = int(mm.group(1))
            if n in self.dialogs and self.dialog_place(text, mm.start()):
                found.add(n)
        return found

    def dialog_place(self, m, p):
        name, arg, _, _ = enclosing_call(m, p)
        if arg in DIALOG_ARGS.get(name, ()):
            return True
        before = m[max(0, p - 60):p]
        return re.search(r"\b(IDD|m_templateId|\w*[Tt]emplateId|\w*[Dd]ialog\w*|kDlg\w*|kSheet\w*|IDD_?\w*)\s*(=|==|!=)\s*$",
                         before) is not None

    def function_start(self, p):
        """Start of the top-level function or test around p (a line starting with no indent)."""
        i = p
        while True:
            i = self.m.rfind("\n", 0, i)
            if i < 0:
                return 0
            if i + 1 < len(self.m) and (self.m[i + 1].isalpha() or self.m[i + 1] == "_"):
                return i + 1

    def enclosing_class(self, p):
        mm = None
        for mm2 in re.finditer(r"^(?:[\w:<>*&]+[ \t]+)*(C\w+)::~?\w+\s*\(|^BEGIN_MESSAGE_MAP\((C\w+)", self.m[:p], re.M):
            mm = mm2
        if not mm:
            return None
        return mm.group(1) or mm.group(2)

    def candidates(self, p, n):
        """Dialog sets to try, narrowest first."""
        sets = []
        s = statement_start(self.m, p)
        sets.append(self.anchors_in(self.m, s, p))
        # inside AnswerDialog(X).Call([](HWND h) { ... }): the dialog X
        depth, i, top = 0, p - 1, self.function_start(p)
        while i > top:
            ch = self.m[i]
            if ch in ")]}":
                depth += 1
            elif ch in "([{":
                if depth:
                    depth -= 1
                elif ch == "(" and re.search(r"\.Call\s*$", self.m[max(0, i - 20):i]):
                    found = self.anchors_in(self.m, statement_start(self.m, i), i)
                    if found:
                        sets.append(found)
                        break
            i -= 1
        cls = self.enclosing_class(p)
        if cls and cls in self.classes:
            sets.append(Shared(self.classes[cls]))
        f = self.function_start(p)
        sets.append(self.anchors_in(self.m, f, p))
        # a named id (constexpr int kBrowse = 1009): the dialogs of the classes that use the name
        mm = re.search(r"\b(\w+)\s*=\s*$", self.m[max(0, p - 80):p])
        if mm:
            used = set()
            for u in re.finditer(r"\b" + re.escape(mm.group(1)) + r"\b", self.m):
                if abs(u.start() - p) > 80:
                    c = self.enclosing_class(u.start())
                    used |= self.classes.get(c, set()) if c else set()
            names = {self.dialogs[d][1][n] for d in used if n in self.dialogs[d][1]}
            if len(names) == 1 or len(used) > 1 and all(n in self.dialogs[d][1] for d in used):
                sets.append(Shared(used))
        sets.append(self.file_dialogs)
        return sets

    def control_name(self, n, p):
        """(name, why-not) for control number n at p."""
        for dset in self.candidates(p, n):
            names = {self.dialogs[d][1][n] for d in dset if n in self.dialogs[d][1]}
            if len(names) == 1:
                return names.pop(), None
            if isinstance(dset, Shared) and all(n in self.dialogs[d][1] for d in dset):
                # one class for several templates that give the control one number: any
                # of its names is right; take the first template's
                return self.dialogs[min(dset)][1][n], None
            if len(names) > 1:
                return None, "means " + " or ".join(sorted(names)) + " here"
        return None, "no dialog this code is about has a control " + str(n)


def control_place(ctx, p, n):
    """Is the number at p in a place that takes a control id?"""
    m = ctx.m
    name, arg, open_at, br = enclosing_call(m, p)
    if br == "(" and arg in CONTROL_ARGS.get(name, ()):
        return "call"
    # a dialog class made with a control of its own: CDlgTextSearchBase(IDD, "...", 1388, parent)
    if br == "(" and n >= 1000 and name in ctx.classes and \
            any(n in ctx.dialogs[d][1] for d in ctx.classes[name]):
        return "call"
    if br == "(" and name in ("SetBoldFont", "Item", "SetCheck"):
        return False
    before = m[max(0, p - 80):p]
    after = m[p:p + 40]
    # declarations and comparisons of ids: constexpr int kBrowse = 1009; case 1009: id == 1009;
    # the bound of a run of ids: for (int id = IDC_FIRST; id <= 1074; ++id)
    if re.search(r"\b(case)\s+$", before):
        return True
    if re.search(r"\b(k\w+|id|Id|\w+Id|\w+ID|ctrl\w*|control\w*|button\w*|radio\w*|edit\w*|check\w*|"
                 r"nID\w*|idc\w*|IDC_\w+)\s*(=|==|!=|<=|>=|<|>)\s*$", before) and n >= 1000:
        return True
    if br == "{" and n >= 1000:
        # a list or table of ids: for (int id : {1001, 1002}), {1025, 155}, {&m_link, 1432, "..."},
        # but not a rectangle or a list of sizes
        head = m[max(0, open_at - 60):open_at]
        if re.search(r"(Rect|RECT|Point|POINT|Size|SIZE|rect|size|point|Box|box)\w*\s*[({=]?\s*$", head):
            return False
        return True
    return False


def classes_to_dialogs(dialogs):
    """Dialog class name -> dialog ids, from the plug-in's headers; a base class gets its
    subclasses' dialogs."""
    own, bases = {}, {}
    for path in glob.glob(os.path.join(ROOT, "plugin", "**", "*.h"), recursive=True):
        m = mask(open(path, encoding="utf-8").read())
        heads = list(re.finditer(r"\bclass\s+(C\w+)\s*(?:final\s*)?(?::\s*public\s+(C\w+))?\s*\{", m))
        for i, h in enumerate(heads):
            body = m[h.end():heads[i + 1].start() if i + 1 < len(heads) else len(m)]
            if h.group(2):
                bases[h.group(1)] = h.group(2)
            mm = re.search(r"\bIDD\s*=\s*(\d+|IDD_\w+)", body)
            if mm:
                v = mm.group(1)
                did = int(v) if v.isdigit() else next((k for k, d in dialogs.items() if d[0] == v), None)
                if did in dialogs:
                    own.setdefault(h.group(1), set()).add(did)
    result = {c: set(d) for c, d in own.items()}
    for c, d in own.items():
        b = bases.get(c)
        seen = set()
        while b and b not in seen:
            seen.add(b)
            result.setdefault(b, set()).update(d)
            b = bases.get(b)
    return result


_sheets = None


def sheets(classes):
    """Caption of each property sheet the plug-in shows -> the dialogs of its pages."""
    global _sheets
    if _sheets is None:
        _sheets = {}
        for path in glob.glob(os.path.join(ROOT, "plugin", "**", "*.cpp"), recursive=True):
            src = open(path, encoding="utf-8").read()
            for mm in re.finditer(r'CPropertySheet\s+\w+\("([^"]+)"', src):
                end = src.find("DoModal", mm.end())
                body = src[mm.end():end if end > 0 else len(src)]
                pages = set()
                for cls in re.findall(r"\b(C\w+)\s+\w+\s*[;(]", body):
                    pages |= classes.get(cls, set())
                if pages:
                    _sheets[mm.group(1)] = pages
    return _sheets


def scan(path, src, dialogs, classes):
    """Yields (start, end, number, name or None, reason) for each numeric id at a recognised place
    of the file at path, whose text is src."""
    ctx = FileContext(path, src, dialogs, classes)
    for mm in NUM.finditer(ctx.m):
        n, p = int(mm.group(1)), mm.start()
        if n in dialogs and ctx.dialog_place(ctx.m, p):
            yield p, mm.end(), n, dialogs[n][0], None
        elif n >= 1000 and any(n in d[1] for d in dialogs.values()):
            place = control_place(ctx, p, n)
            if not place:
                continue
            name, why = ctx.control_name(n, p)
            # a number in a table or a declaration that no dialog of this code has is
            # something else (a paper size, a year, a buffer size)
            if name or place == "call" or not why.startswith("no dialog"):
                yield p, mm.end(), n, name, why


# An action of an answer written as JSON inside a test's string: { "click": 1009 }.
JSON_ACTION = re.compile(r'"(click|check|uncheck|set|select|spin|checkItem|rightClick)"\s*:\s*(\d+)\b')


def json_answers(src):
    """Yields (start, end, number) for each action of a JSON answer that calls a control by
    number: any number there is a control id. Convert leaves these to a hand: a JSON text is
    often built from pieces, so the dialog it answers is not always written beside it."""
    for mm in JSON_ACTION.finditer(src):
        yield mm.start(2), mm.end(2), int(mm.group(2))


def files(args):
    if args:
        return [os.path.abspath(a) for a in args]
    out = []
    for top in SCOPE:
        for ext in ("cpp", "h"):
            out += glob.glob(os.path.join(ROOT, top, "**", "*." + ext), recursive=True)
    return sorted(out)


def add_include(src):
    """Adds the header's include in sorted place among the file's quoted includes (after the
    own header of a .cpp, which stands alone at the top)."""
    line = f'#include "{HEADER}"\n'
    if line in src:
        return src
    blocks = list(re.finditer(r'(?:^#include\s+"[^"]+"[^\n]*\n)+', src, re.M))
    if blocks and len(blocks) > 1 and blocks[0].group(0).count("\n") == 1:
        blocks = blocks[1:]
    if not blocks:
        at = 0
        for mm in re.finditer(r"^#(?:include|pragma once)[^\n]*\n", src, re.M):
            at = mm.end()
        return src[:at] + line + src[at:]
    block = blocks[0]
    lines = block.group(0).splitlines(keepends=True)
    at = block.start()
    for existing in lines:
        if existing > line:
            break
        at += len(existing)
    return src[:at] + line + src[at:]


def convert(args):
    dialogs, _ = load_templates()
    classes = classes_to_dialogs(dialogs)
    left = 0
    for path in files(args):
        src = open(path, encoding="utf-8").read()
        rel = os.path.relpath(path, ROOT)
        for start, _, n in json_answers(src):
            left += 1
            print(f"{rel}:{src.count(chr(10), 0, start) + 1}: {n} left: a JSON answer; name it by hand")
        hits = list(scan(path, src, dialogs, classes))
        if not hits:
            continue
        out, last = [], 0
        for start, end, n, name, why in hits:
            if name:
                out += [src[last:start], name]
                last = end
            else:
                left += 1
                print(f"{rel}:{src.count(chr(10), 0, start) + 1}: {n} left: {why}")
        out.append(src[last:])
        new = "".join(out)
        if new != src:
            with open(path, "w", encoding="utf-8") as f:
                f.write(add_include(new))
    print(f"{left} numeric id(s) left for a hand", file=sys.stderr)


def check(args):
    dialogs, _ = load_templates()
    classes = classes_to_dialogs(dialogs)
    found = 0
    for path in files(args):
        src = open(path, encoding="utf-8").read()
        for start, _, n in json_answers(src):
            found += 1
            print(f"{os.path.relpath(path, ROOT)}:{src.count(chr(10), 0, start) + 1}: numeric control id {n} "
                  "in a JSON answer (use the name its dialog's template gives it)")
        for start, _, n, name, why in scan(path, src, dialogs, classes):
            found += 1
            hint = f"use {name}" if name else why
            print(f"{os.path.relpath(path, ROOT)}:{src.count(chr(10), 0, start) + 1}: numeric dialog or control id "
                  f"{n} ({hint})")
    if found:
        print(f"{found} numeric dialog or control id(s): use the names of {HEADER} "
              "(python3 scripts/dialog-ids.py convert does most)", file=sys.stderr)
        sys.exit(1)


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "header" and len(sys.argv) == 3:
        write_header(sys.argv[2])
    elif len(sys.argv) >= 2 and sys.argv[1] == "convert":
        convert(sys.argv[2:])
    elif len(sys.argv) >= 2 and sys.argv[1] == "check":
        check(sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
