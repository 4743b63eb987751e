#!/bin/bash
# A host object the plug-in acquires is given back by its owner
# (plugin/common/HostOwners.h), never by a hand-written release call: a
# release written by hand is skipped when the host raises before it. This
# fails on such a call anywhere in the plug-in, except the few listed
# below, each with the reason it is not an acquirer's release.
set -euo pipefail
cd "$(dirname "$0")/.."

calls='ASCabDestroy|ASTextDestroy|PDPageRelease|PDERelease|ASStmClose|ASFileClose|PDWordFinderDestroy|PDDocClose|ASFileSysReleasePath|PDPageReleasePDEContent|AVMenuRelease|AVMenuItemRelease|AVCommandDestroy|PDActionDestroy|PDViewDestDestroy|PDWordFinderReleaseWordList'

declare -A allowed=(
  # The owners themselves.
  [plugin/common/HostOwners.h:*]=1
  # The page wrapper lends its page's content out between AcquireContent and
  # ReleaseContent, which callers pair across calls (content edits commit
  # in between); the wrapper's Release gives back what is still held.
  [plugin/document/AcrobatPage.cpp:PDPageReleasePDEContent]=1
  # The auto-rename dialog's settings cabinet is a public member that the
  # procedures and the watch folder fill and read directly; the dialog
  # owns it for its life and gives it back when it goes.
  [plugin/pageops/DlgAutoRename.cpp:ASCabDestroy]=1
  # The text finder acquires a page's word list in one call and gives it
  # back in another (ReleasePage), which its callers pair across pages; the
  # finder's owner frees what is still held when the finder goes.
  [plugin/selection/TextFinder.cpp:PDWordFinderReleaseWordList]=1
  # A sequence's prepared commands are postflighted and destroyed in order,
  # each in a frame of its own so that one that raises does not keep the
  # others; until then the list holds them.
  [plugin/automation/SequenceCommands.cpp:AVCommandDestroy]=1
  # Destroying an action or a destination deletes a document object (the
  # action a bookmark or link no longer uses, the template of a remote
  # destination once copied): an edit, not the release of a held handle.
  [plugin/document/LinkRewrite.cpp:PDActionDestroy]=1
  [plugin/document/BookmarkTree.cpp:PDActionDestroy]=1
  [plugin/document/AcrobatAction.cpp:PDViewDestDestroy]=1
)

status=0
while IFS=: read -r file line text; do
  [[ "$text" =~ ^[[:space:]]*// ]] && continue  # a comment
  call=$(grep -oE "(^|[^A-Za-z0-9_])($calls)\(" <<<"$text" | head -1 | tr -dc 'A-Za-z')
  [ -n "${allowed[$file:*]:-}" ] && continue
  [ -n "${allowed[$file:$call]:-}" ] && continue
  echo "$file:$line: $call by hand; hold the object in an owner of common/HostOwners.h: $text" >&2
  status=1
done < <(grep -rnE --include='*.cpp' --include='*.h' "(^|[^A-Za-z0-9_])($calls)\(" plugin || true)
exit $status
