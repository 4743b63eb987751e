#include "common/LookupTable.h"

#include <algorithm>

#include "common/RegularExpression.h"
#include "common/StringParser.h"
#include "common/StringUtils.h"

namespace {

// Besides the ',', every character that would change how the line reads
// back is written as an entity: a quote, a line end, and "&#" itself, so
// that any key and value come back exactly.
CStringW EncodeField(const CStringW& field) {
  CStringW text = field;
  text.Replace(u"&#", u"&#38;#");
  EncodeCharAsEntity(u',', text);
  EncodeCharAsEntity(u'"', text);
  EncodeCharAsEntity(u'\r', text);
  EncodeCharAsEntity(u'\n', text);
  return text;
}

}  // namespace

void CopyStringMap(const CMapStringToStringW& source, CMapStringToStringW& target) {
  if (&source == &target) return;
  target.RemoveAll();
  for (auto* pair = source.PGetFirstAssoc(); pair; pair = source.PGetNextAssoc(pair)) target[pair->key] = pair->value;
}

bool CLookupTable::Lookup(const CStringW& key, CStringW& value) const {
  value.Empty();
  CStringW lookupKey = key;
  if (SearchAndReplaceBeforeLookup && !SearchRegexBeforeLookup.IsEmpty()) {
    CRegularExpression re;
    if (re.CompileW(SearchRegexBeforeLookup, 0)) re.ReplaceW(ReplaceRegexBeforeLookup, key, lookupKey);
  }
  return m_Map.Lookup(lookupKey, value) != 0;
}

void CLookupTable::GetLines(CStringArrayW& lines) const {
  lines.RemoveAll();
  for (auto* pair = m_Map.PGetFirstAssoc(); pair; pair = m_Map.PGetNextAssoc(pair)) {
    lines.Add(EncodeField(pair->key) + u"," + EncodeField(pair->value) + u"\n");
  }
}

void CLookupTable::GetText(CStringW& text) const {
  CStringArrayW lines;
  GetLines(lines);
  text.Empty();
  for (const auto& line : lines) text += line;
}

void CLookupTable::GetSortedText(CStringW& text) const {
  CStringArrayW lines;
  GetLines(lines);
  SortStringArray(lines, 0);
  text.Empty();
  for (const auto& line : lines) text += line;
}

void CLookupTable::SetText(const CStringW& text) {
  m_Map.RemoveAll();
  m_Map.InitHashTable(static_cast<UINT>(std::max(929, text.GetLength() / 10)));
  CStringArrayW lines;
  SplitString(text, u"\r\n", lines);
  // A line ending in the separator has an empty value: "k," maps k to
  // the empty text, as GetText writes it.
  StringParserOptions options = DefaultStringParserOptions;
  options.SkipEmptyLastToken = 0;
  CStringParser parser;
  for (const auto& line : lines) {
    if (parser.Parse(line, options) < 2) continue;
    CStringW key = parser[0];
    CStringW value = parser[1];
    DecodeCharEntities(key);
    DecodeCharEntities(value);
    m_Map[key] = value;
  }
}

void CLookupTable::Copy(const CLookupTable& other) {
  CopyStringMap(other.m_Map, m_Map);
  SearchAndReplaceBeforeLookup = other.SearchAndReplaceBeforeLookup;
  SearchRegexBeforeLookup = other.SearchRegexBeforeLookup;
  ReplaceRegexBeforeLookup = other.ReplaceRegexBeforeLookup;
}
