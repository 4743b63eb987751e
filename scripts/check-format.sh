#!/bin/bash
# The C++ sources keep one formatting, the one .clang-format describes.
# Checks the C++ files changed since BASE (default: the commit that
# formatted the whole tree, named in .git-blame-ignore-revs) and the new
# ones not yet committed; every C++ file when that commit is not in this
# clone's history. Names each file that would change, with the changes,
# and ends with status 1 if any would.
#
#   bash scripts/check-format.sh [BASE]
# To format what you changed: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 2; }
# A style clang-format cannot read would pass every file below unseen.
clang-format --style=file --dump-config >/dev/null </dev/null ||
  { echo "check-format: clang-format cannot read .clang-format" >&2; exit 2; }
base="${1:-$(grep -m1 -oE '^[0-9a-f]{40}' .git-blame-ignore-revs 2>/dev/null || true)}"
if [ -n "$base" ] && git cat-file -e "$base^{commit}" 2>/dev/null; then
  mapfile -t files < <({
    git diff --name-only --diff-filter=AMR "$base" -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h'
  } | sort -u)
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
# The files that would change, asked of clang-format a batch of files at a
# time on every core (it names each in its messages); then the changes of
# each of those.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -r -P"$(nproc)" -n 32 clang-format --style=file --dry-run -Werror 2>&1 |
  sed -nE 's/^(.+):[0-9]+:[0-9]+: error: .*clang-format-violations.*/\1/p' | sort -u)
bad=0
for file in "${unformatted[@]}"; do
  clang-format --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - || true
  bad=1
done
if [ "$bad" -ne 0 ]; then
  echo "check-format: the files above are not formatted as .clang-format says: clang-format -i FILE..." >&2
  exit 1
fi
echo "check-format: ${#files[@]} file(s) formatted as .clang-format says"
