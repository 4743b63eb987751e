#!/bin/bash
# A file is replaced by new contents in one way only: FileReplacement (or
# RenameFileAt for a finished part file) in platform/win/FsPath.cpp, which
# makes the temporary file exclusively, syncs it, renames it and syncs the
# folder. This fails on a rename anywhere else in the product's sources,
# except in the files listed below, each with the reason it is not a writer.
# It also tells a whole file from a log: a file is emptied or cut where it
# stands (O_TRUNC, truncate, ftruncate) only in the files listed with the
# reason it is not a whole file put in place of another, and added to at its
# end (O_APPEND, an appending fopen, CTextFileWrite::Mode::AppendLog) only
# in the writers of logs listed, so a report that starts anew cannot be
# written over its old self in place and leave half of itself when killed.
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
# used. Text files go through CTextFileWrite, which writes a whole file
# through FileReplacement and whose appending open adds O_NOFOLLOW itself
# (OpenInPlace).
while IFS=: read -r file line text; do
  [[ "$text" =~ ^[[:space:]]*// ]] && continue
  [[ "$text" =~ O_NOFOLLOW|O_EXCL|OpenInPlace\( ]] && continue
  # Flags set on a descriptor already open (F_SETFL) open nothing by name.
  [[ "$text" =~ F_SETFL ]] && continue
  echo "$file:$line: a write that may go through a symbolic link: $text" >&2
  status=1
done < <(grep -rnE --include='*.cpp' --include='*.h' \
  '(^|[^A-Za-z0-9_])(O_TRUNC|O_APPEND|O_CREAT|std::ofstream|std::fstream)([^A-Za-z0-9_]|$)|fopen\(.*"[wa]|copy_file\(' \
  platform host plugin || true)

# Emptied or cut where it stands, each not a whole file replacing another.
declare -A truncates=(
  # A part file of this process's own, renamed to the entry when whole.
  [platform/win/ZipKit.cpp]=1
  [plugin/portfolio/EmbeddedFiles.cpp]=1
  # Copies into a replacement's temporary by its path, placed when whole.
  [host/pd/Document.cpp]=1
  # The host's file entries: a file opened to be created and its end set,
  # as the plug-in asks for them.
  [host/core/FileSys.cpp]=1
  # A dead owner's lock file taken over and rewritten as ours.
  [plugin/automation/WatchFolder.cpp]=1
  # The activity log, emptied at the start of a run under its lock.
  [plugin/common/ActivityLog.cpp]=1
)
# only_in FILES WHAT PATTERN: every line of the sources that matches the
# pattern, outside a comment, stands in one of the files listed; any other
# is named as WHAT.
only_in() {
  local -n allowed="$1"
  local file line text
  while IFS=: read -r file line text; do
    [ -n "${allowed[$file]:-}" ] && continue
    [[ "$text" =~ ^[[:space:]]*// ]] && continue
    echo "$file:$line: $2 (a whole file goes through FileReplacement): $text" >&2
    status=1
  done < <(grep -rnE --include='*.cpp' --include='*.h' "$3" platform host plugin || true)
}
only_in truncates "a file emptied in place" '(^|[^A-Za-z0-9_])(O_TRUNC([^A-Za-z0-9_]|$)|f?truncate\()'

# Added to at the end, each a log that grows.
declare -A logs=(
  # The text writer itself, which offers both.
  [plugin/common/TextFile.h]=1
  [plugin/common/TextFile.cpp]=1
  # The run log of command mode.
  [plugin/common/RunLog.cpp]=1
  # The watch folder's report, a line per event.
  [plugin/automation/WatchFolder.cpp]=1
  # A processing report reopened to add a further block, as asked.
  [plugin/reports/HtmlReportFile.cpp]=1
  # The ledger of outputs a merge has written.
  [plugin/merge/MergeOutputSafety.cpp]=1
  # The host's log.
  [host/core/HostLog.cpp]=1
  # The output of a program started, gathered into its log.
  [platform/win/System.cpp]=1
)
only_in logs "appended to, but not a log" '(^|[^A-Za-z0-9_])O_APPEND([^A-Za-z0-9_]|$)|fopen\(.*"a|Mode::AppendLog'
exit $status
