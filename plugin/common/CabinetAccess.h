// Settings records save themselves into host cabinets and load themselves
// from them through these helpers, and settings files are cabinets streamed
// to and from files.
//
// Conventions: a rectangle is a sub-cabinet with the doubles "Left",
// "Right", "Top", "Bottom"; a list is a sub-cabinet with "NumItems" and one
// text per item under "0", "1", ...; a map is a sub-cabinet with "NumItems"
// = twice the number of pairs, key i under "2i" and its value under "2i+1".
#pragma once
#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

// Readers. List and map readers empty the container first and answer
// false (container left empty) when the sub-cabinet is missing.
bool CabGetRect(const char* name, ASConstCab cab, ASFixedRect& rect);
// A fixed-point number kept as a double (out-of-range values are clamped,
// not-a-number reads 0).
ASFixed CabGetFixed(const char* key, ASConstCab cab, double defaultValue);
bool CabGetStringArray(const char* name, ASConstCab cab, CStringArray& list);
bool CabGetTextArray(const char* name, ASConstCab cab, CStringArrayW& list);
bool CabGetStringMap(const char* name, ASConstCab cab, CMapStringToString& map);
bool CabGetTextMap(const char* name, ASConstCab cab, CMapStringToStringW& map);
bool CabGetTextIntMap(const char* name, ASConstCab cab, CMapStringWToInt& map);
void CabGetString(CStringA& out, const char* key, ASConstCab cab, const char* defaultText = nullptr);
void CabGetText(CStringW& out, const char* key, ASConstCab cab, const char16_t* defaultText = nullptr);

// Writers. Sub-cabinets replace an older entry of the same name.
bool CabPutRect(const char* name, ASCab cab, const ASFixedRect& rect);
void CabPutFixed(const char* key, ASCab cab, ASFixed value);
bool CabPutStringArray(const char* name, ASCab cab, const CStringArray& list);
bool CabPutTextArray(const char* name, ASCab cab, const CStringArrayW& list);
bool CabPutStringMap(const char* name, ASCab cab, const CMapStringToString& map);
bool CabPutTextMap(const char* name, ASCab cab, const CMapStringToStringW& map);
bool CabPutTextIntMap(const char* name, ASCab cab, const CMapStringWToInt& map);
bool CabPutTextA(const char* key, ASCab cab, const char* text);
bool CabPutText(const char* key, ASCab cab, const char16_t* text);
bool CabPutHostString(ASCab cab, const char* key, const char* text);

// Settings files, named by wide paths. The reader answers a new cabinet the
// caller destroys, or nullptr for a missing, unreadable or damaged file;
// the writer leaves the cabinet with the caller. A write given what the
// file already holds (unchanged since ReadCabFromFile read it) leaves the
// file untouched. ReadCabFromFile reads again, after a short pause, a file
// that another program changed while it was read, a few times at most, and
// says how the read ended.
enum class CabFileRead {
  Read,        // a cabinet was read
  Missing,     // no file under the name
  Unreadable,  // there, and does not read although it stood still meanwhile
  Unsettled,   // did not read, and had changed too lately at every look
};
ASCab ReadCabFromFile(const char16_t* path, CabFileRead* how = nullptr);
bool WriteCabToFile(const char16_t* path, ASConstCab cab);
// ReadCabFromFile keeps the last file's parse to answer an unchanged file
// again; this lets it go (at unload, before the host goes).
void ForgetLastReadCab();
