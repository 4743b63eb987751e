// Settings of deleting and extracting the pages on which search terms
// occur: the terms (one per line) with their matching options, the stub
// that may replace a deleted page, and how the extracted document is named.
// Stored in cabinets and in ".textsearch" settings files.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class COutputNameClaims;

class CTextSearchExtractSettings {
 public:
  CTextSearchExtractSettings() { Reset(); }

  void Reset();
  void SaveToCab(ASCab cab) const;
  void LoadFromCab(ASConstCab cab);
  bool SaveToFile(const CStringW& path) const;
  // False (the record unchanged) when the file holds no settings.
  bool LoadFromFile(const CStringW& path);
  // The extract's path for a source file name: false when no output folder
  // is set. A trailing separator is added to OutputFolder itself. Given the
  // source's path, a name that would be the source itself is made unique.
  bool GetOutputPath(const CStringW& inputName, CStringW& output, const CStringW& sourcePath = CStringW());

  CStringW SearchList;
  bool UseRegex;
  bool MatchCase;
  bool WholeWords;
  bool ReplaceWithStub;
  bool DeleteExtractedPages;
  bool AllowDuplicates;
  bool HighlightWords;
  bool OverwriteExistingFiles;
  bool IgnoreLineBreaks;
  bool ExtractDuplicates;
  CStringW StubMessage;
  CStringW OutputFolder;
  CStringW Prefix;
  CStringW Suffix;
};

// Folder + prefix + name + suffix + ".pdf", made unique unless existing
// files may be overwritten, and always when it would be the source. With
// claims, the name is claimed (COutputNameClaims), so that runs saving into
// the folder at once never take the same one, and overwriting replaces only
// a file that stood there before the run; `kept`, when given, receives the
// line that says a file was kept for that (COutputNameClaims::KeptLine).
CStringW MakeExtractPath(const CTextSearchExtractSettings& settings, const CStringW& folder, const CStringW& name,
                         const CStringW& sourcePath, COutputNameClaims* claims = nullptr, CStringW* kept = nullptr);
