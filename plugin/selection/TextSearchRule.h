// One text search order (CTextSearchRule): what to look for, on which pages
// and in which area and fonts, how each hit is reported and what the caller
// attaches to it; and one hit of a search (CFindTextEntryW).
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "common/RegularExpression.h"
#include "document/PageSelection.h"
#include "mfc/Collections.h"
#include "selection/FontFilter.h"

struct CFindTextEntryW {
  int Page = 0;            // zero-based page index
  CStringW Text;           // the matched text, or its formatted form
  CStringW Source;         // the searched document's path, or the search pattern
  int ItemIndex = -1;      // the search term's index; -1 for rule hits
  INT_PTR UserValue = 0;   // the search term's user value; 0 for rule hits
  ASFixedRect Location{};  // bounding box of the hit's quads in page space
  int ExtraIndex = -1;
};
typedef CArray<CFindTextEntryW, const CFindTextEntryW&> CFindTextEntryWArray;

class CTextSearchRule {
 public:
  CTextSearchRule();
  CTextSearchRule(const CTextSearchRule& other);
  CTextSearchRule& operator=(const CTextSearchRule& other);
  ~CTextSearchRule();

  void Reset();
  void Copy(const CTextSearchRule& other);
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  bool SaveToSubCab(LPCSTR key, ASCab parent) const;
  bool LoadFromSubCab(LPCSTR key, ASConstCab parent);
  // The page selection resolved on the document (a whole-document
  // selection first drops any odd/even subset); Resolve's answer.
  int ResolvePageRange(PDDoc doc);

  bool MatchCase = false;
  bool WholeWords = false;
  bool CountLineEnds = false;
  bool UseRegExp = true;
  CPageSelection PageRange;
  CStringW RegExp;
  CStringW Format;
  int UserData = 0;
  CStringW Description;
  CFontFilter FontFilter;
  ASFixedRect Area{};  // view space, origin at the page's top left
  bool UseArea = false;
  CStringW ActionCode;
  bool ExecuteCode = false;
  bool StopSearchOnMatch = false;
  bool CopyFile = false;
  CStringW CopyFolder;
  CStringW Suffix;
  CStringW Prefix;
  ASCab CustomFields = nullptr;  // owned
  CRegularExpression Expression;
  CFindTextEntryWArray Hits;
  // Working state of the callers; emptied by Reset, not carried by Copy.
  CMapStringToStringW WorkingMap;
  CStringArrayW WorkingList;

 private:
  void ReleaseCustomFields();
};
typedef CArray<CTextSearchRule, const CTextSearchRule&> CTextSearchRuleArray;
