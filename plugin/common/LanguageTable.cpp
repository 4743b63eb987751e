#include "common/LanguageTable.h"

#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>

#include "HostAPI.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"

namespace {

std::unordered_map<std::string, CStringW>& Table() {
  static std::unordered_map<std::string, CStringW> table;
  return table;
}

// The file was read with a 512-byte line buffer: a longer line came in
// pieces of at most 511 bytes, each taken as a line of its own. Pieces end
// at character boundaries here.
constexpr int kLinePiece = 511;

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void ApplyLine(std::string_view line) {
  // The line end counted as one character in the original reading.
  if (line.empty()) return;
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.remove_prefix(start);
  if (line.empty() || line[0] == '#') return;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) return;
  // The cuts fall after ASCII bytes (a blank, the sign), so they are at
  // character boundaries: the bytes are taken as they stand.
  CString key(std::string(line.substr(0, equals)));
  key.TrimRight();
  CString value(std::string(line.substr(equals + 1)));
  value.TrimRight();
  if (key.IsEmpty()) return;
  // The file's bytes are UTF-8: the texts become wide as they are read.
  Table()[key.GetStdString()] = ToWide(value);
}

}  // namespace

bool LoadLanguageTable(LPCWSTR path) {
  CTextFileRead file;
  if (!path || !file.Open(path)) return false;
  CString line;
  try {
    while (file.ReadLineA(line)) {
      while (line.GetLength() > kLinePiece) {
        CString piece = line.Left(kLinePiece);
        ApplyLine(piece.GetStdString());
        line = line.Mid(piece.GetLength());
      }
      ApplyLine(line.GetStdString());
    }
  } catch (const CTextFileException&) {
    // A file that stops half way keeps the lines read before.
  }
  return true;
}

bool LoadLanguageFiles(LPCWSTR folder, CStringArrayW& missingMessages) {
  CStringW base = folder ? CStringW(folder) : GetModuleFolder();
  if (!base.IsEmpty() && base[base.GetLength() - 1] != u'/' && base[base.GetLength() - 1] != u'\\') base += u"/";
  bool all = true;
  for (const char16_t* name : {u"LanguageTable.lan", u"Folinar.lan"}) {
    if (!LoadLanguageTable(base + name)) {
      missingMessages.Add(CStringW(name) + u" file is missing. Please install correct version of the software.");
      all = false;
    }
  }
  return all;
}

void SetLangString(LPCSTR key, LPCWSTR text) { Table()[key ? key : ""] = text ? text : u""; }

LPCWSTR GetLangString(LPCSTR key, LPCWSTR fallback) {
  auto found = Table().find(key ? key : "");
  return found != Table().end() ? found->second.GetString() : fallback;
}

void ShowLangAlert(LPCSTR key, LPCWSTR fallback) {
  LPCWSTR text = GetLangString(key, fallback);
  AlertNote(text);
}

CStringW& GetMonthName(CStringW& out, int month) {
  static const char* const keys[] = {
      "IDS_MONTH_JAN", "IDS_MONTH_FEB", "IDS_MONTH_MAR", "IDS_MONTH_APR", "IDS_MONTH_MAY", "IDS_MONTH_JUN",
      "IDS_MONTH_JUL", "IDS_MONTH_AUG", "IDS_MONTH_SEP", "IDS_MONTH_OCT", "IDS_MONTH_NOV", "IDS_MONTH_DEC",
  };
  if (month >= 1 && month <= 12) out = GetLangString(keys[month - 1], u"");
  else out = u"Unknown";
  return out;
}

void ClearLanguageTable() { Table().clear(); }
