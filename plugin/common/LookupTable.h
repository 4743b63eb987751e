// Key-to-value tables with which output names and file renaming replace
// found text, and their text form: one "key,value" line per entry, a ','
// inside a key or value written "&#44;".
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

// Empties the target and copies every entry of the source into it.
void CopyStringMap(const CMapStringToStringW& source, CMapStringToStringW& target);

class CLookupTable {
 public:
  CLookupTable() = default;
  virtual ~CLookupTable() = default;

  // The value of the key, after the key's search-and-replace when that is
  // on and its expression compiles. Keys compare exactly.
  bool Lookup(const CStringW& key, CStringW& value) const;
  // Lines "key,value\n" in the map's order, or sorted by code unit.
  void GetText(CStringW& text) const;
  void GetSortedText(CStringW& text) const;
  // Replaces all entries by the lines of the text; lines with fewer than
  // two fields are skipped.
  void SetText(const CStringW& text);
  void Copy(const CLookupTable& other);

  CMapStringToStringW m_Map;
  bool SearchAndReplaceBeforeLookup = false;
  CStringW SearchRegexBeforeLookup;
  CStringW ReplaceRegexBeforeLookup;

 private:
  void GetLines(CStringArrayW& lines) const;
};
