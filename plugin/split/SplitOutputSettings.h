// Every choice of a split that is neither security nor file naming: how the
// output documents are found for each split method, what is done to each
// output before it is saved, which files are written afterwards and which
// scripts run. Fields are named after their settings keys.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "document/PageRanges.h"
#include "document/TextQuery.h"
#include "mfc/Collections.h"
#include "selection/TextSearchRule.h"

extern const char16_t kDefaultPreprocessingScript[];

class CSplitOutputSettings {
 public:
  CSplitOutputSettings();

  // Empties the cabinet and writes every key.
  bool SaveToCab(ASCab cab) const;
  // Reads every key; a missing key takes its reader's default, which is not
  // always the constructor's ("MaxPagesPerDocument" reads 1). Damaged rule
  // items are skipped.
  bool LoadFromCab(ASConstCab cab);

  bool Linearize = false;
  bool RemovePageLabels = false;
  bool TransferBookmarks = false;
  bool UpdateLinks = false;
  bool CreateHTMLIndex = false;
  bool CreateCoverPage = false;
  bool PreserveFileVersion = false;
  int HTMLIndexNaming = 0;
  bool OpenOutputDocumentsInViewer = false;
  int EqualPagesNumber = 1;
  int StartBookmarkLevel = 1;
  int EndBookmarkLevel = 1;
  int SeparatorType = 0;
  CTextQuery SeparatorQuery;
  CTextQuery TextChangeQuery;
  int BlankImageThreshold = 40;
  int MaxAllowedFileSize = 2000000;
  bool ExtractNPagesPerDocument = false;
  int MaxPagesPerDocument = 100;
  bool PadToEvenNumberOfPages = false;
  bool DeletFirstPage = false;
  bool DeleteLastPage = false;
  bool DeleteNonLocalBookmarks = true;
  CStringW JavaScriptCode;
  bool ExecuteCode = false;
  CStringW PreprocessingScript;
  bool ApplyPreprocessingScript = false;
  bool UseDocumentSpecificSettings = false;
  // Rules that pick a settings profile: the expression identifies the
  // document, the description holds the profile's path.
  CTextSearchRuleArray DocumentSpecificRules;
  bool AllowDuplicateSplitPages = false;
  CStringA WSHCode;
  CStringA WSHLanguage;
  bool ExecuteWHS = false;
  CStringW CoverDocumentPath;
  bool InsertCoverDocument = false;
  CStringW AppendDocumentPath;
  bool AppendDocument = false;
  bool ExcludePages = false;
  CGroupOfPageRanges ExcludePageRanges;
};
