// The choices of assigning page labels by text search, kept for the life
// of the process: the numbering styles looked for, the custom pattern,
// what is put around a found label, and the page areas searched. They join
// into one pattern for the search and are kept in ".plabels" profiles.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CPageLabelSearchSettings;

class CPageLabelSettings {
 public:
  bool FindRegularNumbers = true;
  bool FindRoman = false;
  bool FindAlpha1 = false;
  bool FindAlpha2 = false;
  bool FindAlphaWithBrackets = false;
  bool FindCustom = false;
  CStringW CustomPattern;
  CStringW Prefix;
  CStringW Suffix;
  bool AppendToExisting = false;
  bool RemoveSpaces = false;
  CArray<ASFixedRect, const ASFixedRect&> Areas;

  CPageLabelSettings() = default;
  CPageLabelSettings(const CPageLabelSettings& other) { *this = other; }
  CPageLabelSettings& operator=(const CPageLabelSettings& other);

  // One alternative per chosen style, in a fixed order, joined with "|";
  // empty when no style is chosen.
  CStringW JoinPattern() const;
  // The record the search reads: the joined pattern, case-blind, not
  // bounded to whole words.
  void ToSearchSettings(CPageLabelSearchSettings& search) const;

  // A profile: every value at the top level, the areas under "Area1"...
  bool SaveToFile(const CStringW& path) const;
  // False when the file holds no settings (the values stay as they were).
  bool LoadFromFile(const CStringW& path);
  void SaveToCab(ASCab cab) const;
  void LoadFromCab(ASConstCab cab);
};

CPageLabelSettings& GetPageLabelSettings();
