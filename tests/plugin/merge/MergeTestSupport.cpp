// The merge tests' helpers that read qpdf's JSON, compiled once rather than
// in every test that includes MergeTestSupport.h.
#include <nlohmann/json.hpp>

#include "MergeTestSupport.h"

namespace mergetest {

// Turns the outline that qpdf prints as JSON into one text line per item, parents before their
// children, using a stack of items and depths in place of recursion.
std::string Outline(const std::string& path, const std::string& password) {
  std::vector<std::string> argv = {"qpdf", "--json", "--json-key=outlines"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(path);
  auto r = testsupport::Run(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out;
  std::vector<std::pair<const nlohmann::json*, int>> stack;
  nlohmann::json j = nlohmann::json::parse(r.out);
  const nlohmann::json& top = j["outlines"];
  // Pushed last to first, so that the first item is popped first and the lines keep the outline's
  // order.
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({&*it, 0});
  while (!stack.empty()) {
    auto [item, depth] = stack.back();
    stack.pop_back();
    // An item at depth 1 titled A for page 3 gives "  A@3"; without a numeric page it ends in @0.
    out += std::string(2 * depth, ' ') + (*item)["title"].get<std::string>() + "@" +
           std::to_string((*item)["destpageposfrom1"].is_number() ? (*item)["destpageposfrom1"].get<int>() : 0) + "\n";
    const nlohmann::json& kids = (*item)["kids"];
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({&*it, depth + 1});
  }
  return out;
}

}  // namespace mergetest
