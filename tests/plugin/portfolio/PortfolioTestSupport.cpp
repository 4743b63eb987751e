/*
 * Runs python and md5sum as child processes for the portfolio tests and looks at the files they
 * work on. The python helpers throw with the child's error text on a non-zero exit status, so a
 * test stops at the step that broke.
 */
#include "PortfolioTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "common/MD5.h"

namespace portfoliotest {

void MakeFixtures(const std::string& folder, const std::vector<std::string>& names,
                  const std::vector<std::string>& env) {
  std::vector<std::string> argv = {testsupport::Python(),
                                   testsupport::SourceDir() + "/tests/fixtures/portfolio_fixtures.py", folder};
  argv.insert(argv.end(), names.begin(), names.end());
  auto r = testsupport::Run(argv, env);
  if (r.status != 0) throw std::runtime_error("fixtures: " + r.err);
}

std::string Md5OfFile(const std::string& path) {
  auto r = testsupport::Run({"md5sum", path});
  return r.out.substr(0, 32);
}

// Paths are sorted because the directory iterator promises no order and tests compare the list
// with a fixed vector.
std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) out.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string Python(const std::string& code, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {testsupport::Python(), "-c", code};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = testsupport::Run(argv);
  if (r.status != 0) throw std::runtime_error("python: " + r.err);
  return r.out;
}

// Reads every remembered file again and compares whole contents, so a rewrite with equal bytes
// does not count as a change.
std::vector<std::string> Unchanged::Changed() const {
  std::vector<std::string> changed;
  for (auto& [path, bytes] : m_bytes)
    if (testsupport::ReadFile(path) != bytes) changed.push_back(path);
  return changed;
}

}  // namespace portfoliotest
