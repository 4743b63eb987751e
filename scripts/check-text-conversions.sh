#!/bin/bash
# Text inside the plug-in is to travel in one form, converted only where it
# leaves for the host or the system. Two figures may only become fewer:
# the conversions written in plugin/ (ToWide and ToNarrow calls), and the
# calls of the plug-in's narrow ...A functions (a function declared in a
# header of plugin/ whose name ends in A) made anywhere but in
# plugin/frame/AnsiEntryPoints.h, where the narrow entry points forward to
# the wide ones. This fails when either is above its figure below, and
# prints both either way. When a change makes one fewer, lower its figure
# to the new count. `--list` names the ...A calls.
set -euo pipefail
cd "$(dirname "$0")/.."

most=126
most_ansi_calls=18
failed=0

count=$(grep -rhoE '\bTo(Wide|Narrow)[[:space:]]*\(' plugin --include='*.cpp' --include='*.h' | wc -l)
echo "check-text-conversions: $count ToWide/ToNarrow calls in plugin/ (at most $most)"
if [ "$count" -gt "$most" ]; then
  echo "check-text-conversions: $count conversions, more than $most: keep text in one form inside the plug-in (wide), converted where it leaves for the host or the system" >&2
  failed=1
fi

ansi_calls=$(python3 - "$@" <<'PY'
import glob, re, sys

def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)

decl = re.compile(r'^\s*(?:(?:static|inline|virtual|explicit)\s+)*[\w:<>,*& ]+?[\s*&]([A-Z]\w*A)\s*\(', re.M)
names = set()
for header in glob.glob('plugin/**/*.h', recursive=True):
    names.update(m.group(1) for m in decl.finditer(strip_comments(open(header).read())))
call = re.compile(r'(?<![\w.])(?:[\w]+(?:\.|->))?\b(' + '|'.join(sorted(names)) + r')\s*\(')
head = re.compile(r'^\s*(?:(?:static|inline|virtual|explicit|const)\s+)*[\w:<>]+[\s*&]+(?:\w+::)*$')
keywords = {'return', 'else', 'case', 'throw', 'delete', 'new', 'co_return'}
count = 0
for path in sorted(glob.glob('plugin/**/*.cpp', recursive=True) + glob.glob('plugin/**/*.h', recursive=True)):
    if path == 'plugin/frame/AnsiEntryPoints.h':
        continue
    for line in strip_comments(open(path).read()).split('\n'):
        for m in call.finditer(line):
            before = line[:m.start(1)]
            words = before.split()
            if head.match(before) and not (words and words[0] in keywords):
                continue  # a declaration or definition, not a call
            count += 1
            if len(sys.argv) > 1:
                print(f'{path}: {line.strip()}', file=sys.stderr)
print(count)
PY
)
echo "check-text-conversions: $ansi_calls calls of narrow ...A functions in plugin/ outside frame/AnsiEntryPoints.h (at most $most_ansi_calls)"
if [ "$ansi_calls" -gt "$most_ansi_calls" ]; then
  echo "check-text-conversions: $ansi_calls calls of ...A functions, more than $most_ansi_calls: call the wide form" >&2
  failed=1
fi
exit $failed
