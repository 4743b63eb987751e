// Shared pieces of the portfolio tests: fixtures made at test time, text
// conversion, digests, and a check that inputs stay as they were.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/CString.h"

namespace portfoliotest {

inline CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }
inline std::string S(const CStringW& s) { return std::string(ToNarrow(s).GetString()); }
inline std::string S(const CStringA& s) { return std::string(s.GetString()); }
// A path of the plug-in's form ("\\" joins) as the file system takes it.
inline std::string Fs(const CStringW& path) {
  std::string s = S(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Runs tests/fixtures/portfolio_fixtures.py for the named fixtures.
void MakeFixtures(const std::string& folder, const std::vector<std::string>& names,
                  const std::vector<std::string>& env = {});
std::string Md5OfFile(const std::string& path);
// Every regular file below the folder (relative paths), recursively.
std::vector<std::string> ListFiles(const std::string& folder);
// Runs python code with the arguments; its standard output.
std::string Python(const std::string& code, const std::vector<std::string>& args = {});

// Remembers the bytes of files and tells whether they are still the same.
class Unchanged {
 public:
  void Add(const std::string& path) { m_bytes[path] = testsupport::ReadFile(path); }
  std::vector<std::string> Changed() const;

 private:
  std::map<std::string, std::string> m_bytes;
};

}  // namespace portfoliotest
