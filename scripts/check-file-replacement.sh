#!/bin/bash
# A file is replaced by new contents in one way only: FileReplacement (or
# RenameFileAt for a finished part file) in platform/win/FsPath.cpp, which
# makes the temporary file exclusively, syncs it, renames it and syncs the
# folder. This fails on a rename anywhere else in the product's sources,
# except in the files listed below, each with the reason it is not a writer.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  # The helper itself.
  [platform/win/FsPath.cpp]=1
  # The host's own move entry that the plug-in calls (a move, not a write).
  [host/core/FileSys.cpp]=1
  # The save journal is made under a name no other process reads and
  # renamed once locked: it is taken over, not replaced.
  [host/pd/SaveTemps.cpp]=1
  # A settings file that cannot be read is moved aside; nothing is written.
  [plugin/common/QuirnelApp.cpp]=1
  # A full log is rolled over to a dated name; nothing is written.
  [plugin/common/ActivityLog.cpp]=1
)

status=0
while IFS=: read -r file line text; do
  [ -n "${allowed[$file]:-}" ] && continue
  [[ "$text" =~ ^[[:space:]]*// ]] && continue  # a comment
  echo "$file:$line: a file replaced outside FileReplacement: $text" >&2
  status=1
done < <(grep -rnE --include='*.cpp' --include='*.h' \
  '(^|[^A-Za-z0-9_])(rename|renameat2?|MoveFileExA?W?)\(' platform host plugin || true)

# Nor is a file written through a symbolic link standing under its name: an
# open that creates, empties or appends makes the file exclusively (O_EXCL)
# or refuses a link (O_NOFOLLOW); streams that open by name (std::ofstream,
# fopen for writing) and std::filesystem::copy_file do neither and are not
# used. Text files go through
# CTextFileWrite, whose appending open adds O_NOFOLLOW itself (OpenInPlace).
while IFS=: read -r file line text; do
  [[ "$text" =~ ^[[:space:]]*// ]] && continue
  [[ "$text" =~ O_NOFOLLOW|O_EXCL|OpenInPlace\( ]] && continue
  echo "$file:$line: a write that may go through a symbolic link: $text" >&2
  status=1
done < <(grep -rnE --include='*.cpp' --include='*.h' \
  '(^|[^A-Za-z0-9_])(O_TRUNC|O_APPEND|O_CREAT|std::ofstream|std::fstream)([^A-Za-z0-9_]|$)|fopen\(.*"[wa]|copy_file\(' \
  platform host plugin || true)
exit $status
