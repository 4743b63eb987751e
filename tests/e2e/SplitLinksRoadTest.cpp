// A split with "Update links in output documents" through the host
// program, as a person sets it up in the split dialog and its output
// options: a document whose 300 pages link to one another (written byte by
// byte by link_web_fixtures.py) split into parts of 30. Every link of every
// part is followed through qpdf --json (link_web_check.py) to the page it
// must reach; the names made for the links stay short, each place gets
// one, and the parts stay about as large as the parts of the same split
// without the option.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "TextMatch.h"

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 300, kPartPages = 30;

class SplitLinksRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    input = dir / "web.pdf";
    auto made =
        testsupport::Run({testsupport::Python(), Fixture("link_web_fixtures.py"), input, std::to_string(kPages)});
    ASSERT_EQ(made.status, 0) << made.err;
    before = testsupport::ReadFile(input);
  }
  void TearDown() override { EXPECT_EQ(testsupport::ReadFile(input), before) << "the input is unchanged"; }

  static std::string Fixture(const char* name) { return testsupport::SourceDir() + "/tests/fixtures/" + name; }

  // Splits the open document into parts of kPartPages in a folder of its
  // own, links updated or not; the parts in their order.
  std::vector<std::string> Split(const std::string& name, bool updateLinks) {
    const std::string out = dir / name;
    mkdir(out.c_str(), 0755);
    const std::string answers = dir / (name + ".json");
    testsupport::WriteFile(answers, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
          { "set": "IDC_SS_PAGES_EACH", "text": ")" +
                                        std::to_string(kPartPages) + R"(" },
          { "click": "IDC_SS_OUTPUT_OPTIONS" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_OUTPUT_OPTIONS", "actions": [ { "check": "IDC_OO_1012", "state": )" +
                                        (updateLinks ? "true" : "false") + R"( }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
      "folders": [ ")" + out + R"(" ] })");
    auto r = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--open", input, "--menu",
                                                       "CRVT:Folinar", "--answers", answers, "--quit"}),
                              {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                               "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The parts in the order the results list them.
    std::vector<std::string> parts;
    const size_t list = r.err.find("List of Output Files:");
    std::istringstream lines(list == std::string::npos ? "" : r.err.substr(list));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::vector<std::string> m;
      if (!testsupport::RegexSearch(line, R"(^folinar:   (.+\.pdf)$)", &m)) break;
      parts.push_back(out + "/" + m[1]);
    }
    return parts;
  }

  TempDir dir;
  TempDir home;
  std::string input;
  std::string before;
};

TEST_F(SplitLinksRoad, UpdatedLinksLeadToTheirPagesByShortNamesOneAPlace) {
  const std::vector<std::string> plain = Split("plain", false);
  const std::vector<std::string> linked = Split("linked", true);
  ASSERT_EQ(plain.size(), size_t(kPages / kPartPages));
  ASSERT_EQ(linked.size(), plain.size());
  for (const auto& part : linked) EXPECT_EQ(testsupport::Run({"qpdf", "--check", part}).status, 0) << part;

  std::vector<std::string> argv = {testsupport::Python(), Fixture("link_web_check.py"), std::to_string(kPartPages)};
  argv.insert(argv.end(), linked.begin(), linked.end());
  auto check = testsupport::Run(argv);
  ASSERT_EQ(check.status, 0) << check.err;

  // Every link reaches the page it reached in the document, with its fit.
  std::set<std::string> expected, got;
  for (int s = 1; s <= kPages; ++s) {
    expected.insert(std::to_string(s) + " Next -> " + std::to_string(s % kPages + 1) + " XYZ");
    expected.insert(std::to_string(s) + " Contents -> 1 XYZ");
    expected.insert(std::to_string(s) + " Back -> " + std::to_string((s + kPages - 2) % kPages + 1) + " FitH");
  }
  std::map<int, int> namesOfPart;
  size_t links = 0, namesInAll = 0;
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> m;
    if (line.find(" -> ") != std::string::npos) {
      ++links;
      got.insert(line);
    } else if (testsupport::RegexSearch(line, R"(^part (\d+): (\d+) names, longest (\d+)$)", &m)) {
      namesOfPart[std::stoi(m[1])] = std::stoi(m[2]);
      namesInAll += std::stoul(m[2]);
      // "Contents", or a word of the link and a counter of at most three digits.
      EXPECT_LE(std::stoi(m[3]), 12) << line;
    } else {
      ADD_FAILURE() << "a name held by two parts: " << line;
    }
  }
  EXPECT_EQ(links, expected.size()) << "no link is lost or doubled";
  std::vector<std::string> missing, wrong;
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(wrong));
  EXPECT_TRUE(missing.empty()) << missing.size() << " links miss, first " << missing.front();
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " links lead elsewhere, first " << wrong.front();
  // One name a place: the next page and the page before each page (the
  // link to the contents shares the name of the link from the last page
  // to the first).
  EXPECT_EQ(namesInAll, size_t(2 * kPages));

  // Each part is as large as without the option, give or take a tenth,
  // plus what its names take: the destinations its pages hold for links,
  // and the named action of each of its links (one hundred and fifty
  // bytes a name, where a name is ten to twelve characters).
  for (size_t k = 0; k < linked.size(); ++k) {
    const auto with = fs::file_size(linked[k]), without = fs::file_size(plain[k]);
    const int perPart = namesOfPart[int(k) + 1] + 3 * kPartPages;
    EXPECT_LE(double(with), 1.1 * double(without) + 150.0 * perPart)
        << "part " << k + 1 << ": " << with << " bytes, " << without << " without the option";
  }
}

}  // namespace
