// One clean-up rule applied to a finished file name: a search and a
// replacement, plain or as a regular expression, made by hand or from the
// table of ready-made rules (SetRuleIndex).
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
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

// A list of rules in a settings cabinet: "NumRenameRules" and the rules
// under "Rule0", "Rule1", ... Writing leaves out a rule that does not save
// (the count still counts it); reading skips a missing entry and never
// looks for more entries than the cabinet holds.
void SaveRenameRulesToCab(const CFileRenameRuleArray& rules, ASCab cab);
void LoadRenameRulesFromCab(CFileRenameRuleArray& rules, ASConstCab cab);
