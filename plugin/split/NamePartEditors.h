// The editors of the name-part kinds that the split's name components and
// the auto-rename components share: each shows the kind's dialog over a copy
// of the part's values and copies them back after OK; false when cancelled
// (the part is then unchanged).
#pragma once

#include "HostAPI.h"
#include "split/FileNaming.h"

class CWnd;

bool EditNumberPart(CFileNamePart& part, CWnd* parent);
bool EditCustomTextPart(CFileNamePart& part, CWnd* parent);
bool EditLookupPart(CFileNamePart& part, CWnd* parent);
// The area of text read from a page, drawn over the document's pages (or
// typed in without one), with the explanation shown above it.
bool EditAreaPart(CFileNamePart& part, CWnd* parent, PDDoc document, const char* explanation);
