#include "common/FilePathPatterns.h"

#include "common/RegularExpression.h"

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
  CRegularExpression web;
  if (!web.CompileNoCaseW(u"^(http:|https:|ftp:|mailto:|www[.])")) return false;
  if (web.MatchW(text.GetString(), 0)) return false;
  // An optional drive, UNC or (on Linux) root start, path components
  // without the characters paths forbid, each optionally followed by a
  // backslash, and an extension. The components are spelt as one run that
  // never holds two backslashes in a row: the same texts as a repeat of
  // "component, optional backslash", but without its nested repeat, which
  // backtracks without end on link targets that almost match.
  CRegularExpression re;
  if (!re.CompileNoCaseW(u"^([a-z][:]\\\\|[\\\\]{2}|[\\\\])?"
                         u"[^\\\\/*?:<>\"|\n\t](?:[\\\\]?[^\\\\/*?:<>\"|\n\t])*[\\\\]?"
                         u"[.]\\w{1,5}$"))
    return false;
  return re.MatchW(text.GetString(), 0);
}
