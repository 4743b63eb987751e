#include "selection/TextSearchRule.h"

#include "common/CabinetAccess.h"
#include "common/StringUtils.h"

CTextSearchRule::CTextSearchRule() {
  WorkingMap.InitHashTable(10);
  Reset();
}

CTextSearchRule::CTextSearchRule(const CTextSearchRule& other) : CTextSearchRule() { Copy(other); }

CTextSearchRule& CTextSearchRule::operator=(const CTextSearchRule& other) {
  Copy(other);
  return *this;
}

CTextSearchRule::~CTextSearchRule() { ReleaseCustomFields(); }

void CTextSearchRule::ReleaseCustomFields() {
  if (CustomFields) ASCabDestroy(CustomFields);
  CustomFields = nullptr;
}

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
  if (other.CustomFields) CustomFields = ASCabDup(other.CustomFields);
}

bool CTextSearchRule::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  ASCabPutBool(cab, "ExecuteCode", ExecuteCode);
  ASCabPutBool(cab, "UseRegExp", UseRegExp);
  ASCabPutBool(cab, "MatchCase", MatchCase);
  ASCabPutBool(cab, "WholeWords", WholeWords);
  ASCabPutBool(cab, "CountLineEnds", CountLineEnds);
  CabPutPageSelection(PageRange, "PageRange", cab);
  CabPutText("RegExp", cab, RegExp);
  CabPutText("Format", cab, Format);
  // Scripts are kept on one line: vertical tabs become spaces, line ends
  // character references.
  CStringW code = ActionCode;
  code.Replace(u"\v", u" ");
  EscapeXml(code);
  CabPutText("ActionCode", cab, code);
  ASCabPutInt(cab, "UserData", UserData);
  CabPutText("Description", cab, Description);
  FontFilter.SaveToCab(cab, "FontFilter");
  CabPutRect("Area", cab, Area);
  ASCabPutBool(cab, "UseArea", UseArea);
  ASCabPutBool(cab, "CopyFile", CopyFile);
  CabPutText("CopyFolder", cab, CopyFolder);
  CabPutText("Suffix", cab, Suffix);
  CabPutText("Prefix", cab, Prefix);
  ASCabPutBool(cab, "StopSearchOnMatch", StopSearchOnMatch);
  if (CustomFields)
    ASCabPutCab(cab, "CustomFields", ASCabDup(CustomFields));
  else
    ASCabRemove(cab, "CustomFields");
  return true;
}

bool CTextSearchRule::LoadFromCab(ASConstCab cab) {
  if (!cab) return false;
  ExecuteCode = ASCabGetBool(cab, "ExecuteCode", false);
  UseRegExp = ASCabGetBool(cab, "UseRegExp", true);
  MatchCase = ASCabGetBool(cab, "MatchCase", false);
  WholeWords = ASCabGetBool(cab, "WholeWords", false);
  CountLineEnds = ASCabGetBool(cab, "CountLineEnds", false);
  PageRange = CPageSelection();
  CabGetPageSelection(PageRange, "PageRange", cab);
  CabGetText(RegExp, "RegExp", cab, u"");
  CabGetText(Format, "Format", cab, u"");
  CabGetText(ActionCode, "ActionCode", cab, u"");
  // References first, then entities: an escaped "&" before "#10;" stays
  // the literal text "&#10;".
  DecodeCharEntities(ActionCode);
  ActionCode.Replace(u"\v", u" ");
  UnescapeXml(ActionCode);
  UserData = ASCabGetInt(cab, "UserData", 0);
  CabGetText(Description, "Description", cab, u"");
  FontFilter.LoadFromCab(cab, "FontFilter");
  Area = ASFixedRect{};
  CabGetRect("Area", cab, Area);
  UseArea = ASCabGetBool(cab, "UseArea", false);
  CopyFile = ASCabGetBool(cab, "CopyFile", false);
  CabGetText(CopyFolder, "CopyFolder", cab, u"");
  CabGetText(Suffix, "Suffix", cab, u"");
  CabGetText(Prefix, "Prefix", cab, u"");
  StopSearchOnMatch = ASCabGetBool(cab, "StopSearchOnMatch", false);
  ReleaseCustomFields();
  if (ASConstCab fields = ASCabGetCab(cab, "CustomFields")) CustomFields = ASCabDup(fields);
  return true;
}

bool CTextSearchRule::SaveToSubCab(LPCSTR key, ASCab parent) const {
  if (!key || !parent) return false;
  ASCab cab = ASCabNew();
  if (!cab) return false;
  SaveToCab(cab);
  ASCabPutCab(parent, key, cab);
  return true;
}

bool CTextSearchRule::LoadFromSubCab(LPCSTR key, ASConstCab parent) {
  ASConstCab cab = key && parent ? ASCabGetCab(parent, key) : nullptr;
  if (!cab) {
    Reset();
    return false;
  }
  return LoadFromCab(cab);
}

int CTextSearchRule::ResolvePageRange(PDDoc doc) {
  if (PageRange.PageSelection == 0) PageRange = CPageSelection();
  return PageRange.Resolve(doc) ? 1 : 0;
}
