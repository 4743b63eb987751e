// What to look for in page text: one search pattern with its matching
// options, area, output format and separator options (CTextQuery), and the
// query by which a page range is found in a document at split time
// (CPageRangeQuery).
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CTextQuery {
 public:
  CTextQuery() = default;

  void Copy(const CTextQuery& other) { *this = other; }
  // The text with every match replaced by Format when UseFormat is set;
  // false (out empty) when the pattern does not compile, false (out = the
  // text) when no format applies or it gives nothing.
  bool ApplyFormat(const CStringW& text, CStringW& out) const;
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  // The key of the first stored setting that differs from the other's, or
  // nullptr when all agree.
  const char* FirstDifferentSetting(const CTextQuery& other) const;

  CStringW Description;
  CStringW Pattern;
  CStringW Format;
  bool UseFormat = false;
  bool UseRegExp = false;
  bool WholeWords = false;
  bool MatchCase = false;
  bool PrevBreakPage = false;
  bool UseAreaFilter = false;
  ASFixed AreaLeft = 0;
  ASFixed AreaTop = 0;
  ASFixed AreaRight = 0;
  ASFixed AreaBottom = 0;
  bool ExcludeSeparatorPages = false;
  bool CombineIntoOneDocumentBasedOnText = false;
  bool IncludePagesBeforeFirstMatch = true;
  bool AllowDuplicateSplitPages = false;
  bool StopRunningOtherQueries = false;
};

class CRegularExpression;

// Compiles the query's pattern with its matching options (CompileQuery's rules).
bool CompileQueryW(CRegularExpression& regex, const CTextQuery& query);

enum {
  kQueryTargetSinglePage = 0,
  kQueryTargetSetOfPages = 1,
  kQueryTargetPageElements = 2,
  kQueryTargetPageRanges = 3
};

class CPageRangeQuery {
 public:
  // At most this many page-element kinds are read from a cabinet.
  static constexpr int kMaxAttributes = 100;

  bool IsValid() const;
  void Copy(const CPageRangeQuery& other);
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);

  bool Enable = false;
  int Target = kQueryTargetSetOfPages;
  CTextQuery FirstPageQuery;
  CTextQuery LastPageQuery;
  bool ExcludeLastPage = false;
  CDWordArray PageAttributeArray;
};
