// A user's merges through the host program: `folinar --menu ITEM --answers
// FILE --quit` with the dialogs answered as a person would, on reportlab
// documents, some of them rewritten by qpdf. The outputs are checked with qpdf and pdftotext; the inputs
// are checked to be unchanged after every run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "TestSupport.h"

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// Gives each test an empty document folder and an empty home for the host. The helpers make
// documents and record their bytes in `inputs`, Menu runs the host on them, and TearDown compares
// the bytes again. Because `home` lasts for the whole test, settings stored by one Menu call are
// there for the next, which is how the tests play a restart. A test that means to change a
// recorded file must erase it from `inputs` first.
class MergeRoad : public ::testing::Test {
 protected:
  // gtest calls this even after an ASSERT has left the test early, and the folders still exist
  // then, because the members are destroyed only with the fixture.
  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(file), bytes) << file << " is unchanged";
  }

  // A reportlab document whose pages say "<label><n>" and whose outline
  // has one "Part <n>" item per page; remembered as an input.
  std::string Labelled(const std::string& name, int pages, const std::string& label) {
    std::string file = dir / name;
    // The name may hold folders, as "in/a.pdf" does, so they are made before the script writes
    // there.
    fs::create_directories(fs::path(file).parent_path());
    auto made = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/road_fixtures.py",
                                  "small", file, std::to_string(pages), label});
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a string can't do.
    EXPECT_EQ(made.status, 0) << made.err;
    inputs[file] = testsupport::ReadFile(file);
    return file;
  }

  // A reportlab document of `pages` pages headed M1, M2, ... whose first
  // page links to each of `links` (URIs as written); remembered as an input.
  std::string Linking(const std::string& name, int pages, const std::vector<std::string>& links) {
    // With `python -c` the script's own arguments start at sys.argv[1]: the file, the page count,
    // then the links. Link k gets a box 20 points high and 30 points below the one before, so the
    // boxes don't overlap: k = 0 spans 600 to 620, k = 2 spans 540 to 560.
    static const char* script =
        "import sys\n"
        "from reportlab.pdfgen import canvas\n"
        "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
        "for i in range(int(sys.argv[2])):\n"
        "    c.drawString(72, 700, 'M%d' % (i + 1))\n"
        "    if i == 0:\n"
        "        for k, f in enumerate(sys.argv[3:]):\n"
        "            c.linkURL(f, (72, 600 - 30 * k, 200, 620 - 30 * k), relative=0)\n"
        "    c.showPage()\n"
        "c.save()\n";
    std::string file = dir / name;
    std::vector<std::string> argv = {testsupport::Python(), "-c", script, file, std::to_string(pages)};
    // Each link is an argument of its own, so order and repeats are kept; a repeated link is how a
    // test asks for one file twice.
    argv.insert(argv.end(), links.begin(), links.end());
    auto made = testsupport::Run(argv);
    EXPECT_EQ(made.status, 0) << made.err;
    inputs[file] = testsupport::ReadFile(file);
    return file;
  }

  // The file rewritten by qpdf, linearized with object streams: another
  // writer's layout of the same pages.
  std::string ThroughQpdf(const std::string& file) {
    // qpdf can't write over the file it is reading, so the result goes to a second name and then
    // takes the first one's place.
    std::string rewritten = file + ".qpdf";
    auto r = testsupport::Run({"qpdf", "--linearize", "--object-streams=generate", file, rewritten});
    // qpdf ends with 3 when it only warns, so 0 asks for a rewrite without warnings as well.
    EXPECT_EQ(r.status, 0) << r.err;
    fs::rename(rewritten, file);
    // Labelled recorded the bytes from before the rewrite; without recording them again TearDown
    // would report the file as changed.
    inputs[file] = testsupport::ReadFile(file);
    return file;
  }

  // Runs menu items with these answers; `open` is a document to open first,
  // `then` the items run after the first.
  testsupport::CommandResult Menu(const std::string& item, const std::string& answers, const std::string& open = "",
                                  const std::vector<std::string>& then = {}) {
    // The counter goes up first, so the names run answers1.json, answers2.json and on, and no run
    // overwrites the answers of an earlier one.
    std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    // The arguments come out as --open, the first --menu, the further ones, --answers, --quit.
    // With main.pdf open and "SaveAs" in `then`, the merge item stands before the save, and one
    // answers file serves both.
    if (!open.empty()) argv.insert(argv.end(), {"--open", open});
    argv.insert(argv.end(), {"--menu", item});
    for (const auto& next : then) argv.insert(argv.end(), {"--menu", next});
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    // HOME and XDG_CONFIG_HOME lead to the test's own folder, so the run leaves the user's
    // settings alone and Profile and HostLog find their files below `home`.
    return testsupport::Run(argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                   "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  }
  // Read from disk at each call, so a test that compares before and after a run must keep the
  // earlier text itself.
  std::string Profile() { return testsupport::ReadFile(home / "Corvantis/Folinar/Profile.ini"); }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }

  TempDir dir;
  TempDir home;
  // Path to the bytes last recorded; recording a path again replaces the earlier bytes.
  std::map<std::string, std::string> inputs;
  int runs = 0;
};

// The first word of each page, "-" for a page without text.
std::string Order(const std::string& pdf) { return testsupport::FirstWordsOfPages(pdf); }

// "title@page" per outline item as qpdf --json shows it, two spaces of
// indent per level.
std::string Outline(const std::string& pdf) {
  // Walks depth first, so a parent is printed before its children. An item without a destination
  // page has null there and prints "-". With check=True a failing qpdf raises, which the status
  // check below then reports.
  static const char* script =
      "import json, subprocess, sys\n"
      "data = json.loads(subprocess.run(['qpdf', '--json', '--json-key=outlines', sys.argv[1]],\n"
      "                                 capture_output=True, check=True).stdout)\n"
      "def walk(items, depth):\n"
      "    for it in items:\n"
      "        print('  ' * depth + '%s@%s' % (it['title'], it.get('destpageposfrom1') or '-'))\n"
      "        walk(it['kids'], depth + 1)\n"
      "walk(data['outlines'], 0)\n";
  auto r = testsupport::Run({testsupport::Python(), "-c", script, pdf});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The text keeps qpdf's line break, at which std::stoi stops. When qpdf can't read the file there
// is no number, and std::stoi would throw.
std::string Pages(const std::string& pdf) { return testsupport::Run({"qpdf", "--show-npages", pdf}).out; }

// Fails on qpdf's warnings as well as its errors, since both give a status other than 0. It is an
// EXPECT, so the caller goes on and still reports what the pages hold.
void ExpectSound(const std::string& pdf) {
  auto check = testsupport::Run({"qpdf", "--check", pdf});
  EXPECT_EQ(check.status, 0) << pdf << "\n" << check.out << check.err;
}

// Joins a page range, a whole file, a folder and a contents page in one merge. The pages expected
// from the inputs are 2 of A, 3 of B, 2 of C and 1 of D, which is 8.
TEST_F(MergeRoad, DocumentsFolderPageRangesTitlesAndContentsPage) {
  std::string a = Labelled("in/a.pdf", 4, "A"), b = ThroughQpdf(Labelled("in/b.pdf", 3, "B"));
  // The paths returned for c.pdf and d.pdf aren't needed: the merge reaches them through their
  // folder. TearDown still checks both.
  ThroughQpdf(Labelled("chapters/c.pdf", 2, "C"));
  Labelled("chapters/d.pdf", 1, "D");
  std::string output = dir / "out/merged.pdf";
  fs::create_directories(dir / "out");
  // The two clicks on Add Files take a.pdf and b.pdf from "files" in turn, and the two document
  // settings entries belong to them in the same order: the first cuts A to pages 2 to 3 and titles
  // it Alpha, the second titles B Beta. The answers are pieced together from raw strings, so a
  // path goes in between the quotes that end one piece and begin the next.
  auto r = Menu("CRVT:AutoMerge", R"({
    "dialogs": [
      { "dialog": "IDD_MERGE_DOCUMENTS", "actions": [
        { "click": "IDC_MD_ADD_FILES" }, { "click": "IDC_MD_ADD_FILES" }, { "click": "IDC_MD_ADD_FOLDER" },
        { "click": "IDC_MD_TOC_LINK" },
        { "check": "IDC_MD_SAVE_TO_FILE" }, { "set": "IDC_MD_OUTPUT_PATH", "text": ")" +
                                      output + R"(" },
        { "click": "IDOK" } ] },
      { "dialog": "IDD_INPUT_DOCUMENT_SETTINGS", "actions": [
        { "check": "IDC_IDS_ALL", "state": false }, { "set": "IDC_IDS_START", "text": "2" },
        { "set": "IDC_IDS_LAST", "text": "3" }, { "set": "IDC_IDS_TITLE", "text": "Alpha" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_INPUT_DOCUMENT_SETTINGS", "actions": [
        { "set": "IDC_IDS_TITLE", "text": "Beta" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_INPUT_FOLDER_SETTINGS", "actions": [ { "check": "IDC_IFS_SORT" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_TOC_SETTINGS", "actions": [
        { "check": "IDC_TOC_CREATE" }, { "set": "IDC_TOC_BOOKMARK", "text": "Contents" }, { "click": "IDOK" } ] }
    ],
    "files": [ ")" + a + R"(", ")" + b +
                                      R"(" ],
    "folders": [ ")" + (dir / "chapters") +
                                      R"(" ] })");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = HostLog();
  EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
  // An ASSERT, because the page count further down is parsed with std::stoi, which throws when
  // there is no file to count.
  ASSERT_TRUE(testsupport::FileExists(output)) << log;
  EXPECT_NE(log.find("have been successfully merged"), std::string::npos) << log;
  ExpectSound(output);
  std::string order = Order(output);
  // Searched for, not compared whole, because the contents page comes first and its first word
  // isn't fixed here. "A3 B1" side by side also shows that A4 was left out between them.
  EXPECT_NE(order.find("A2 A3 B1 B2 B3 C1 C2 D1"), std::string::npos) << order;
  EXPECT_EQ(order.find("A1"), std::string::npos) << order;
  std::string outline = Outline(output);
  // Whatever exceeds the 8 input pages is the contents. With 9 pages in all that is one page, so
  // Alpha starts at 2, Beta at 4, c.pdf at 7 and d.pdf at 9.
  const int contentsPages = std::stoi(Pages(output)) - 8;
  ASSERT_GE(contentsPages, 1) << order;
  // The line break at the end of each item keeps "Alpha@2" from matching "Alpha@20".
  for (const std::string& item : {std::string("Contents@1\n"), "Alpha@" + std::to_string(contentsPages + 1) + "\n",
                                  "Beta@" + std::to_string(contentsPages + 3) + "\n"})
    EXPECT_NE(outline.find(item), std::string::npos) << item << " in\n" << outline;
  // The folder's documents follow, each under its own name.
  EXPECT_NE(outline.find("c.pdf@" + std::to_string(contentsPages + 6) + "\n"), std::string::npos) << outline;
  // Seven input pages come before D (2 + 3 + 2), so it is the eighth after the contents.
  EXPECT_NE(outline.find("d.pdf@" + std::to_string(contentsPages + 8) + "\n"), std::string::npos) << outline;
}

// One value of a section of the profile file, "" when it is not there.
std::string ProfileValue(const std::string& profile, const std::string& section, const std::string& key) {
  // Finds the section's heading, then the key between it and the next line that begins with "[".
  size_t at = profile.find("[" + section + "]");
  if (at == std::string::npos) return "";
  size_t end = profile.find("\n[", at + 1);
  // The line break before and the "=" after make it match the whole key, so "WP" isn't found
  // inside a longer name. Starting at the heading lets the heading's own line break serve the
  // first key.
  size_t line = profile.find("\n" + key + "=", at);
  // A key past `end` belongs to a later section. For the last section `end` is npos, the largest
  // value, so no position is turned down.
  if (line == std::string::npos || line > end) return "";
  // Steps over the line break, the key and the "=": 4 characters for "WP".
  line += key.size() + 2;
  // For a last line without a break, find gives npos and the length is too large, which substr
  // cuts to the end of the text.
  return profile.substr(line, profile.find('\n', line) - line);
}

// The stored window placement with its normal rectangle moved; the
// placement is 44 bytes in hex, the rectangle four little-endian 32-bit
// numbers from byte 28.
std::string MovePlacement(const std::string& hex, int dx, int dy) {
  std::string bytes;
  // Two hex digits make one byte; a character that isn't a hex digit at the start of a pair makes
  // std::stoi throw.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  EXPECT_EQ(bytes.size(), 44u) << hex;
  // The EXPECT above has already recorded the failure; returning here keeps the loop below from
  // indexing past the end.
  if (bytes.size() != 44) return hex;
  // The numbers are left, top, right and bottom, at bytes 28, 32, 36 and 40. Even ones move by dx
  // and odd ones by dy, so the window keeps its size.
  for (int k = 0; k < 4; ++k) {
    uint32_t v = 0;
    // The cast to unsigned char matters: a plain char of 0x80 or more may be negative and would
    // fill the higher bits with ones.
    for (int b = 0; b < 4; ++b) v |= uint32_t(static_cast<unsigned char>(bytes[28 + 4 * k + b])) << (8 * b);
    // Unsigned addition wraps round, so negative coordinates come out right: -10 is FFFFFFF6, and
    // adding 37 gives 1B, which is 27.
    v += static_cast<uint32_t>(k % 2 == 0 ? dx : dy);
    for (int b = 0; b < 4; ++b) bytes[28 + 4 * k + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  // Upper-case digits, because the test compares this text exactly with what the host stores
  // afterwards.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// Two runs share one home. The first creates the control file in the editor and merges by it; the
// second finds the file and the window placement again, saves without a change and cancels.
TEST_F(MergeRoad, ControlFileMadeInTheEditorRunsAndTheEditorKeepsFileAndPlacement) {
  Labelled("in/a.pdf", 2, "A");
  Labelled("in/b.pdf", 3, "B");
  fs::create_directories(dir / "out");
  const std::string control = dir / "jobs.mergefile";
  const std::string text =
      "inputfolder=" + (dir / "in") + "\r\noutputfolder=" + (dir / "out") + "\r\n>Both.pdf, a.pdf, b.pdf\r\n";
  // A JSON string may not hold raw line breaks, so each CR LF becomes the four characters \r\n.
  // The replacement holds no CR, so searching on from the same place finds the next pair and the
  // loop ends.
  std::string typed = text;
  for (size_t at = 0; (at = typed.find("\r\n", at)) != std::string::npos;) typed.replace(at, 2, "\\r\\n");
  auto r = Menu("CRVT:AutoMergeControl", R"({
    "dialogs": [
      { "dialog": "IDD_MERGE_CONTROL_FILE", "actions": [ { "click": "IDC_MCF_NEW" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_EDIT_CONTROL_FILE", "actions": [ { "set": "IDC_ECF_EDITOR", "text": ")" +
                                             typed + R"(" }, { "click": "IDOK" } ] }
    ],
    "files": [ ")" + control + R"(" ] })");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = HostLog();
  EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
  EXPECT_EQ(testsupport::ReadFile(control), text) << "saved as typed, with no line added";
  const std::string both = dir / "out/Both.pdf";
  ASSERT_TRUE(testsupport::FileExists(both)) << log;
  ExpectSound(both);
  // Compared whole, since this merge has no contents page to come first.
  EXPECT_EQ(Order(both), "A1 A2 B1 B2 B3");
  EXPECT_NE(log.find("1 out of 1 output file(s) have been merged."), std::string::npos) << log;
  // From here on the control file counts as an input, so TearDown checks that opening and saving
  // it in the second run left its bytes alone.
  inputs[control] = text;

  // A restart: the chooser opens on the last control file; the editor
  // opens where the user left it (moved here in the profile, as a move of
  // the window would store it), and an edit-and-save leaves the file as it
  // was. Cancel in the chooser runs nothing.
  fs::remove(both);
  const std::string stored = ProfileValue(Profile(), "ControlFileEdit", "WP");
  // 44 bytes at two hex digits each. The steps below need the full value: MovePlacement can't move
  // a shorter one, and the replacement looks for this text in the profile.
  ASSERT_EQ(stored.size(), 88u) << Profile();
  const std::string moved = MovePlacement(stored, 37, 23);
  // The profile is edited between two runs, while no host is open that could write its own copy
  // over it.
  std::string profile = Profile();
  profile.replace(profile.find(stored), stored.size(), moved);
  testsupport::WriteFile(home / "Corvantis/Folinar/Profile.ini", profile);
  // The editor is closed with OK and the chooser with Cancel, so the file is saved but its merge
  // isn't run.
  r = Menu("CRVT:AutoMergeControl", R"({
    "dialogs": [
      { "dialog": "IDD_MERGE_CONTROL_FILE", "actions": [ { "click": "IDC_MCF_EDIT" }, { "click": "IDCANCEL" } ] },
      { "dialog": "IDD_EDIT_CONTROL_FILE", "actions": [ { "click": "IDOK" } ] }
    ],
    "messages": [ { "answer": "IDYES", "contains": "already exists" } ],
    "files": [ ")" + control + R"(" ] })");
  ASSERT_EQ(r.status, 0) << r.err;
  log = HostLog();
  EXPECT_NE(log.find("Edit Control File - jobs.mergefile"), std::string::npos) << log;
  // An editor that had opened elsewhere would have stored that other place on closing, so finding
  // the moved value again shows it was used.
  EXPECT_EQ(ProfileValue(Profile(), "ControlFileEdit", "WP"), moved) << "the stored placement was used";
  // Both.pdf was removed before this run, so its absence means that nothing was merged.
  EXPECT_FALSE(testsupport::FileExists(both));
}

// Tries Cancel at two points before the run that goes through, all three with the same output
// folder.
TEST_F(MergeRoad, PagesInsertedIntoSeveralDocumentsAndCancelWritesNothing) {
  std::string t1 = Labelled("in/t1.pdf", 2, "T"), t2 = Labelled("in/t2.pdf", 3, "U");
  std::string source = ThroughQpdf(Labelled("s.pdf", 1, "S"));
  std::string out = dir / "out";
  fs::create_directories(out);
  const std::string picker =
      R"({ "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDOK" } ] })";
  // The inner list is one answer holding two files, so a single click in the picker takes t1 and
  // t2 together; the source document is the answer after it, for the browse button.
  const std::string files = R"("files": [ [")" + t1 + R"(", ")" + t2 + R"("], ")" + source + R"(" ])";
  // Cancel in the picker or in the settings: nothing is written.
  for (
      const std::string& dialogs :
      {std::string(
           R"({ "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDCANCEL" } ] })"),
       picker + R"(, { "dialog": "IDD_INSERT_PAGES_FROM_FILE", "actions": [
            { "click": "IDC_IPF_SOURCE_BROWSE" }, { "click": "IDC_IPF_FOLDER_BROWSE" }, { "click": "IDCANCEL" } ] })"}) {
    // Source and output folder are provided in both rounds, so it is Cancel that stops the run and
    // not a lack of answers.
    auto r = Menu("CRVT:AutoMergeInsertIntoMultiple",
                  R"({ "dialogs": [ )" + dialogs + R"( ], )" + files + R"(, "folders": [ ")" + out + R"(" ] })");
    ASSERT_EQ(r.status, 0) << r.err;
    // Since the folder is empty here, the files found in it later come from the run that was
    // confirmed.
    EXPECT_TRUE(fs::is_empty(out)) << dialogs;
  }
  // Page 2 is the place to insert after. For t1 that is its end, for t2 the middle, so both a
  // plain append and a real insertion are covered.
  auto r = Menu("CRVT:AutoMergeInsertIntoMultiple", R"({ "dialogs": [ )" + picker + R"(,
      { "dialog": "IDD_INSERT_PAGES_FROM_FILE", "actions": [
        { "click": "IDC_IPF_SOURCE_BROWSE" }, { "select": "IDC_IPF_MODE", "text": "At specific page location" },
        { "set": "IDC_IPF_PAGE", "text": "2" }, { "click": "IDC_IPF_FOLDER_BROWSE" },
        { "check": "IDC_IPF_ADD_BOOKMARK" }, { "set": "IDC_IPF_BOOKMARK_TEXT", "text": "Inserted" },
        { "check": "IDC_IPF_REPORT", "state": false }, { "click": "IDOK" } ] } ],
    )" + files + R"(, "folders": [ ")" + out + R"(" ] })");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = HostLog();
  EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
  EXPECT_NE(log.find("2 files out of 2 have been successfully processed."), std::string::npos) << log;
  // The inserted page is the third in both results, right after page 2, and the bookmark has to
  // lead there.
  const struct {
    std::string name, order, bookmark;
  } expected[] = {{"t1.pdf", "T1 T2 S1", "Inserted@3\n"}, {"t2.pdf", "U1 U2 S1 U3", "Inserted@3\n"}};  // after page 2
  for (const auto& e : expected) {
    std::string made = out + "/" + e.name;
    ASSERT_TRUE(testsupport::FileExists(made)) << e.name << log;
    ExpectSound(made);
    EXPECT_EQ(Order(made), e.order) << e.name;
    EXPECT_NE(Outline(made).find(e.bookmark), std::string::npos) << e.name << "\n" << Outline(made);
  }
}

// A merge writes no empty Title, Author, Subject or Keywords that no input
// had; what it keeps of a UTF-16 input's properties stays whole.
TEST_F(MergeRoad, PropertiesAreNeitherEmptiedNorCut) {
  fs::create_directories(dir / "in");
  ASSERT_EQ(testsupport::Run({testsupport::Python(),
                              testsupport::SourceDir() + "/tests/fixtures/kept_pages_fixtures.py", dir / "in"})
                .status,
            0);
  std::string labelled = dir / "in/labelled.pdf", b = Labelled("in/b.pdf", 2, "B");
  // Recorded by hand, because the fixture script and not Labelled made this file.
  inputs[labelled] = testsupport::ReadFile(labelled);
  std::string output = dir / "out/merged.pdf";
  fs::create_directories(dir / "out");
  auto r = Menu("CRVT:AutoMerge", R"({
    "dialogs": [
      { "dialog": "IDD_MERGE_DOCUMENTS", "actions": [
        { "click": "IDC_MD_ADD_FILES" }, { "click": "IDC_MD_ADD_FILES" },
        { "check": "IDC_MD_SAVE_TO_FILE" }, { "set": "IDC_MD_OUTPUT_PATH", "text": ")" +
                                      output + R"(" },
        { "click": "IDOK" } ] },
      { "dialog": "IDD_INPUT_DOCUMENT_SETTINGS", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_INPUT_DOCUMENT_SETTINGS", "actions": [ { "click": "IDOK" } ] } ],
    "files": [ ")" + labelled + R"(", ")" +
                                      b + R"(" ] })");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(testsupport::FileExists(output)) << HostLog();
  ExpectSound(output);
  // In qpdf's JSON the second entry under "qpdf" maps object names to objects. /Info is mostly a
  // reference such as "5 0 R", looked up as "obj:5 0 R"; a direct dictionary is used as it is, and
  // a missing one counts as empty. Text strings carry the prefix "u:".
  static const char* script =
      "import json, subprocess, sys\n"
      "j = json.loads(subprocess.run(['qpdf', '--json', '--json-key=qpdf', sys.argv[1]], capture_output=True,\n"
      "                              check=True).stdout)['qpdf'][1]\n"
      "info = j['trailer']['value'].get('/Info')\n"
      "info = j['obj:' + info]['value'] if isinstance(info, str) else (info or {})\n"
      "for k in ('/Title', '/Author', '/Subject', '/Keywords'):\n"
      "    if k in info: print(k[1:], repr(info[k]))\n";
  auto described = testsupport::Run({testsupport::Python(), "-c", script, output});
  ASSERT_EQ(described.status, 0) << described.err;
  // An empty string prints as 'u:' with the closing quote right after the colon, so a property
  // with text in it doesn't match. A missing property prints no line and passes.
  for (const char* key : {"Title", "Author", "Subject", "Keywords"})
    EXPECT_EQ(described.out.find(std::string(key) + " 'u:'"), std::string::npos) << described.out;
  auto info = testsupport::Run({"pdfinfo", "-enc", "UTF-8", output}).out;
  for (const char* line : {"Title:", "Author:"}) {
    size_t at = info.find(line);
    // The merge may drop a property; only one that it keeps has to be whole.
    if (at == std::string::npos) continue;
    std::string value = info.substr(at, info.find('\n', at) - at);
    // The comparison takes in pdfinfo's label and padding, so a title or author that was cut short
    // or changed fails.
    EXPECT_TRUE(value == "Title:           Ελληνικά και 中文 文档" || value == "Author:          Jürgen Ø Müller")
        << value;
  }
}

// The edited files are themselves the outputs here, so the test compares them by hand after the
// refused runs, and by page order after the accepted one.
TEST_F(MergeRoad, UpdateInstructionsChangeTheirDestinationsAsWritten) {
  std::string contract = Labelled("docs/contract.pdf", 4, "C"), other = Labelled("docs/other.pdf", 3, "O");
  std::string appendix = ThroughQpdf(Labelled("docs/appendix.pdf", 3, "X"));
  // The destinations are meant to change; only the source stays an input.
  inputs.erase(contract);
  inputs.erase(other);
  // Ends inside an open string, right before the last button's name, so that each run can add IDOK
  // or IDCANCEL. Row 0 replaces 2 pages of contract from page 2 with appendix from page 1; row 1
  // deletes 1 page of other from page 2. Column 5 is thus the number of pages.
  const std::string grid = R"({ "dialog": "IDD_UPDATE_DOCUMENTS", "actions": [
      { "click": "IDC_UD_ADD_FILES" },
      { "click": "IDC_UD_ADD_INSTRUCTION" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 0, "text": "Replace Pages" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 1, "text": "contract" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 2, "text": "2" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 3, "text": "appendix" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 4, "text": "1" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 0, "column": 5, "text": "2" },
      { "click": "IDC_UD_ADD_INSTRUCTION" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 1, "column": 0, "text": "Delete Pages" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 1, "column": 1, "text": "other" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 1, "column": 2, "text": "2" },
      { "set": "IDC_UD_INSTRUCTION_GRID", "row": 1, "column": 5, "text": "1" },
      { "click": ")";
  // Begins by closing the "dialogs" list that the caller opened, so it must come right after the
  // last dialog.
  const std::string files = R"( ], "files": [ [")" + contract + R"(", ")" + other + R"(", ")" + appendix + R"("] ] })";
  // Both files were taken out of `inputs`, so TearDown won't notice a change; these copies do that
  // for the refused runs.
  const std::string contractBytes = testsupport::ReadFile(contract), otherBytes = testsupport::ReadFile(other);
  // Cancel in the dialog, or No to the question before the run: nothing changes.
  for (const std::string& answers :
       {R"({ "dialogs": [ )" + grid + R"(IDCANCEL" } ] })" + files,
        R"({ "messages": [ { "answer": "IDNO", "contains": "start updating" } ], "dialogs": [ )" + grid +
            R"(IDOK" } ] })" + files}) {
    // The first round leaves the dialog with Cancel; the second confirms it and then answers No,
    // so the question has to stop the run by itself.
    auto r = Menu("CRVT:AutoMergeUpdateDocuments", answers);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::ReadFile(contract), contractBytes);
    EXPECT_EQ(testsupport::ReadFile(other), otherBytes);
  }
  auto r = Menu("CRVT:AutoMergeUpdateDocuments",
                R"({ "messages": [ { "answer": "IDYES", "contains": "start updating" } ], "dialogs": [ )" + grid +
                    R"(IDOK" } ] })" + files);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = HostLog();
  EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
  EXPECT_NE(log.find("2 documents has been updated."), std::string::npos) << log;
  ExpectSound(contract);
  ExpectSound(other);
  // Pages 2 and 3 gave way to X1 and X2, so the count stays at 4; in the other document only page
  // 2 went, leaving 2 pages.
  EXPECT_EQ(Order(contract), "C1 X1 X2 C4");
  EXPECT_EQ(Order(other), "O1 O3");
}

// The merge changes the document in memory, so each run adds SaveAs as a second item and the test
// looks at the saved copy. main.pdf itself must keep its bytes.
TEST_F(MergeRoad, LinkedFilesMergedIntoTheOpenDocument) {
  Labelled("a.pdf", 2, "A");
  Labelled("b.pdf", 1, "B");
  // a.pdf is linked twice on purpose: its pages may appear once only.
  std::string main = Linking("main.pdf", 3, {"a.pdf", "b.pdf", "a.pdf"});
  const std::string out = dir / "merged.pdf";
  // Cancel merges nothing: the save that follows writes the document as it was.
  const std::string cancelled = dir / "cancelled.pdf";
  // The name under "files" answers the save, not the merge, which was cancelled.
  auto c = Menu("CRVT:AutoMergeLinkedFiles", R"({
    "dialogs": [ { "dialog": "IDD_MERGE_LINKED_FILES", "actions": [ { "click": "IDCANCEL" } ] } ],
    "files": [ ")" + cancelled + R"(" ] })",
                main, {"SaveAs"});
  ASSERT_EQ(c.status, 0) << c.err;
  ASSERT_TRUE(testsupport::FileExists(cancelled)) << HostLog();
  EXPECT_EQ(Order(cancelled), "M1 M2 M3");
  auto r = Menu("CRVT:AutoMergeLinkedFiles", R"({
    "dialogs": [
      { "dialog": "IDD_MERGE_LINKED_FILES", "actions": [ { "check": "IDC_MLF_BOOKMARK" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_PLAIN_REPORT", "actions": [ { "click": "IDOK" } ] } ],
    "files": [ ")" + out + R"(" ] })",
                main, {"SaveAs"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = HostLog();
  EXPECT_EQ(log.find("not usable"), std::string::npos) << log;
  ASSERT_TRUE(testsupport::FileExists(out)) << log;
  ExpectSound(out);
  EXPECT_EQ(Order(out), "M1 M2 M3 A1 A2 B1") << "each linked file once, after the document";
  std::string outline = Outline(out);
  // The document's 3 pages come first, so A begins at page 4 and, being 2 pages long, puts B at 6.
  EXPECT_NE(outline.find("a.pdf@4\n"), std::string::npos) << outline;
  EXPECT_NE(outline.find("b.pdf@6\n"), std::string::npos) << outline;
}

// A link relative to the document's folder may lead out of it.
TEST_F(MergeRoad, LinkedFilesAboveTheDocumentsFolderAreFound) {
  // a.pdf lies one folder above main.pdf and b.pdf beside it. Taken from the folder above, "b.pdf"
  // would name nothing, so finding both shows that links start from the document's own folder.
  Labelled("a.pdf", 2, "A");
  Labelled("docs/b.pdf", 1, "B");
  std::string main = Linking("docs/main.pdf", 1, {"../a.pdf", "b.pdf"});
  const std::string out = dir / "merged.pdf";
  auto r = Menu("CRVT:AutoMergeLinkedFiles", R"({
    "dialogs": [
      { "dialog": "IDD_MERGE_LINKED_FILES", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_PLAIN_REPORT", "actions": [ { "click": "IDOK" } ] } ],
    "files": [ ")" + out + R"(" ] })",
                main, {"SaveAs"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(testsupport::FileExists(out)) << HostLog();
  ExpectSound(out);
  EXPECT_EQ(Order(out), "M1 A1 A2 B1") << HostLog();
}

// Three runs on one home: store the settings, change them and cancel, then merge with none given.
// The last can only get its padding and output path from the profile.
TEST_F(MergeRoad, MergeSettingsSurviveARestartAndCancelKeepsThem) {
  std::string a = Labelled("a.pdf", 3, "A"), b = Labelled("b.pdf", 1, "B");
  std::string output = dir / "kept.pdf";
  // `settings` goes between the Add Files clicks and the closing click, so it must be empty or end
  // with a comma to keep the JSON valid.
  auto dialogs = [&](const std::string& settings, const std::string& close) {
    return R"({ "dialogs": [
      { "dialog": "IDD_MERGE_DOCUMENTS", "actions": [
        { "click": "IDC_MD_ADD_FILES" }, { "click": "IDC_MD_ADD_FILES" }, )" +
           settings + R"({ "click": ")" + close +
           R"(" } ] },
      { "dialog": "IDD_INPUT_DOCUMENT_SETTINGS", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_INPUT_DOCUMENT_SETTINGS", "actions": [ { "click": "IDOK" } ] } ],
    "files": [ ")" +
           a + R"(", ")" + b + R"(" ] })";
  };
  auto r = Menu("CRVT:AutoMerge", dialogs(R"({ "check": "IDC_MD_PAD" }, { "check": "IDC_MD_SAVE_TO_FILE" },
      { "set": "IDC_MD_OUTPUT_PATH", "text": ")" +
                                              output + R"(" }, )",
                                          "IDOK"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(testsupport::FileExists(output)) << HostLog();
  // A's 3 pages become 4 and B's single page becomes 2; a blank page shows as "-".
  EXPECT_EQ(Order(output), "A1 A2 A3 - B1 -") << "each input padded to an even page count";
  const std::string profile = Profile();
  EXPECT_EQ(ProfileValue(profile, "MergeSettings", "PadWithBlankPage"), "1") << profile;
  EXPECT_EQ(ProfileValue(profile, "MergeSettings", "SaveToFile"), "1") << profile;
  EXPECT_EQ(ProfileValue(profile, "MergeSettings", "OutputFilePath"), output) << profile;

  // Changed and cancelled: the stored settings stay and nothing is merged.
  fs::remove(output);
  // The output was removed just before, so the checks below can tell that neither the old path nor
  // the new one was written.
  r = Menu("CRVT:AutoMerge", dialogs(R"({ "check": "IDC_MD_PAD", "state": false },
      { "set": "IDC_MD_OUTPUT_PATH", "text": ")" +
                                         (dir / "other.pdf") + R"(" }, )",
                                     "IDCANCEL"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole profile is compared, so a cancelled dialog may not alter any stored value, not just
  // the ones changed here.
  EXPECT_EQ(Profile(), profile);
  EXPECT_FALSE(testsupport::FileExists(output));
  EXPECT_FALSE(testsupport::FileExists(dir / "other.pdf"));

  // A new run with nothing set merges padded into the remembered file.
  r = Menu("CRVT:AutoMerge", dialogs("", "IDOK"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(testsupport::FileExists(output)) << HostLog();
  ExpectSound(output);
  // The same order as in the first run, this time with no setting passed in.
  EXPECT_EQ(Order(output), "A1 A2 A3 - B1 -");
}

// Each folder below the chosen root becomes one PDF that bears the folder's name.
TEST_F(MergeRoad, EachSubFolderMergedIntoOneFile) {
  Labelled("root/sub1/a.pdf", 2, "A");
  ThroughQpdf(Labelled("root/sub1/b.pdf", 1, "B"));
  Labelled("root/sub2/c.pdf", 1, "C");
  const std::string out = dir / "out";
  fs::create_directories(out);
  // Cancel has to come first: its check wants an empty output folder, which the confirmed run then
  // fills.
  for (const char* close : {"IDCANCEL", "IDOK"}) {
    // The two select buttons take their paths from "folders" in turn, the root first and the
    // output after it.
    auto r = Menu("CRVT:AutoMergeSubFolder", R"({ "dialogs": [ { "dialog": "IDD_MERGE_SUBFOLDERS", "actions": [
        { "click": "IDC_MSF_SELECT_INPUT" }, { "click": "IDC_MSF_SELECT_OUTPUT" }, { "click": ")" +
                                                 std::string(close) +
                                                 R"(" } ] } ],
      "folders": [ ")" + (dir / "root") + R"(", ")" +
                                                 out + R"(" ] })");
    ASSERT_EQ(r.status, 0) << r.err;
    if (std::string(close) == "IDCANCEL") {
      EXPECT_TRUE(fs::is_empty(out)) << "Cancel merges nothing";
    }
  }
  std::string log = HostLog();
  EXPECT_NE(log.find("2 files have been merged."), std::string::npos) << log;
  // sub1 holds two documents, which follow in name order; sub2 holds a single one and still gets
  // its own output.
  for (const auto& [name, order] : {std::pair<std::string, std::string>{"sub1.pdf", "A1 A2 B1"}, {"sub2.pdf", "C1"}}) {
    ASSERT_TRUE(testsupport::FileExists(out + "/" + name)) << name << log;
    ExpectSound(out + "/" + name);
    EXPECT_EQ(Order(out + "/" + name), order) << name;
  }
}

}  // namespace
