// What the page-label search reads: the pattern with its matching options,
// the page areas searched (view space; none means the whole page) and how
// a found text becomes a label.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CPageLabelSearchSettings {
 public:
  CStringW Pattern;
  bool MatchCase = false;
  bool WholeWords = false;
  CArray<ASFixedRect, const ASFixedRect&> Areas;
  CStringW Prefix;
  CStringW Suffix;
  bool RemoveSpaces = false;
  bool AppendToExisting = false;
};
