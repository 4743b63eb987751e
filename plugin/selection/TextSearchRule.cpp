/*
 * Treats a text search rule as a value that can be reset, copied and stored in a host cabinet.
 * Simple members go through one field table that saving and loading share, so both use the same
 * keys and defaults; the page selection, script, font filter and custom fields are handled by hand
 * beside it. CustomFields is an owned cabinet, so a rule takes duplicates and releases its old
 * cabinet before it takes a new one. The sub-cabinet methods find or create the nested cabinet and
 * leave the fields to the direct ones.
 */
#include "selection/TextSearchRule.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/SettingsFields.h"
#include "common/StringUtils.h"

namespace {

// The page selection, the script, the font filter and the custom fields
// have forms of their own; a missing "Area" reads as an empty rectangle.
const auto kTextSearchRuleFields = std::tuple{
    BoolField("ExecuteCode", &CTextSearchRule::ExecuteCode, false),
    BoolField("UseRegExp", &CTextSearchRule::UseRegExp, true),
    BoolField("MatchCase", &CTextSearchRule::MatchCase, false),
    BoolField("WholeWords", &CTextSearchRule::WholeWords, false),
    BoolField("CountLineEnds", &CTextSearchRule::CountLineEnds, false),
    TextField("RegExp", &CTextSearchRule::RegExp, u""),
    TextField("Format", &CTextSearchRule::Format, u""),
    IntField("UserData", &CTextSearchRule::UserData, 0),
    TextField("Description", &CTextSearchRule::Description, u""),
    RectField("Area", &CTextSearchRule::Area),
    BoolField("UseArea", &CTextSearchRule::UseArea, false),
    BoolField("CopyFile", &CTextSearchRule::CopyFile, false),
    TextField("CopyFolder", &CTextSearchRule::CopyFolder, u""),
    TextField("Suffix", &CTextSearchRule::Suffix, u""),
    TextField("Prefix", &CTextSearchRule::Prefix, u""),
    BoolField("StopSearchOnMatch", &CTextSearchRule::StopSearchOnMatch, false),
};

}  // namespace

CTextSearchRule::CTextSearchRule() {
  WorkingMap.InitHashTable(10);
  Reset();
}

// Delegating first gives Copy a fully built object to overwrite. It also means the destructor runs
// if Copy throws, because the object counts as constructed once the delegated constructor returns.
CTextSearchRule::CTextSearchRule(const CTextSearchRule& other) : CTextSearchRule() { Copy(other); }

CTextSearchRule& CTextSearchRule::operator=(const CTextSearchRule& other) {
  Copy(other);
  return *this;
}

CTextSearchRule::~CTextSearchRule() { ReleaseCustomFields(); }

void CTextSearchRule::ReleaseCustomFields() {
  // Ownership passes to a local holder and the member is cleared, so a second call finds nothing
  // left to release.
  HostCab released(CustomFields);
  CustomFields = nullptr;
}

// Returns the settings to their defaults and empties the callers' working state. Hits and
// Expression are not touched here.
void CTextSearchRule::Reset() {
  MatchCase = WholeWords = CountLineEnds = false;
  UseRegExp = true;
  PageRange = CPageSelection();
  RegExp.Empty();
  Format.Empty();
  Description.Empty();
  ActionCode.Empty();
  CopyFolder.Empty();
  Suffix.Empty();
  Prefix.Empty();
  UserData = 0;
  FontFilter.Reset();
  Area = ASFixedRect{};
  UseArea = ExecuteCode = StopSearchOnMatch = CopyFile = false;
  WorkingList.RemoveAll();
  WorkingMap.RemoveAll();
  ReleaseCustomFields();
}

void CTextSearchRule::Copy(const CTextSearchRule& other) {
  // Without this check, assigning a rule to itself would release CustomFields below and then find
  // nothing left to duplicate.
  if (&other == this) return;
  MatchCase = other.MatchCase;
  WholeWords = other.WholeWords;
  CountLineEnds = other.CountLineEnds;
  UseRegExp = other.UseRegExp;
  PageRange = other.PageRange;
  RegExp = other.RegExp;
  Format = other.Format;
  UserData = other.UserData;
  Description = other.Description;
  FontFilter = other.FontFilter;
  Area = other.Area;
  UseArea = other.UseArea;
  ActionCode = other.ActionCode;
  ExecuteCode = other.ExecuteCode;
  StopSearchOnMatch = other.StopSearchOnMatch;
  CopyFile = other.CopyFile;
  CopyFolder = other.CopyFolder;
  Suffix = other.Suffix;
  Prefix = other.Prefix;
  Hits.Copy(other.Hits);
  // The copy compiles an expression of its own from the same pattern and
  // options: a compiled expression is never shared.
  if (other.Expression.IsCompiled()) Expression.CompileW(other.Expression.GetPattern(), other.Expression.GetOptions());
  ReleaseCustomFields();
  // Each rule needs a cabinet of its own, since both destructors release theirs. A source without
  // custom fields leaves the member null.
  if (other.CustomFields) CustomFields = ASCabDup(other.CustomFields);
}

bool CTextSearchRule::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  SaveFields(kTextSearchRuleFields, *this, cab);
  CabPutPageSelection(PageRange, "PageRange", cab);
  // Scripts are kept on one line: vertical tabs become spaces, line ends
  // character references.
  CStringW code = ActionCode;
  // Works on a local copy, so the script held by the rule keeps its vertical tabs and line ends
  // after saving.
  code.Replace(u"\v", u" ");
  EscapeXml(code);
  CabPutText("ActionCode", cab, code);
  FontFilter.SaveToCab(cab, "FontFilter");
  // The duplicate goes into the target and the rule keeps its own cabinet. Removing the key in the
  // other case matters when the target was saved to before: old custom fields would otherwise come
  // back on loading.
  if (CustomFields) ASCabPutCab(cab, "CustomFields", ASCabDup(CustomFields));
  else ASCabRemove(cab, "CustomFields");
  return true;
}

bool CTextSearchRule::LoadFromCab(ASConstCab cab) {
  if (!cab) return false;
  // The table gives this field no default of its own, so clearing it first keeps a previous area
  // from surviving the load.
  Area = ASFixedRect{};
  LoadFields(kTextSearchRuleFields, *this, cab);
  PageRange = CPageSelection();
  CabGetPageSelection(PageRange, "PageRange", cab);
  CabGetText(ActionCode, "ActionCode", cab, u"");
  // References first, then entities: an escaped "&" before "#10;" stays
  // the literal text "&#10;".
  DecodeCharEntities(ActionCode);
  // Runs after the decoding, so a vertical tab that came out of a character reference becomes a
  // space too.
  ActionCode.Replace(u"\v", u" ");
  UnescapeXml(ActionCode);
  FontFilter.LoadFromCab(cab, "FontFilter");
  ReleaseCustomFields();
  // The cabinet found still belongs to its parent, so the rule takes a duplicate that it can
  // release itself.
  if (ASConstCab fields = ASCabGetCab(cab, "CustomFields")) CustomFields = ASCabDup(fields);
  return true;
}

// Fills a new cabinet and hands it to the parent under the key. SaveToCab refuses only a null
// cabinet, which is ruled out just before, so its result needs no check.
bool CTextSearchRule::SaveToSubCab(LPCSTR key, ASCab parent) const {
  if (!key || !parent) return false;
  ASCab cab = ASCabNew();
  if (!cab) return false;
  SaveToCab(cab);
  ASCabPutCab(parent, key, cab);
  return true;
}

// A missing key, parent or entry resets the rule, so the caller gets defaults instead of the
// previous contents. LoadFromCab differs here: given a null cabinet, it leaves the rule as it was.
bool CTextSearchRule::LoadFromSubCab(LPCSTR key, ASConstCab parent) {
  ASConstCab cab = key && parent ? ASCabGetCab(parent, key) : nullptr;
  if (!cab) {
    Reset();
    return false;
  }
  return LoadFromCab(cab);
}

int CTextSearchRule::ResolvePageRange(PDDoc doc) {
  // This replaces the member itself, so a rule saved afterwards no longer holds the dropped
  // subset.
  if (PageRange.PageSelection == 0) PageRange = CPageSelection();
  return PageRange.Resolve(doc) ? 1 : 0;
}
