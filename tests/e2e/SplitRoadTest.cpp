// A user's split through the host program: `folinar --open in.pdf --menu
// CRVT:Folinar --answers FILE` with the dialogs answered as a person would,
// on a reportlab document with a three-level outline, links and Unicode
// information. The outputs are checked with qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

class SplitRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    input = dir / "report.pdf";
    auto made = testsupport::Run({testsupport::Python(), Fixture(), "main", input});
    ASSERT_EQ(made.status, 0) << made.err;
    // A stand-in opener that records what the shell is asked to open.
    std::string bin = dir / "bin";
    mkdir(bin.c_str(), 0755);
    testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + (dir / "opened.txt") + "\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    path = bin + ":/usr/bin:/bin";
    before = testsupport::ReadFile(input);
  }
  void TearDown() override { EXPECT_EQ(testsupport::ReadFile(input), before) << "the input is unchanged"; }

  static std::string Fixture() { return testsupport::SourceDir() + "/tests/fixtures/road_fixtures.py"; }

  // Runs the split menu item on a document with these answers.
  testsupport::CommandResult Split(const std::string& document, const std::string& answers) {
    std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    return testsupport::Run(
        {testsupport::BinDir() + "/folinar", "--open", document, "--menu", "CRVT:Folinar", "--answers", file, "--quit"},
        {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=" + path,
         "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }
  std::string Folder(const std::string& name) {
    std::string f = dir / name;
    mkdir(f.c_str(), 0755);
    return f;
  }

  TempDir dir;
  TempDir home;
  std::string input;
  std::string path;
  std::string before;
  int runs = 0;
};

// The PDF files of a folder by name.
std::vector<std::string> PdfNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".pdf") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// pdfinfo's fields of a file.
std::map<std::string, std::string> Info(const std::string& file) {
  auto r = testsupport::Run({"pdfinfo", file});
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(start, end - start);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t value = line.find_first_not_of(' ', colon + 1);
      fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    start = end + 1;
  }
  return fields;
}

void ExpectSound(const std::string& file) {
  auto check = testsupport::Run({"qpdf", "--check", file});
  EXPECT_EQ(check.status, 0) << file << "\n" << check.out << check.err;
}

TEST_F(SplitRoad, ManualSplitWithCustomNamePropertiesMailAndATextSearchRange) {
  std::string out = Folder("manual");
  auto r = Split(input, R"({
    "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [
        { "click": "IDC_SS_MODE_MANUAL" },
        { "click": "IDC_SS_BROWSE" },
        { "set": "IDC_SS_BASE_NAME", "text": "Part" },
        { "click": "IDC_SS_ADD_DOCUMENT" },
        { "select": "IDC_SS_TREE", "text": "Document 1" },
        { "rightClick": "IDC_SS_TREE" },
        { "click": "IDC_SS_ADD_DOCUMENT" },
        { "click": "IDOK" } ] },
      { "dialog": "IDD_ENTER_PAGE_RANGES", "actions": [ { "set": "IDC_PAGE_RANGES", "text": "1-3" }, { "click": "IDOK" } ] },
      { "dialog": "Document Properties", "actions": [
        { "click": "IDC_PF_CUSTOM" }, { "set": "IDC_PF_NAME", "text": "Custom Part" },
        { "click": "IDC_PF_OVERWRITE" }, { "set": "IDC_PF_TITLE", "text": "Überblick – Teil 1" }, { "set": "IDC_PF_AUTHOR", "text": "Zoë Ørsted" },
        { "set": "IDC_PF_SUBJECT", "text": "Prüfung" }, { "set": "IDC_PF_KEYWORDS", "text": "eins" },
        { "select": "AFX_IDC_TAB_CONTROL", "text": "Email Options" },
        { "click": "IDC_PE_ENABLED" }, { "set": "IDC_PE_TO", "text": "Zoë Müller <boss@example.org>" },
        { "set": "IDC_PE_SUBJECT", "text": "Part one" },
        { "check": "IDC_PE_CONFIRM", "state": false },
        { "click": "IDOK" } ] },
      { "dialog": "IDD_ENTER_PAGE_RANGES", "actions": [ { "set": "IDC_PAGE_RANGES", "text": "\"INVOICE\"" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] }
    ],
    "menus": [ "Properties..." ],
    "folders": [ ")" + out + R"(" ]
  })");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = HostLog();
  EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
  EXPECT_NE(log.find("-> Properties..."), std::string::npos) << "the document's context menu" << log;
  EXPECT_NE(log.find("dialog 179 (IDD_SPLIT_RESULTS)"), std::string::npos) << log;
  std::vector<std::string> names = PdfNames(out);
  std::string listed;
  for (const auto& n : names) listed += n + "; ";
  ASSERT_EQ(names.size(), 2u) << listed << log;
  // The custom name takes the place of the automatic part of the name;
  // the prefix (the input's name) and the base name stay in front.
  ASSERT_EQ(names[1], "reportPartCustom Part.pdf") << listed;
  ASSERT_EQ(names[0], "reportPart.pdf") << listed;
  auto custom = Info(out + "/" + names[1]);
  EXPECT_EQ(custom["Pages"], "3");
  EXPECT_EQ(custom["Title"], "Überblick – Teil 1");
  EXPECT_EQ(custom["Author"], "Zoë Ørsted");
  EXPECT_EQ(custom["Subject"], "Prüfung");
  EXPECT_EQ(custom["Keywords"], "eins");
  std::string other = names[0];
  auto invoices = Info(out + "/" + other);
  EXPECT_EQ(invoices["Pages"], "2") << other;
  EXPECT_EQ(invoices["Title"], "Jahresbericht – Übersicht 2026") << "the input's information is kept";
  auto text = testsupport::Run({"pdftotext", out + "/" + other, "-"});
  EXPECT_NE(text.out.find("Page 7"), std::string::npos);
  EXPECT_NE(text.out.find("Page 8"), std::string::npos);
  for (const auto& n : names) ExpectSound(out + "/" + n);
  // The message waits in the outbox with the document attached.
  std::string outbox = home / "Corvantis/Folinar/Outbox";
  ASSERT_TRUE(fs::is_directory(outbox)) << log;
  std::string message, to;
  for (const auto& e : fs::directory_iterator(outbox)) {
    message += testsupport::ReadFile(e.path().string());
    // The recipient as typed, name and address, as a mail reader reads it.
    to += testsupport::Run({testsupport::Python(), "-c",
                            "import sys, email\nfrom email import policy\n"
                            "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
                            "print(m['To'])\n",
                            e.path().string()})
              .out;
  }
  EXPECT_EQ(to, "Zoë Müller <boss@example.org>\n") << message.substr(0, 500);
  EXPECT_NE(message.find("Part one"), std::string::npos);
  EXPECT_NE(message.find("reportPartCustom Part.pdf"), std::string::npos);
}

// Answers for one split of the open document with the settings dialog's
// own actions, the output folder picked and the results closed.
std::string OpenDocumentAnswers(const std::string& settingsActions, const std::string& folder,
                                const std::string& more = "") {
  return R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, )" +
         settingsActions +
         R"(, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } )" +
         more + R"( ],
    "folders": [ ")" +
         folder + R"(" ] })";
}

TEST_F(SplitRoad, BookmarkLevelAndSeparatorSplitsChosenInTheDialogs) {
  struct Case {
    const char* folder;
    std::string actions;
    std::string more;
    std::vector<std::pair<std::string, std::string>> outputs;  // name part, pages
  } cases[] = {
      {"bookmarks",
       R"({ "click": "IDC_SS_MODE_BOOKMARKS" }, { "set": "IDC_SS_LEVEL_FIRST", "text": "2" },
          { "set": "IDC_SS_LEVEL_LAST", "text": "2" })",
       "",
       {{"Section 1.1", "2"}, {"Section 1.2", "2"}, {"Section 2.1", "3"}, {"Section 3.1", "2"}}},
      {"separators",
       R"({ "click": "IDC_SS_MODE_SEPARATORS" }, { "select": "IDC_SS_SEPARATOR", "text": "Page Where Text Pattern Changes" },
          { "click": "IDC_SS_SEPARATOR_OPTIONS" })",
       R"(, { "dialog": "IDD_TEXT_SEARCH", "actions": [ { "set": "IDC_TS_PATTERN_1388", "text": "Account: \\w+" }, { "click": "IDOK" } ] })",
       {{"", "4"}, {"", "4"}, {"", "4"}}},
  };
  for (const Case& c : cases) {
    std::string out = Folder(c.folder);
    auto r = Split(input, OpenDocumentAnswers(c.actions, out, c.more));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = HostLog();
    EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
    std::vector<std::string> names = PdfNames(out);
    std::string listed;
    for (const auto& n : names) listed += n + " (" + Info(out + "/" + n)["Pages"] + "); ";
    ASSERT_EQ(names.size(), c.outputs.size()) << c.folder << ": " << listed << log;
    for (const auto& [part, pages] : c.outputs) {
      bool found = false;
      for (const auto& n : names) {
        if (n.find(part) == std::string::npos || Info(out + "/" + n)["Pages"] != pages) continue;
        found = true;
        break;
      }
      EXPECT_TRUE(found) << c.folder << ": " << part << " with " << pages << " pages in " << listed;
    }
    for (const auto& n : names) {
      ExpectSound(out + "/" + n);
      EXPECT_EQ(Info(out + "/" + n)["Author"], "Zoë Ørsted") << n;
    }
  }
  // The next run opens with the last settings: the separator options are
  // reachable at once, with the pattern kept.
  std::string none = Folder("next");
  auto next = Split(input, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_SEPARATOR_OPTIONS" }, { "click": "IDCANCEL" } ] },
      { "dialog": "IDD_TEXT_SEARCH", "actions": [ { "click": "IDCANCEL" } ] } ] })");
  ASSERT_EQ(next.status, 0) << next.err;
  std::string log = HostLog();
  EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
  EXPECT_EQ(PdfNames(none).size(), 0u);
}

TEST_F(SplitRoad, MultipleFilesWriteTheReportAndCancelWritesNothing) {
  std::vector<std::string> files;
  std::map<std::string, std::string> contents;
  for (int i = 1; i <= 3; ++i) {
    std::string f = dir / ("small" + std::to_string(i) + ".pdf");
    auto made = testsupport::Run({testsupport::Python(), Fixture(), "small", f, std::to_string(i + 2)});
    ASSERT_EQ(made.status, 0) << made.err;
    files.push_back(f);
    contents[f] = testsupport::ReadFile(f);
  }
  std::string out = Folder("many");
  auto r = Split(input, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
          { "set": "IDC_SS_PAGES_EACH", "text": "2" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDC_SIT_MULTIPLE" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDOK" } ] } ],
    "files": [ [")" + files[0] +
                            R"(", ")" + files[1] + R"(", ")" + files[2] + R"("] ],
    "messages": [ { "answer": "IDYES", "contains": "Total number of documents splitted: 3 out of 3." } ],
    "folders": [ ")" + out + R"(" ] })");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = HostLog();
  EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
  EXPECT_EQ(log.find("were not used"), std::string::npos) << log;
  std::string report = out + "/Document Splitting Processing Report.htm";
  ASSERT_TRUE(testsupport::FileExists(report)) << log;
  // 3, 4 and 5 pages in parts of two: 2 + 2 + 3 outputs.
  EXPECT_EQ(PdfNames(out).size(), 7u);
  for (const auto& n : PdfNames(out)) ExpectSound(out + "/" + n);
  auto reportOpened = [&] {
    return testsupport::ReadFile(dir / "opened.txt").find("Document Splitting Processing Report.htm") !=
           std::string::npos;
  };
  EXPECT_TRUE(testsupport::WaitUntil(reportOpened)) << "the report was not opened";
  for (const auto& f : files) EXPECT_EQ(testsupport::ReadFile(f), contents[f]) << f;

  // Cancel anywhere: the settings dialog, the input type, the file picker.
  std::string cancelled = Folder("cancelled");
  const std::string settingsOk = R"({ "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" },
      { "click": "IDC_SS_MODE_EQUAL" }, { "click": "IDOK" } ] })";
  const std::string cancels[] = {
      R"({ "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDCANCEL" } ] })",
      settingsOk + R"(, { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDCANCEL" } ] })",
      settingsOk +
          R"(, { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDC_SIT_MULTIPLE" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDCANCEL" } ] })",
  };
  for (const auto& dialogs : cancels) {
    auto c = Split(input, R"({ "dialogs": [ )" + dialogs + R"( ], "folders": [ ")" + cancelled + R"(" ] })");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(fs::is_empty(cancelled)) << dialogs;
  }
}

TEST_F(SplitRoad, AOnePageDocumentIsRefusedBeforeAnyDialog) {
  std::string single = dir / "single.pdf";
  auto made = testsupport::Run({testsupport::Python(), Fixture(), "small", single, "1"});
  ASSERT_EQ(made.status, 0) << made.err;
  auto r = Split(single, R"({})");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("This document has less than 2 pages and cannot be split."), std::string::npos) << r.err;
  EXPECT_EQ(HostLog().find("dialog 104"), std::string::npos);
}

// Files written by other tools split through the menu as a user would:
// The labels of a file's pages as qpdf reads them (page_labels.py), one
// text per page.
std::vector<std::string> PageLabels(const std::string& file) {
  auto r = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/page_labels.py", file});
  std::istringstream in(r.out);
  std::vector<std::string> labels;
  for (std::string label; in >> label;) labels.push_back(label);
  return labels;
}

// Split parts carry the labels their pages had in the document, and its
// UTF-16 properties whole, by bookmarks and by equal page counts. Each
// page of kept_pages_fixtures.py says which it is ("leak-NN").
TEST_F(SplitRoad, PartsKeepTheLabelsAndUnicodePropertiesOfTheirPages) {
  const std::string folder = Folder("labelled");
  ASSERT_EQ(testsupport::Run(
                {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/kept_pages_fixtures.py", folder})
                .status,
            0);
  const std::string labelled = folder + "/labelled.pdf";
  const std::vector<std::string> source = PageLabels(labelled);
  ASSERT_EQ(source.size(), 12u);
  struct Case {
    const char* folder;
    std::string actions;
    size_t parts;
  } cases[] = {
      {"by-bookmarks", R"({ "click": "IDC_SS_MODE_BOOKMARKS" })", 0},
      {"by-counts", R"({ "click": "IDC_SS_MODE_EQUAL" }, { "set": "IDC_SS_PAGES_EACH", "text": "4" })", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string out = Folder(c.folder);
    auto r = Split(labelled, OpenDocumentAnswers(c.actions, out));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = PdfNames(out);
    if (c.parts) {
      EXPECT_EQ(names.size(), c.parts);
    }
    ASSERT_GT(names.size(), 1u) << HostLog();
    for (const auto& n : names) {
      const std::string part = out + "/" + n;
      ExpectSound(part);
      const std::string text = testsupport::Run({"pdftotext", part, "-"}).out;
      std::vector<std::string> expected;
      for (size_t at = 0; (at = text.find("leak-", at)) != std::string::npos; at += 7)
        expected.push_back(source[static_cast<size_t>(std::stoi(text.substr(at + 5, 2)) - 1)]);
      EXPECT_EQ(PageLabels(part), expected) << n;
      auto info = testsupport::Run({"pdfinfo", "-enc", "UTF-8", part}).out;
      EXPECT_NE(info.find("Title:           Ελληνικά και 中文 文档\n"), std::string::npos) << n << info;
      EXPECT_NE(info.find("Author:          Jürgen Ø Müller\n"), std::string::npos) << n << info;
    }
  }
}

// one made by `mutool create` and the road document rewritten by qpdf with
// object streams, each in parts of two pages.
TEST_F(SplitRoad, FilesFromMutoolAndQpdfSplitEveryTwoPages) {
  std::vector<std::string> pages;
  for (int i = 1; i <= 5; ++i) {
    std::string page = dir / ("page" + std::to_string(i) + ".txt");
    testsupport::WriteFile(page, "%%MediaBox 0 0 300 400\n%%Font F1 Helvetica\nBT /F1 20 Tf 50 200 Td (Mutool " +
                                     std::to_string(i) + ") Tj ET\n");
    pages.push_back(page);
  }
  std::string fromMutool = dir / "mutool.pdf";
  std::vector<std::string> create{"mutool", "create", "-o", fromMutool};
  create.insert(create.end(), pages.begin(), pages.end());
  auto made = testsupport::Run(create);
  ASSERT_EQ(made.status, 0) << made.err;
  std::string fromQpdf = dir / "qpdf.pdf";
  made = testsupport::Run({"qpdf", "--object-streams=generate", input, fromQpdf});
  ASSERT_EQ(made.status, 0) << made.err;

  struct Case {
    std::string file;
    int pages;
    std::string firstText;
  } cases[] = {{fromMutool, 5, "Mutool 1"}, {fromQpdf, 12, ""}};
  for (const Case& c : cases) {
    std::string original = testsupport::ReadFile(c.file);
    std::string out = Folder(fs::path(c.file).stem().string() + "-parts");
    auto r = Split(
        c.file,
        OpenDocumentAnswers(R"({ "click": "IDC_SS_MODE_EQUAL" }, { "set": "IDC_SS_PAGES_EACH", "text": "2" })", out));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = PdfNames(out);
    ASSERT_EQ(names.size(), static_cast<size_t>((c.pages + 1) / 2)) << c.file << "\n" << HostLog();
    int total = 0;
    for (const auto& n : names) {
      ExpectSound(out + "/" + n);
      total += std::stoi(Info(out + "/" + n)["Pages"]);
    }
    EXPECT_EQ(total, c.pages) << c.file;
    if (!c.firstText.empty()) {
      // The part holding the first two pages, in order.
      bool found = false;
      for (const auto& n : names) {
        auto text = testsupport::Run({"pdftotext", out + "/" + n, "-"}).out;
        size_t first = text.find("Mutool 1"), second = text.find("Mutool 2");
        if (first == std::string::npos) continue;
        found = true;
        EXPECT_NE(second, std::string::npos) << n;
        EXPECT_LT(first, second) << n;
      }
      EXPECT_TRUE(found) << c.file;
    }
    EXPECT_EQ(testsupport::ReadFile(c.file), original) << c.file << " is unchanged";
  }
}

// The README's first command: the bundled sample split in parts of two pages
// by the bundled answers file (its output folder pointed elsewhere).
TEST_F(SplitRoad, TheBundledExampleSplitsAsTheReadmeSays) {
  std::string answers = testsupport::ReadFile(testsupport::SourceDir() + "/examples/split-every-2-pages.json");
  size_t at = answers.find("\"split-output\"");
  ASSERT_NE(at, std::string::npos);
  std::string out = Folder("example");
  answers.replace(at, std::string("\"split-output\"").size(), "\"" + out + "\"");
  std::string sample = testsupport::SourceDir() + "/examples/sample.pdf";
  std::string sampleBefore = testsupport::ReadFile(sample);
  auto r = Split(sample, answers);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names = PdfNames(out);
  // Parts named as parts (the original name, "-part-" and a number), not
  // as copies of one name made unique.
  ASSERT_EQ(names, (std::vector<std::string>{"sample-part-1.pdf", "sample-part-2.pdf", "sample-part-3.pdf"}))
      << HostLog();
  for (const auto& n : names) {
    ExpectSound(out + "/" + n);
    EXPECT_EQ(Info(out + "/" + n)["Pages"], "2") << n;
  }
  EXPECT_EQ(testsupport::ReadFile(sample), sampleBefore);
  // The terminal shows what the results dialog would: the parts written.
  for (const auto& n : names) EXPECT_NE(r.err.find("folinar:   " + n + "\n"), std::string::npos) << r.err;
  // Run again with the settings the first run left: the same names.
  std::string again = Folder("again");
  answers.replace(answers.find("\"" + out + "\""), out.size() + 2, "\"" + again + "\"");
  ASSERT_EQ(Split(sample, answers).status, 0);
  EXPECT_EQ(PdfNames(again), names);
}

// The names that appeared in a folder while an inotify watch on it was
// open: made, linked or moved there (to), or moved away (from).
struct FolderEvents {
  std::vector<std::string> to, from;
};

FolderEvents ReadFolderEvents(int watch) {
  FolderEvents events;
  alignas(inotify_event) char buffer[1 << 16];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      std::string name = e->len ? e->name : "";
      if (e->mask & (IN_CREATE | IN_MOVED_TO)) events.to.push_back(name);
      if (e->mask & IN_MOVED_FROM) events.from.push_back(name);
      EXPECT_FALSE(e->mask & IN_Q_OVERFLOW) << "the watch lost events";
      at += sizeof(inotify_event) + e->len;
    }
  }
  return events;
}

// A person (or a program syncing the folder) watching the output folder
// of a single-page split of a qpdf file sees each part appear once, whole,
// under its own name: no other name is ever made in the folder, nothing is
// renamed there, and each part holds its own page and no other.
TEST_F(SplitRoad, AWatchedFolderSeesEachPartAppearOnceUnderItsOwnName) {
  const int kPages = 12;
  const std::string made = testsupport::MakePdf(dir / "made.pdf", kPages);
  const std::string letters = dir / "letters.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", made, letters}).status, 0);
  const std::string lettersBefore = testsupport::ReadFile(letters);
  const std::string out = Folder("watched");
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM), 0);
  auto r = Split(letters, OpenDocumentAnswers(
                              R"({ "click": "IDC_SS_MODE_EQUAL" }, { "set": "IDC_SS_PAGES_EACH", "text": "1" })", out));
  FolderEvents events = ReadFolderEvents(watch);
  ::close(watch);
  ASSERT_EQ(r.status, 0) << r.err;

  const std::vector<std::string> names = PdfNames(out);
  ASSERT_EQ(names.size(), static_cast<size_t>(kPages)) << HostLog();
  EXPECT_EQ(testsupport::FolderNames(out), names) << "nothing but the parts is left";
  std::vector<std::string> appeared = events.to;
  std::sort(appeared.begin(), appeared.end());
  EXPECT_EQ(appeared, names) << "each part appears once, under its own name only";
  EXPECT_TRUE(events.from.empty()) << events.from.front() << " was renamed in the folder";
  std::set<std::string> pages;
  for (const auto& n : names) {
    ExpectSound(out + "/" + n);
    EXPECT_EQ(Info(out + "/" + n)["Pages"], "1") << n;
    std::string text = testsupport::Run({"pdftotext", out + "/" + n, "-"}).out;
    size_t page = text.find("Page ");
    ASSERT_NE(page, std::string::npos) << n;
    EXPECT_EQ(text.find("Page ", page + 1), std::string::npos) << n << " holds another page";
    pages.insert(text.substr(page, text.find_first_of("\n\f", page) - page));
  }
  EXPECT_EQ(pages.size(), static_cast<size_t>(kPages)) << "every page in a part of its own";
  EXPECT_EQ(testsupport::ReadFile(letters), lettersBefore);
}

// SIGINT or SIGTERM during a long split cancels it as the user's cancel
// does: the program ends with 128 + the signal, before every page is
// written, and the last file written is whole.
TEST_F(SplitRoad, ASignalDuringTheSplitCancelsItWithItsStatus) {
  const int kPages = 3000;
  std::string big = dir / "big.pdf";
  auto made = testsupport::Run({testsupport::Python(), Fixture(), "small", big, std::to_string(kPages)});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    const char* name;
    int status;
  } cases[] = {{"TERM", 143}, {"INT", 130}};
  for (const Case& c : cases) {
    std::string out = Folder(std::string("signal-") + c.name);
    std::string file = dir / (std::string("answers-") + c.name + ".json");
    testsupport::WriteFile(
        file,
        OpenDocumentAnswers(R"({ "click": "IDC_SS_MODE_EQUAL" }, { "set": "IDC_SS_PAGES_EACH", "text": "1" })", out));
    // The signal goes as soon as the first output is there.
    auto r = testsupport::Run(
        {"/bin/sh", "-c",
         "\"$0\" --open \"$1\" --menu CRVT:Folinar --answers \"$2\" --quit & pid=$!; i=0; "
         "until ls \"$3\" | grep -q '\\.pdf$'; do i=$((i+1)); [ $i -gt 6000 ] && break; sleep 0.01; done; "
         "kill -" +
             std::string(c.name) + " $pid; wait $pid",
         testsupport::BinDir() + "/folinar", big, file, out},
        {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=" + path});
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    // The outputs written before the cancel, and the split's error log
    // saying why it stopped; nothing half-made.
    size_t outputs = 0;
    fs::path newest;
    for (const auto& e : fs::directory_iterator(out)) {
      std::string n = e.path().filename().string();
      if (n == "big_split_errors.txt") {
        EXPECT_NE(testsupport::ReadFile(e.path()).find("Processing has been canceled by user."), std::string::npos);
        continue;
      }
      EXPECT_EQ(e.path().extension(), ".pdf") << n << ": nothing half-made is left";
      ++outputs;
      if (newest.empty() || fs::last_write_time(e.path()) > fs::last_write_time(newest)) newest = e.path();
    }
    EXPECT_LT(outputs, static_cast<size_t>(kPages)) << c.name;
    ASSERT_FALSE(newest.empty());
    ExpectSound(newest.string());
  }
}

}  // namespace
