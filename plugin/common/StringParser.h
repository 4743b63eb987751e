// Cutting text into pieces: the tokenizer that knows quotes and escapes,
// splitting at a set of delimiter characters, and delimited lists turned
// into sets of words.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

// Six fields in this order. The three characters are wide so that any
// separator a user picks works; the flags are bytes.
struct StringParserOptions {
  WCHAR Separator;          // ends a token
  WCHAR Quote;              // 0 for none
  WCHAR Escape;             // 0 for none
  BYTE CollapseSeparators;  // a run of separators counts as one
  BYTE SkipEmptyLastToken;  // no empty token after a final separator
  BYTE KeepQuotes;          // quote characters stay in the tokens
};

// ',', '"', no escape, no collapsing, no empty last token, quotes dropped.
extern const StringParserOptions DefaultStringParserOptions;

class CStringParser {
 public:
  CStringParser() = default;
  CStringParser(const CStringParser&) = delete;
  CStringParser& operator=(const CStringParser&) = delete;
  virtual ~CStringParser() { Free(); }

  // The number of tokens; 0 for a missing or empty text, and 0 with the
  // last error ERROR_OUTOFMEMORY when the token block cannot be allocated.
  int Parse(LPCWSTR text, const StringParserOptions& options);
  void Free();

  int GetCount() const { return m_count; }
  // Token 0 .. count - 1; valid until the next Parse or Free.
  LPCWSTR GetToken(int index) const;
  LPCWSTR operator[](int index) const { return GetToken(index); }

 private:
  // One pass over the text. Without a block it only counts tokens and
  // characters (terminators included); with one it also fills it.
  void Scan(LPCWSTR text, const StringParserOptions& options, char16_t** pointers, char16_t* chars, int& tokenCount,
            int& charCount);

  void* m_block = nullptr;
  char16_t** m_tokens = nullptr;
  int m_count = 0;
  bool m_inQuotes = false;
};

// Empties the array, then adds every maximal run of characters that are not
// delimiters; true when at least one was added.
bool SplitString(const CStringW& text, LPCWSTR delimiters, CStringArrayW& out);
bool SplitStringA(const CString& text, LPCSTR delimiters, CStringArray& out);

// Every token of the list becomes a key with an empty value, control
// characters turned to spaces and white space trimmed.
void AddDelimitedItemsToMap(LPCWSTR text, CMapStringToStringW& map, WCHAR separator, bool clear);
