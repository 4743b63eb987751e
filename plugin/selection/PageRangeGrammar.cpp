#include "selection/PageRangeGrammar.h"

#include <climits>
#include <string>

#include "DialogIds.h"
#include "common/QuirnelApp.h"
#include "common/RegularExpression.h"
#include "common/StringParser.h"
#include "mfc/Wnd.h"

namespace {

// How the last page-range import matched its texts.
struct ImportMatching {
  bool matchCase = false;
  bool wholeWords = false;
};

// The largest page number an item may give: one more than it must still be
// an int, as the range computations step one page past the span's end.
constexpr long long kMaxPageNumber = INT_MAX - 1;

enum class Reader { Import, Dialog };

bool IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Trimmed of blanks at both ends; a zero character inside is kept, to be
// refused as the character it is.
CStringW Trimmed(const CStringW& text) {
  const std::u16string& s = text.GetStdString();
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return CStringW(s.substr(b, e - b));
}

// The text with its zero characters turned into U+FFFD, so that nothing
// after them is lost or misread by what reads up to a terminator.
CStringW WithoutZeros(const CStringW& text) {
  std::u16string s = text.GetStdString();
  for (char16_t& c : s)
    if (c == 0) c = 0xFFFD;
  return CStringW(s);
}

// A range whose pages a text query finds when the split runs.
void AppendQueryRange(CRangeOfPagesList& ranges, const CStringW& text, bool regex, bool matchCase, bool wholeWords) {
  CRangeOfPages range;
  range.Query.Enable = true;
  range.Query.Target = kQueryTargetSetOfPages;
  range.Query.FirstPageQuery.Pattern = WithoutZeros(text);
  range.Query.FirstPageQuery.UseRegExp = regex;
  range.Query.FirstPageQuery.UseAreaFilter = false;
  range.Query.FirstPageQuery.MatchCase = matchCase;
  range.Query.FirstPageQuery.WholeWords = wholeWords;
  ranges.Add(range);
}

// Reads an unsigned decimal number at pos: digits only, no sign, no wrap.
// Answers 0 when there are no digits, -1 when the number is too large,
// 1 when read.
int ReadNumber(const std::u16string& s, size_t& pos, long long& value) {
  if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return 0;
  value = 0;
  bool tooLarge = false;
  for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) {
    if (!tooLarge) value = value * 10 + (s[pos] - '0');
    if (value > INT_MAX) tooLarge = true;
  }
  return tooLarge ? -1 : 1;
}

// A numeric item ("5", "1-5", "8-4", "1-10E", "1-10D", "2-1L", "5L").
bool ParseNumericItem(Reader reader, const CStringW& trimmed, CRangeOfPagesList& ranges, CStringArrayW* errors,
                      int pageCount) {
  std::u16string s;
  for (int i = 0; i < trimmed.GetLength(); ++i)
    if (!IsBlank(trimmed[i])) s += trimmed[i];
  for (char16_t c : s) {
    bool allowed = (c >= '0' && c <= '9') || c == 'E' || c == 'D' || c == 'L' || c == '-' || c == '"';
    if (!allowed) {
      if (errors) errors->Add(u"Invalid character encountered in the page range description.");
      return false;
    }
  }
  size_t pos = 0;
  long long first = 1, second = 1;
  if (ReadNumber(s, pos, first) != 1 || first == 0) return false;
  int read = 1;
  if (pos < s.size() && s[pos] == '-') {
    ++pos;
    // A hyphen promises a second number; "1--5" and "1-" fail here.
    if (ReadNumber(s, pos, second) != 1) return false;
    read = 2;
  }
  // What follows the numbers is at most one option letter: "1-2-3" is not
  // the range 1-2, and a number after the range must not be dropped unseen.
  if (s.size() - pos > 1 || (pos < s.size() && s[pos] != 'E' && s[pos] != 'D' && s[pos] != 'L')) return false;
  const char16_t last = s.empty() ? u'\0' : s.back();
  unsigned options = kRangeAllPages;
  if (read == 1) {
    second = first;
    if (reader == Reader::Import && last == 'L') options = kRangeAllPages | kRangeFromLast;
  } else {
    if (second == 0) return false;
    if (last == 'D') options = kRangeOddPages;
    else if (last == 'E') options = kRangeEvenPages;
    else if (last == 'L') options = kRangeAllPages | kRangeFromLast;
  }
  long long lo = first < second ? first : second;
  long long hi = first < second ? second : first;
  if (hi > kMaxPageNumber) return false;
  int count = static_cast<int>(hi - lo + 1);
  int start;
  if (options & kRangeFromLast) {
    start = static_cast<int>(hi - 1);
    if (first < second) options |= kRangeReverse;
  } else {
    start = static_cast<int>(lo - 1);
    if (second < first) options |= kRangeReverse;
  }
  if (reader == Reader::Dialog && pageCount > 0) {
    long long checked = (options & kRangeFromLast) ? lo : hi;
    if (checked > pageCount) {
      AfxMessageBox(u"Page number exceeds a total page count for the current document.\nPlease enter a smaller number.",
                    MB_OK);
      return false;
    }
  }
  AddPageRange(ranges, start, count, options);
  return true;
}

}  // namespace

void SetPageRangeImportDefaults(bool matchCase, bool wholeWords) {
  GetRemembered<ImportMatching>() = ImportMatching{matchCase, wholeWords};
}
bool GetPageRangeImportMatchCase() { return GetRemembered<ImportMatching>().matchCase; }
bool GetPageRangeImportWholeWords() { return GetRemembered<ImportMatching>().wholeWords; }

bool ParsePageRangeItem(CRangeOfPagesList& ranges, const CStringW& item, CStringArrayW& errors) {
  CStringW t = Trimmed(item);
  if (t.IsEmpty()) {
    errors.Add(u"Empty page range description string.");
    return false;
  }
  const char16_t mark = t[0];
  if (mark == '"' || mark == '\'') {
    if (t.GetLength() < 2 || t[t.GetLength() - 1] != mark) return false;
    CStringW text = t.Mid(1, t.GetLength() - 2);
    if (text.IsEmpty()) return false;
    AppendQueryRange(ranges, text, false, GetPageRangeImportMatchCase(), GetPageRangeImportWholeWords());
    return true;
  }
  if (t.Left(6) == u"Regex=") {
    CStringW pattern = t.Mid(6);
    // A pattern that does not compile would find nothing without a word
    // when the split runs: it fails here, where the user sees the item.
    if (pattern.IsEmpty() || !IsValidRegularExpression(WithoutZeros(pattern))) return false;
    AppendQueryRange(ranges, pattern, true, GetPageRangeImportMatchCase(), GetPageRangeImportWholeWords());
    return true;
  }
  return ParseNumericItem(Reader::Import, t, ranges, &errors, -1);
}

bool ParsePageRanges(CRangeOfPagesList& ranges, const CStringW& text, LPCWSTR separators, CStringArrayW& errors) {
  CStringW line = Trimmed(text);
  if (line.IsEmpty()) return false;
  StringParserOptions options = DefaultStringParserOptions;
  options.Separator = separators && *separators ? *separators : u',';
  options.Quote = u'"';
  options.Escape = 0;
  options.CollapseSeparators = 0;
  options.SkipEmptyLastToken = 1;
  options.KeepQuotes = 1;
  CStringParser parser;
  int count = parser.Parse(WithoutZeros(line), options);
  if (count <= 0) return false;
  for (int i = 0; i < count; ++i) {
    CStringW item(parser.GetToken(i));
    if (!ParsePageRangeItem(ranges, item, errors)) {
      CStringW message;
      message.Format(u"One of the pages (or page ranges) is not correctly specified. Please check item number %d (%s).",
                     i + 1, item.GetString());
      errors.Add(message);
      return false;
    }
  }
  return true;
}

bool ParsePageRangeEntry(CDialogEnterPageRanges& dialog, const CStringW& item) {
  CStringW t = Trimmed(item);
  if (t.IsEmpty()) return false;
  if (t[0] == '"' || t[0] == '\'') {
    CStringW rest = t.Mid(1);
    int end = 0;
    while (end < rest.GetLength() && rest[end] != '"' && rest[end] != '\'') ++end;
    CStringW text = rest.Left(end);
    if (text.IsEmpty()) return false;
    AppendQueryRange(dialog.OutputDocument.Ranges, text, false, false, false);
    return true;
  }
  return ParseNumericItem(Reader::Dialog, t, dialog.OutputDocument.Ranges, nullptr, dialog.PageCount);
}

BEGIN_MESSAGE_MAP(CDialogEnterPageRanges, CDialog)
ON_COMMAND(IDOK, &CDialogEnterPageRanges::OnOK)
END_MESSAGE_MAP()

CDialogEnterPageRanges::CDialogEnterPageRanges(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

BOOL CDialogEnterPageRanges::OnInitDialog() {
  CDialog::OnInitDialog();
  m_separateDocuments.EnableWindow(EnableSeparateDocuments);
  return TRUE;
}

void CDialogEnterPageRanges::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SEPARATE_DOCUMENTS, m_separateDocuments);
  DDX_Text(dx, IDC_PAGE_RANGES, PageText);
  DDX_Check(dx, IDC_SEPARATE_DOCUMENTS, SeparateDocuments);
}

void CDialogEnterPageRanges::OnOK() {
  if (!UpdateData(TRUE)) return;
  PageText = Trimmed(PageText);
  Items.RemoveAll();
  OutputDocument.Clear();
  // Cut at every comma; quotation marks protect nothing here.
  const std::u16string& text = PageText.GetStdString();
  size_t from = 0;
  while (from <= text.size()) {
    size_t comma = text.find(u',', from);
    if (comma == std::u16string::npos) comma = text.size();
    std::u16string item = text.substr(from, comma - from);
    if (!item.empty()) Items.Add(CStringW(std::move(item)));
    from = comma + 1;
  }
  if (Items.GetSize() == 0) {
    AfxMessageBox(u"Please enter at least one valid page number or page range.", MB_OK);
    return;
  }
  for (INT_PTR i = 0; i < Items.GetSize(); ++i) {
    if (!ParsePageRangeEntry(*this, Items[i])) {
      CStringW message;
      message.Format(
          u"One of the pages (or page ranges) is not correctly specified.\nPlease check item number %d (%s).",
          static_cast<int>(i + 1), Items[i].GetString());
      AfxMessageBox(message, MB_OK);
      return;
    }
  }
  EndDialog(IDOK);
}
