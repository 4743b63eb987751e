// Page labels from the text on the pages: each page whose search areas hold
// a match of the pattern is labelled with it; the others keep the labels
// they had and are listed.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

class CAcrobatDoc;
class CPageLabelSearchSettings;

// `labelled` counts the pages given a found label; every other page keeps
// the label it had (a page after a labelled one gets a range of its own
// that carries its old label on) and has one line in `missing`. False
// without an open document, when the pattern does not compile or fails on
// a page's text, and when a host error or a cancel stops the work (labels
// given until then stay, and are counted).
bool SearchDocumentText(CAcrobatDoc& doc, const CPageLabelSearchSettings& settings, CStringArrayW& missing,
                        int& labelled);

// Labels the 0-based page's range with the prefix followed by decimal
// numbers from 1, or (withNumbers false) with the prefix alone on every
// page of the range. False without document or on a host error.
bool SetPageLabelPrefix(CAcrobatDoc& doc, int page, const CStringW& prefix, bool withNumbers = true);
