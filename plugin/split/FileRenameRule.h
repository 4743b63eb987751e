// One clean-up rule applied to a finished file name: a search and a
// replacement, plain or as a regular expression, made by hand or from the
// table of ready-made rules (SetRuleIndex).
#pragma once

#include "HostAPI.h"
#include "mfc/CString.h"
#include "mfc/Collections.h"

class CFileRenameRule {
 public:
  void SetRuleIndex(int index);
  // Regular-expression rules answer whether a replacement was made (and the
  // text is not empty); plain ones always answer true.
  bool Apply(const CStringW& input, CStringW& output) const;
  CStringW GetDescription() const;
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);

  CStringW SearchW;
  CStringW ReplaceW;
  bool UseRegex = false;
  int RuleIndex = 0;
};

typedef CArray<CFileRenameRule, const CFileRenameRule&> CFileRenameRuleArray;
