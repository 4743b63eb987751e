// What a page deletion leaves behind, and settling it.
//
// A page taken out of the page tree is not yet gone from the file: outline
// items, named destinations, links and the open action that lead to it
// keep its object reachable, so a save would still write it, text and all;
// and the page labels, kept by page number, would shift onto other pages.
// Deleting is often done a page at a time (from the last page down), so
// each deletion only notes what it did, and the notes are settled in one
// pass over the document: the labels when they are next read or changed,
// or when pages are inserted; everything before a save.
#pragma once

#include "pd/Engine.h"

namespace host {

// Notes that pages first..last (numbered as before the cut, of count
// pages) were taken out of the page tree; pageObjects are their object
// numbers.
void NoteDeletedPages(PDDoc doc, int first, int last, int count, const std::vector<int>& pageObjects);

// Re-bases the page-label ranges on the cuts noted since the last call:
// every page left keeps the label it had. Nothing when no cut is pending.
void SettlePageLabels(PDDoc doc);

// Settles every noted deletion: the labels as above; outline items whose
// destination is a deleted page lose that destination (their children
// stay); named destinations to deleted pages leave the "Dests" name tree
// and the catalog's "Dests"; links on the pages left that lead to a
// deleted page are removed, and so is an open action that does; structure
// elements no longer name a deleted page as theirs; article threads lose
// their beads on deleted pages (a thread with none left goes).
void SettleDeletedPages(PDDoc doc);

}  // namespace host
