/*
 * Applies one search and replacement to a text, words a rule for display and stores rules in
 * cabinets. SetRuleIndex fills in the texts of a ready-made rule, and Apply then works from those
 * texts and UseRegex alone, so a rule loaded from a cabinet needs no second call to SetRuleIndex.
 */
#include "split/FileRenameRule.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/RegularExpression.h"
#include "common/SettingsFields.h"

// Indexes 1 to 7 copy a preset's texts, so 3 takes presets[2] and turns blanks into underscores. 8
// keeps the texts already there and makes the search plain; any other index keeps them as a
// regular expression.
void CFileRenameRule::SetRuleIndex(int index) {
  RuleIndex = index;
  UseRegex = true;
  struct Preset {
    const char16_t* search;
    const char16_t* replace;
  };
  static const Preset presets[] = {
      {u"\\s+", u""},   {u"\\W+", u""},     {u"\\s", u"_"},           {u"\\W", u"_"},
      {u"_{2,}", u"_"}, {u"\\s{2,}", u" "}, {u"^[^a-zA-Z0-9]+", u""},
  };
  if (index >= 1 && index <= 7) {
    SearchW = presets[index - 1].search;
    ReplaceW = presets[index - 1].replace;
  } else if (index == 8) {
    UseRegex = false;
  }
}

bool CFileRenameRule::Apply(const CStringW& input, CStringW& output) const {
  if (UseRegex) {
    CRegularExpression regex;
    // An expression that does not compile hands the input on unchanged.
    if (!regex.CompileNoCaseW(SearchW)) {
      output = input;
      return false;
    }
    CStringW result;
    bool replaced = regex.ReplaceW(ReplaceW, input, result);
    output = result;
    return replaced;
  }
  output = input;
  // The plain search minds upper and lower case, unlike the expression above. An empty search is
  // skipped, so the input passes through.
  if (!SearchW.IsEmpty()) output.Replace(SearchW, ReplaceW);
  return true;
}

CStringW CFileRenameRule::GetDescription() const {
  static const char16_t* const names[] = {
      u"Remove spaces",
      u"Remove non-alphanumeric characters",
      u"Replace spaces with underscores",
      u"Replace non-alphanumerics with underscores",
      u"Remove duplicate underscores",
      u"Remove duplicate spaces",
      u"Remove leading non-alphanumeric characters",
  };
  // Goes by RuleIndex and not by the texts, so the index must be kept in step with them.
  if (RuleIndex >= 1 && RuleIndex <= 7) return names[RuleIndex - 1];
  if (RuleIndex == 8 || RuleIndex == 9) {
    CStringW text;
    text.Format(u"Replace %s with %s", SearchW.GetString(), ReplaceW.GetString());
    return text;
  }
  return u"No rule defined";
}

namespace {

// Older files keep the texts as narrow texts under "Search" and "Replace";
// those win when present.
const auto kRenameRuleFields = std::tuple{
    TextField("SearchW", &CFileRenameRule::SearchW),
    TextField("ReplaceW", &CFileRenameRule::ReplaceW),
    BoolField("UseRegex", &CFileRenameRule::UseRegex, false),
    IntField("RuleIndex", &CFileRenameRule::RuleIndex, 0),
};

}  // namespace

bool CFileRenameRule::SaveToCab(ASCab cab) const {
  SaveFields(kRenameRuleFields, *this, cab);
  return true;
}

bool CFileRenameRule::LoadFromCab(ASConstCab cab) {
  LoadFields(kRenameRuleFields, *this, cab);
  // The narrow "Search" key decides for both texts.
  if (ASCabKnown(cab, "Search")) {
    CabGetText(SearchW, "Search", cab);
    CabGetText(ReplaceW, "Replace", cab);
  }
  return true;
}

namespace {

CStringA RuleKey(int i) {
  CStringA key;
  key.Format("Rule%d", i);
  return key;
}

}  // namespace

void SaveRenameRulesToCab(const CFileRenameRuleArray& rules, ASCab cab) {
  int count = static_cast<int>(rules.GetSize());
  ASCabPutInt(cab, "NumRenameRules", count);
  for (int i = 0; i < count; ++i) {
    HostCab sub(ASCabNew());
    // release passes the sub-cabinet to cab; one that is not stored is freed by its HostCab.
    if (rules[i].SaveToCab(sub.get())) ASCabPutCab(cab, RuleKey(i), sub.release());
  }
}

void LoadRenameRulesFromCab(CFileRenameRuleArray& rules, ASConstCab cab) {
  rules.RemoveAll();
  int count = ASCabGetInt(cab, "NumRenameRules", 0);
  int entries = ASCabNumEntries(cab);
  if (count > entries) count = entries;
  for (int i = 0; i < count; ++i) {
    ASConstCab sub = ASCabGetCab(cab, RuleKey(i));
    if (!sub) continue;
    CFileRenameRule rule;
    rule.LoadFromCab(sub);
    rules.Add(rule);
  }
}
