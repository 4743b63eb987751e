// Page labels from the text on the pages: each page whose search areas hold
// a match of the pattern is labelled with it; the others get their page
// number and are listed.
#pragma once

#include "mfc/CString.h"
#include "mfc/Collections.h"

class CAcrobatDoc;
class CPageLabelSearchSettings;

// One line per page without a match in `missing`. False without an open
// document, when the pattern does not compile or fails on a page's text,
// and when a host error or a cancel stops the work (labels given until
// then stay).
bool SearchDocumentText(CAcrobatDoc& doc, const CPageLabelSearchSettings& settings, CStringArrayW& missing);
