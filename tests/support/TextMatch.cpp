// Searching the text that programs write, for the tests. Regular
// expressions run by PCRE: std::regex made every test file that used it
// take seconds longer to compile.
#include <pcre.h>

#include <memory>
#include <stdexcept>

#include "TestSupport.h"
#include "TextMatch.h"

namespace testsupport {

namespace {

class Regex {
 public:
  // "." stops at CR as well as LF and "$" matches only at the very end, as
  // std::regex's ECMAScript grammar reads them.
  explicit Regex(const std::string& expression) {
    const char* error = nullptr;
    int offset = 0;
    code_.reset(pcre_compile(expression.c_str(), PCRE_NEWLINE_ANYCRLF | PCRE_DOLLAR_ENDONLY, &error, &offset, nullptr));
    if (!code_)
      throw std::invalid_argument("bad expression /" + expression + "/ at " + std::to_string(offset) + ": " +
                                  (error ? error : "?"));
    int groups = 0;
    pcre_fullinfo(code_.get(), nullptr, PCRE_INFO_CAPTURECOUNT, &groups);
    vector_.resize(3 * (groups + 1));
  }

  // The match at or after from: false for none; otherwise the match and its
  // groups in groups, and where it ends in end.
  bool Find(const std::string& text, size_t from, std::vector<std::string>* groups, size_t* end = nullptr) {
    const int found = pcre_exec(code_.get(), nullptr, text.data(), static_cast<int>(text.size()),
                                static_cast<int>(from), 0, vector_.data(), static_cast<int>(vector_.size()));
    if (found == PCRE_ERROR_NOMATCH) return false;
    if (found < 0) throw std::runtime_error("PCRE failed with " + std::to_string(found));
    if (groups) {
      groups->clear();
      for (size_t i = 0; i < vector_.size() / 3; ++i) {
        const int start = vector_[2 * i], stop = vector_[2 * i + 1];
        groups->push_back(start < 0 ? std::string() : text.substr(start, stop - start));
      }
    }
    if (end) *end = static_cast<size_t>(vector_[1]);
    return true;
  }

 private:
  struct Free {
    void operator()(pcre* code) const { pcre_free(code); }
  };
  std::unique_ptr<pcre, Free> code_;
  std::vector<int> vector_;
};

}  // namespace

bool RegexSearch(const std::string& text, const std::string& expression, std::vector<std::string>* groups) {
  return Regex(expression).Find(text, 0, groups);
}

bool RegexMatch(const std::string& text, const std::string& expression) {
  return Regex("^(?:" + expression + ")\\z").Find(text, 0, nullptr);
}

std::vector<std::vector<std::string>> RegexFindAll(const std::string& text, const std::string& expression) {
  Regex regex(expression);
  std::vector<std::vector<std::string>> all;
  std::vector<std::string> groups;
  size_t end = 0;
  for (size_t from = 0; from <= text.size() && regex.Find(text, from, &groups, &end);) {
    // After an empty match the next search starts a byte further on.
    from = groups[0].empty() ? end + 1 : end;
    all.push_back(std::move(groups));
  }
  return all;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

size_t CountMatching(const std::vector<std::string>& lines, const std::string& pattern) {
  Regex regex(pattern);
  size_t count = 0;
  for (const std::string& line : lines) count += regex.Find(line, 0, nullptr) ? 1 : 0;
  return count;
}

}  // namespace testsupport
