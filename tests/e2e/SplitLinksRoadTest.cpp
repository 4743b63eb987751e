// A split with "Update links in output documents" through the host
// program, as a person sets it up in the split dialog and its output
// options: a document whose 300 pages link to one another (written byte by
// byte by link_fixtures.py --web) split into parts of 30, and one whose
// links lie over long lines of text (link_fixtures.py) split into parts of
// 2. Every link of every part is followed through qpdf --json
// (link_web_check.py) to the page it must reach; the names made for the
// links stay short, each place gets one, and the parts stay about as large
// as the parts of the same split without the option.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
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
  void TearDown() override { EXPECT_EQ(testsupport::ReadFile(input), before) << "the input is unchanged"; }

  static std::string Fixture(const char* name) { return testsupport::SourceDir() + "/tests/fixtures/" + name; }

  // The input, made by the fixture script with that many pages (and the
  // options given).
  void MakeInput(const char* script, const std::string& name, int pages, const std::string& option = "") {
    input = dir / name;
    std::vector<std::string> argv = {testsupport::Python(), Fixture(script), input, std::to_string(pages)};
    if (!option.empty()) argv.push_back(option);
    auto made = testsupport::Run(argv);
    ASSERT_EQ(made.status, 0) << made.err;
    before = testsupport::ReadFile(input);
  }

  // Splits the open document into parts of `partPages` in a folder of its
  // own, links updated or not; the parts in their order.
  std::vector<std::string> Split(const std::string& name, bool updateLinks, int partPages = kPartPages) {
    const std::string out = dir / name;
    mkdir(out.c_str(), 0755);
    const std::string answers = dir / (name + ".json");
    testsupport::WriteFile(answers, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
          { "set": "IDC_SS_PAGES_EACH", "text": ")" +
                                        std::to_string(partPages) + R"(" },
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
  ASSERT_NO_FATAL_FAILURE(MakeInput("link_fixtures.py", "web.pdf", kPages, "--web"));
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

// The characters of a UTF-8 text (code points).
size_t Characters(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// A name is made of the first words of the line under its link, at most
// 32 characters, and the counter a name shared by several places gets:
// however long the lines, the names stay short and whole (text, no half
// of a surrogate pair), each place has its own, and every link still
// reaches its page. A table of contents of 39 long lines puts 39 links to
// other parts into the first part: the option makes the parts grow by as
// much as it does for the same document whose lines are only the words
// that fit in a name, not with the length of the lines.
TEST_F(SplitLinksRoad, NamesMadeFromLongLinesOfTextStayShortAndWhole) {
  constexpr int pages = 40, partPages = 2, parts = pages / partPages;
  // What the option adds to the parts: in all, and to the first.
  struct Growth {
    double all = 0, first = 0;
  };
  auto grown = [&](const std::vector<std::string>& with, const std::vector<std::string>& without) {
    Growth g;
    for (size_t k = 0; k < with.size(); ++k) {
      const double added = double(fs::file_size(with[k])) - double(fs::file_size(without[k]));
      g.all += added;
      if (k == 0) g.first = added;
    }
    return g;
  };
  // The same document with its lines cut to the words a name takes.
  ASSERT_NO_FATAL_FAILURE(MakeInput("link_fixtures.py", "short.pdf", pages, "--first-words"));
  const std::vector<std::string> shortPlain = Split("short-plain", false, partPages);
  const std::vector<std::string> shortLinked = Split("short-linked", true, partPages);
  ASSERT_EQ(shortPlain.size(), size_t(parts));
  ASSERT_EQ(shortLinked.size(), size_t(parts));
  EXPECT_EQ(testsupport::ReadFile(input), before) << "the input is unchanged";
  const Growth fitting = grown(shortLinked, shortPlain);

  ASSERT_NO_FATAL_FAILURE(MakeInput("link_fixtures.py", "long.pdf", pages));
  const std::vector<std::string> plain = Split("plain", false, partPages);
  const std::vector<std::string> linked = Split("linked", true, partPages);
  ASSERT_EQ(plain.size(), size_t(parts));
  ASSERT_EQ(linked.size(), plain.size());
  for (const auto& part : linked) EXPECT_EQ(testsupport::Run({"qpdf", "--check", part}).status, 0) << part;

  std::vector<std::string> argv = {testsupport::Python(), Fixture("link_web_check.py"), "--names",
                                   std::to_string(partPages)};
  argv.insert(argv.end(), linked.begin(), linked.end());
  auto check = testsupport::Run(argv);
  ASSERT_EQ(check.status, 0) << check.err;

  // The contents' line for page k + 1 at 680 - 17 (k - 1); the link back
  // to the contents on every other page.
  std::set<std::string> expected, got, names;
  for (int k = 1; k < pages; ++k)
    expected.insert("1 at " + std::to_string(680 - 17 * (k - 1)) + " -> " + std::to_string(k + 1) + " XYZ");
  for (int s = 2; s <= pages; ++s) expected.insert(std::to_string(s) + " Contents -> 1 XYZ");
  size_t namesInAll = 0;
  const std::regex counter("_[0-9]+$");
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> m;
    if (line.find(" -> ") != std::string::npos) {
      got.insert(line);
    } else if (testsupport::RegexSearch(line, R"(^part (\d+): (\d+) names, longest (\d+)$)", &m)) {
      namesInAll += std::stoul(m[2]);
    } else if (testsupport::RegexSearch(line, R"(^name \d+: (.*)$)", &m)) {
      // Text, not bytes: every UTF-16 unit of the name is a whole character.
      ASSERT_EQ(m[1].rfind("u:", 0), 0u) << line;
      const std::string name = m[1].substr(2);
      EXPECT_EQ(name.find("\xEF\xBF\xBD"), std::string::npos) << "no replacement character: " << line;
      const std::string base = std::regex_replace(name, counter, "");
      EXPECT_LE(Characters(base), 32u) << line;
      EXPECT_GT(Characters(base), 0u) << line;
      EXPECT_TRUE(names.insert(name).second) << "a name twice: " << line;
    } else {
      ADD_FAILURE() << "a name held by two parts: " << line;
    }
  }
  EXPECT_EQ(got.size(), expected.size()) << "no link is lost or doubled";
  std::vector<std::string> missing, wrong;
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(wrong));
  EXPECT_TRUE(missing.empty()) << missing.size() << " links miss, first " << missing.front();
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " links lead elsewhere, first " << wrong.front();
  // One name a place: page 1 and each page a line of the contents leads to.
  EXPECT_EQ(namesInAll, size_t(pages));
  EXPECT_EQ(names.size(), size_t(pages));
  // The names read as the first words of their lines; those that begin
  // alike on many lines are told apart by their counters.
  for (const char* name :
       {"Return to the table of contents", "Continued on page 6: the", "Continued on page 11: the",
        "Please turn over to read the", "Please turn over to read the_1", "Supercalifragilisticexpialidocio",
        "Supercalifragilisticexpialidocio_7", "\u00dcbersicht \u00fcber die"})
    EXPECT_TRUE(names.count(name)) << name << "\n" << check.out;

  // Long lines cost the parts what lines of the names' own words cost, a
  // hundredth more at most (and a few bytes).
  const Growth long_ = grown(linked, plain);
  EXPECT_LE(long_.all, 1.01 * fitting.all + 200)
      << "the option adds " << long_.all << " bytes to the parts, " << fitting.all << " for the short lines";
  EXPECT_LE(long_.first, 1.01 * fitting.first + 100)
      << "the option adds " << long_.first << " bytes to the first part, " << fitting.first << " for the short lines";
}

}  // namespace
