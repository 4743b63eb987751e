// Finding the blank pages of a document so that they can be deleted: the
// scan over a page selection, from its last page to its first, and the
// process-wide settings the blank-pages command keeps between runs.
#pragma once

#include "document/PageSelection.h"
#include "mfc/Collections.h"

class CAcrobatDoc;

// Told of each blank page (zero-based); false stops the scan.
typedef bool (*BlankPageCallback)(int page, CAcrobatDoc& doc, void* userData);

// Pages of the selection (current page, range, odd or even numbers) whose
// ink covers less than `threshold` of their area, reported from the
// highest page down so that deleting a reported page does not move the
// pages still to come. A page that cannot be read or drawn is neither
// blank nor kept from the scan: it is added to `unreadable` (when given)
// and the scan goes on. True when the scan ran to its end or the callback
// stopped it; false without a document or callback, when the range starts
// beyond the document, on a host error outside the pages, or when the
// host's cancel check answers yes (a cancel, SIGINT or SIGTERM).
//
// The pages are drawn on BlankScanThreads() threads: the caller's, and
// with more than one CPU a second thread on a second open of the same
// file, where the host can open it as the very same document (see
// PDDocOpenAgain) and the selection has more than a few pages. The
// callback is always called on the caller's thread, in the same order.
bool DetectBlankPages(CAcrobatDoc& doc, double threshold, const CPageSelection& selection, BlankPageCallback callback,
                      void* userData, CDWordArray* unreadable = nullptr);
// As above, on at most `threads` threads (1: the caller's alone).
bool DetectBlankPages(CAcrobatDoc& doc, double threshold, const CPageSelection& selection, BlankPageCallback callback,
                      void* userData, CDWordArray* unreadable, int threads);

// How many threads a scan draws on: the CPUs the process may run on (as
// taskset or the affinity set them), two at most.
int BlankScanThreads();

// What the blank-pages command shows and uses next time in this process.
struct CBlankPageSettings {
  CPageSelection Selection;
  double Threshold = 0.001;
};
CBlankPageSettings& GetBlankPageSettings();
