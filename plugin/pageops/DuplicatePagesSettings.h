// Options of the search for duplicate and near-duplicate pages: text or
// appearance, the limits and similarity measure of the text comparison,
// the normalisation switches and the report options. Stored in cabinets,
// in the settings file under "DeleteDuplicatePages" and in ".duppages"
// profiles.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CDuplicatePagesSettings {
 public:
  CDuplicatePagesSettings();

  // Metric becomes 4 whatever the preset; presets 0 to 5 then set their
  // comparison values and switches, any other number changes nothing else.
  void SetPreset(unsigned preset);
  void SaveToCab(ASCab cab) const;
  void LoadFromCab(ASConstCab cab);
  // The key of the first stored setting that differs from the other's, or
  // nullptr when all agree.
  const char* FirstDifferentSetting(const CDuplicatePagesSettings& other) const;
  bool SaveToFile(const CStringW& path) const;
  // False (the record unchanged) when the file holds no settings.
  bool LoadFromFile(const CStringW& path);
  // Lower-cases and drops characters as the switches say; spaces and line
  // feeds always stay so that words keep their boundaries. Characters are
  // classified by Unicode, so letters of every script are letters.
  void NormalizeText(CStringW& text) const;
  // The comparison values as the settings dialog shows them.
  void GetDescription(CStringA& out) const;

  unsigned Mode;
  unsigned ConfigMode;
  unsigned Metric;
  bool IgnoreCase;
  bool IgnorePunct;
  bool IgnorePagesWithoutText;
  int IgnoreNonAlphanumeric;
  int MaxChars;
  int MaxWords;
  double MinSimilarity;
  double ImageSimilarity;
  bool SaveReport;
  CStringW ReportFile;
  bool SeparateReportFiles;
};

// The last-used settings of the process: read from the settings file when
// the plug-in starts, written back when it unloads.
CDuplicatePagesSettings& GetDuplicatePagesSettings();
