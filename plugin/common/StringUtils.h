// Text operations shared by every subsystem: letter case, quoting, escaping,
// numeric character entities, clean-ups, small tests and sorting.
//
// Narrow texts (names ending in A) are UTF-8, the stand-in's ANSI code page;
// the narrow forms therefore work on whole characters, as the wide forms
// do, so that accented letters, CJK and emoji survive every operation.
#pragma once

#include <string>
#include <string_view>

#include "base/CString.h"
#include "mfc/Collections.h"

// Letter case. Modes: 1 lower, 2 upper, 3 title case; others leave the text.
void ChangeCase(CStringW& text, int mode);
void MakeLowerInvariant(CStringW& text);
void MakeUpperInvariant(CStringW& text);
WCHAR ToUpperInvariant(WCHAR ch);

// Quoting and escaping.
CStringW QuoteCsvField(const CStringW& text);
// QuoteCsvField's result appended to out.
void AppendQuotedCsvField(std::u16string& out, std::u16string_view text);
// The text behind an apostrophe when a spreadsheet would take it for a
// formula ("=", "@", TAB, or "+"/"-" not starting a plain number).
CStringW GuardSpreadsheetFormula(const CStringW& text);
bool IsSpreadsheetFormula(std::u16string_view text);
void QuoteDelimitedField(CStringW& text, WCHAR delimiter);
void EscapeJsonString(CStringW& text);
void EscapeXml(CStringW& text);
// EscapeXml's result appended to out.
void AppendEscapedXml(std::u16string& out, std::u16string_view text);
CString EscapeXmlA(const CString& text);
void UnescapeXml(CStringW& text);
CStringW EscapeHtml(const CStringW& text);
// EscapeHtml's result appended to out.
void AppendEscapedHtml(std::u16string& out, std::u16string_view text);
// Letters and digits (by Unicode) and the ASCII characters in `kept` stay;
// every other character becomes "&#N;" with its code point (a lone
// surrogate becomes U+FFFD).
CStringW EscapeHtmlKeeping(const CStringW& text, const char16_t* kept);
// EscapeHtmlKeeping's result appended to out.
void AppendEscapedHtmlKeeping(std::u16string& out, std::u16string_view text, const char16_t* kept);
CStringW EscapeUrl(const CStringW& text);
int EncodeCharAsEntity(WCHAR ch, CStringW& text);
int EncodeCharAsEntityA(char ch, CString& text);
int DecodeCharEntities(CStringW& text);

// Clean-ups.
void RemoveBlankLines(CStringW& text);
void RemoveInvalidXmlChars(const CStringW& text, CStringW& out);
bool RemoveNonAlphanumericChars(CStringW& text);
bool ReplaceNonPrintableChars(CStringW& text, WCHAR replacement);
void ControlCharsToSpaces(CStringW& text);
bool KeepFirstLine(CStringW& text);
// The words the text starts with, as many as fit in `maxCharacters`
// characters: the text up to the end of the last whole word that fits
// (words are parted by white space), or, when its first word alone is
// longer, that word cut at a whole character (a surrogate pair is one
// character, and a combining mark goes with the character it marks). A
// text that fits comes back as it is; a cut one without white space at
// its end.
CStringW FirstWords(const CStringW& text, int maxCharacters);

// Tests.
bool IsControlChar(BYTE ch);
bool IsAsciiString(const CStringW& text);
bool IsAllDigitsA(const CString& text);
// A whole decimal integer: white space around it and a sign allowed,
// nothing else, and within the range of an int. False leaves the number.
bool ReadWholeNumber(const CStringW& text, int& number);
bool EqualFirstChars(LPCWSTR a, LPCWSTR b, int count);
bool MapHasKey(const CMapStringToStringW& map, LPCWSTR key);

// Sorting; order 1 is descending, any other value ascending. The compare
// functions take pointers to CStringW elements, qsort style.
int CompareOrdinalAscending(const void* a, const void* b);
int CompareOrdinalDescending(const void* a, const void* b);
int CompareNaturalAscending(const void* a, const void* b);
int CompareNaturalDescending(const void* a, const void* b);
void SortStringArray(CStringArrayW& array, int order);
void SortStringArrayNatural(CStringArrayW& array, int order);
// Whether the list holds the text, letters compared without case.
bool ContainsNoCase(const CStringArrayW& list, const CStringW& text);

// Bytes as text: two lower-case hexadecimal digits a byte, as digests and
// identifiers are shown in reports and listings.
CStringW HexDigits(const unsigned char* bytes, size_t count);
