// Searching the text that programs write: regular expressions and plain
// replacement, for the tests.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// Regular expressions in the grammar of std::regex ("." stops at CR and LF,
// "^" and "$" match only at the ends of the text), run by PCRE so that no
// test compiles <regex>. An expression that does not compile throws
// std::invalid_argument.
// Whether the expression occurs in text; groups, when given, gets the match
// and then each group ("" for a group that took no part).
bool RegexSearch(const std::string& text, const std::string& expression, std::vector<std::string>* groups = nullptr);
// Whether the expression matches the whole text.
bool RegexMatch(const std::string& text, const std::string& expression);
// Every match from left to right, none overlapping: the match and its
// groups, as RegexSearch gives them.
std::vector<std::vector<std::string>> RegexFindAll(const std::string& text, const std::string& expression);

// The text with every occurrence of from (not empty) replaced by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace testsupport
