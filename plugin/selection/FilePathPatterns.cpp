#include "selection/FilePathPatterns.h"

#include "selection/RegularExpression.h"

bool HasDriveLetterPrefix(const CStringW& text) {
  CStringW t = text;
  t.Trim();
  if (t.IsEmpty()) return false;
  if (t[0] == u'\\' || t[0] == u'/') return true;
  CRegularExpression re;
  return re.CompileNoCaseW(u"^([a-z]:)") && re.MatchW(t.GetString(), 0);
}

bool IsLocalFilePath(const CStringW& text) {
  if (text.IsEmpty()) return false;
  for (const char16_t* prefix : {u"http:", u"https:", u"ftp:", u"mailto:", u"www."}) {
    CStringW p(prefix);
    if (text.Left(p.GetLength()).CompareNoCase(p) == 0) return false;
  }
  // An optional drive, UNC or (on Linux) root start, path components
  // without the characters paths forbid, and an extension.
  CRegularExpression re;
  if (!re.CompileNoCaseW(u"^([a-z][:]\\\\|[\\\\]{2}|[\\\\])?([^\\\\/*?:<>\"|\n\t]+[\\\\]?)+[.]\\w{1,5}$")) return false;
  return re.MatchW(text.GetString(), 0);
}
