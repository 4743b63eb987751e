#!/usr/bin/env python3
"""Counts the mutable statics of the plug-in (plugin/**/*.cpp and *.h).

A mutable static is state that outlives the call that uses it and that
every caller shares: a variable at namespace scope (in a named or an
anonymous namespace, `static` or not, `inline` or not, a class's static data
member defined there or `inline static` in its class) or a function's
`static` local, whose declaration is neither `const` nor `constexpr`.
Functions, types, `extern` declarations (the definition is what counts),
`static_assert`, `using` and `typedef` are not variables. A declaration
whose type says `const` anywhere (`static const char* const names[]`, and
also `static const char* names[]`: a table of texts that nothing writes)
counts as constant. A reference (`static int& counter`) is no state of its
own and is not counted.

Variables a macro declares (the host tables' pointers, which the handshake
fills once) are not seen.

A declaration naming several variables (`static int a = 0, b = 0;`) counts
once for each name: each is a static a reader has to know about.

Usage: count-mutable-statics.py [--list] [--most N]
  prints the figure, and fails when it is above MOST below (or N): CI runs
  it so, and the figure only falls. A change that makes it smaller lowers
  MOST to the new figure. --list names each one (file:line: name).
"""
import argparse
import glob
import os
import re
import sys

MOST = 28


def strip(text):
    """Comments, string and character literals and preprocessor lines
    become blanks; newlines stay, so line numbers hold."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == '#':
            # a preprocessor line, with its continuations
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    out.append(' \n')
                    i += 2
                    continue
                out.append(' ')
                i += 1
            continue
        if c == '\n':
            at_line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                out.append(' ')
                i += 1
            continue
        if text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            end = text.find(')' + m.group(1) + '"', i + m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r'[^\n]', ' ', text[i + 2:end]))
            i = end
            continue
        if c in '"\'':
            if c == "'" and i > 0 and text[i - 1].isdigit() and i + 1 < n and text[i + 1].isalnum():
                out.append(' ')  # a digit separator (1'000)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            if j < n and text[j] == c:
                out.append(c + ' ' * (j - i - 1) + c)
                i = j + 1
            else:
                out.append(' ' * (j - i))  # not closed on its line: no literal
                i = j
            continue
        out.append(c)
        i += 1
    return ''.join(out)


KEYWORDS_NOT_VARIABLES = {
    'using', 'typedef', 'template', 'namespace', 'friend', 'static_assert', 'return', 'extern',
    'public', 'private', 'protected', 'operator', 'goto', 'break', 'continue', 'case', 'default',
    'throw', 'delete', 'co_return', 'if', 'for', 'while', 'switch', 'do', 'else', 'try', 'catch',
}


def split_top_level(text, sep):
    parts, depth, start = [], 0, 0
    angle = 0
    for i, c in enumerate(text):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == '<' and depth == 0 and i > 0 and (text[i - 1].isalnum() or text[i - 1] == '_'):
            angle += 1
        elif c == '>' and depth == 0 and angle > 0:
            angle -= 1
        elif c == sep and depth == 0 and angle == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def declared_names(statement, local):
    """The names a statement declares as mutable variables, or []."""
    s = ' '.join(statement.split())
    if not s:
        return []
    words = re.findall(r'[A-Za-z_]\w*', s)
    if not words:
        return []
    if local:
        if words[0] != 'static' and not (words[0] in ('inline', 'thread_local') and 'static' in words[:3]):
            return []
    if words[0] in KEYWORDS_NOT_VARIABLES or 'static_assert' in words[:1]:
        return []
    # the part before the first initializer or brace
    head = re.split(r'=|\{', s, maxsplit=1)[0]
    if re.search(r'\b(const|constexpr|consteval|constinit\s+const)\b', head):
        return []
    if re.match(r'^(?:(?:static|inline)\s+)*(class|struct|union|enum)\b[^{]*$', s) and '=' not in s:
        return []  # a type declared ahead
    if 'typedef' in words or words[0] == 'using':
        return []
    names = []
    for part in split_top_level(s, ','):
        decl = re.split(r'=|\{', part, maxsplit=1)[0].strip()
        while True:  # template arguments (std::function<void(int)>) are no parameters
            shorter = re.sub(r'<[^<>]*>', '', decl)
            if shorter == decl:
                break
            decl = shorter
        if '(' in decl:
            # a function (or a function's declaration); `T (*p)(...)` pointers
            # to functions are variables
            if not re.search(r'\(\s*\*\s*\w+\s*\)', decl):
                return [] if not names else names
        decl = re.sub(r'\[[^\]]*\]', '', decl).strip()
        m = re.search(r'([A-Za-z_][\w:]*)\s*$', decl)
        if not m:
            continue
        before = decl[:m.start()]
        if before.rstrip().endswith('&') or before.rstrip().endswith('&&'):
            continue  # a reference
        if not names and not before.strip():
            return []  # a single word: no type, so no declaration (a call or a label)
        names.append(m.group(1).split('::')[-1] if '::' not in m.group(1) else m.group(1))
    return names


def scan(path):
    text = strip(open(path, encoding='utf-8', errors='replace').read())
    found = []
    # the scopes open: 'ns' (file, namespace, extern "C"), 'class', 'func', 'init'
    stack = ['ns']
    stmt_start = 0
    i, n = 0, len(text)
    # a class body at namespace scope whose statement goes on after it
    # (`struct {...} x;`) keeps its statement's start
    pending_start = []
    # after a class body closes at namespace scope: the words before it
    # (`static struct Name`), so that what follows its '}' reads as the
    # declarators of a variable of that type
    after_class = [None]
    class_open = []

    def line_of(pos):
        return text.count('\n', 0, pos) + 1

    def finish(end):
        """A statement of the current scope ends at `end` (its ';')."""
        nonlocal stmt_start
        scope = stack[-1]
        stmt = text[stmt_start:end]
        first = re.search(r'\S', stmt)
        pos = stmt_start + (first.start() if first else 0)
        if after_class[0] is not None:
            head, pos = after_class[0]
            after_class[0] = None
            if not stmt.strip():
                stmt_start = end + 1
                return  # a type's definition, no variable
            head = re.sub(r'\b(class|struct|union|enum)\b', '', head)
            head = re.sub(r':.*$', '', head)
            stmt = head + ' ClassBody ' + stmt
        if scope == 'ns':
            names = declared_names(stmt, local=False)
        elif scope == 'func':
            names = declared_names(stmt, local=True)
        elif scope == 'class':
            w = stmt.split()
            names = declared_names(stmt, local=True) if 'inline' in w and 'static' in w else []
        else:
            names = []
        for name in names:
            found.append((path, line_of(pos), name))
        stmt_start = end + 1

    while i < n:
        c = text[i]
        if c == ';':
            if stack[-1] != 'init':
                finish(i)
        elif c == '\n' and stack[-1] == 'ns' and re.match(r'^[A-Z][A-Z0-9_]*\s*\(.*\)$', ' '.join(text[stmt_start:i].split())):
            stmt_start = i + 1  # a macro's use standing alone (what it declares is not seen)
        elif c == '{':
            scope = stack[-1]
            before = text[stmt_start:i]
            flat = ' '.join(before.split())
            if scope in ('func', 'init'):
                # a block, a lambda or an initializer inside a function:
                # statements in it are a function's, but a local static's
                # initializer (`static T x{...}`, `static T x = [] {...}()`)
                # belongs to its declaration, which ends at its ';'
                if scope == 'init' or re.match(r'^(?:(?:static|inline|thread_local)\s+)+', flat):
                    stack.append('init')
                else:
                    stack.append('func')
                    stmt_start = i + 1
            elif flat.count('(') > flat.count(')'):
                stack.append('init')  # a braced default argument (`T t = {}`) inside a parameter list
            elif re.match(r'^(?:inline\s+)?namespace\b', flat) or re.match(r'^extern\s*""$', flat):
                stack.append('ns')
                stmt_start = i + 1
            elif re.search(r'\b(?:class|struct|union|enum)(?:\s+(?:class|struct))?(?:\s+[\w:]+)?(?:\s+final)?\s*(?::[^{]*)?$', flat) \
                    and '(' not in flat and '=' not in flat:
                stack.append('class')
                pending_start.append(stmt_start)
                class_open.append(i)
                stmt_start = i + 1
            elif ('=' in flat.split('(')[0] and 'operator' not in flat.split('(')[0]) or (re.search(r'\w\s*$', flat) and ')' not in flat):
                stack.append('init')
            else:
                stack.append('func')
                stmt_start = i + 1
        elif c == '}':
            scope = stack.pop() if len(stack) > 1 else 'ns'
            if scope == 'class':
                start = pending_start.pop()
                head = text[start:class_open.pop()]
                first = re.search(r'\S', head)
                after_class[0] = (' '.join(head.split()), start + (first.start() if first else 0))
                stmt_start = i + 1
            elif scope == 'func':
                if stack[-1] in ('ns', 'class'):
                    # a function's body ends its definition; a lambda's
                    # body in an initializer goes on to its ';'
                    stmt_start = i + 1
                elif stack[-1] == 'func':
                    stmt_start = i + 1
            elif scope == 'ns':
                stmt_start = i + 1
        i += 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--list', action='store_true', help='name each mutable static')
    parser.add_argument('--most', type=int, default=MOST, help='fail when the figure is above this')
    args = parser.parse_args()
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    files = sorted(glob.glob('plugin/**/*.cpp', recursive=True) + glob.glob('plugin/**/*.h', recursive=True))
    found = []
    for path in files:
        found.extend(scan(path))
    if args.list:
        for path, line, name in found:
            print(f'{path}:{line}: {name}')
    print(f'count-mutable-statics: {len(found)} mutable statics in plugin/ (at most {args.most})')
    if len(found) > args.most:
        print(f'count-mutable-statics: {len(found)} mutable statics, more than {args.most}: keep what a run '
              'uses in its CRun, what the process keeps in the application object', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
