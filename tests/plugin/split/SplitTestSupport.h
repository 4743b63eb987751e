// Small conversions the split tests share: paths between the tests' UTF-8
// strings and the plug-in's wide texts, and the fixture scripts' paths.
#pragma once

#include <string>

#include "TestSupport.h"
#include "base/CString.h"

namespace splittest {

inline CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }
inline std::string N(const CStringW& s) { return std::string(ToNarrow(s).GetString()); }
// The file-system form of a path the plug-in holds ('\\' between folders).
inline std::string FsForm(const CStringW& path) {
  std::string s = N(path);
  for (char& ch : s)
    if (ch == '\\') ch = '/';
  return s;
}
inline std::string Fixture(const std::string& name) { return testsupport::SourceDir() + "/tests/fixtures/" + name; }

}  // namespace splittest
