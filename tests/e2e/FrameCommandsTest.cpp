// The plug-in's menus and toolbar as the host program lists them, and the
// commands that open the manual, the how-to documents and the tutorials.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "TestSupport.h"
#include "TextMatch.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Each test starts the host program as a child process, with its menu commands and scripted dialog
// answers on the command line, and judges it from outside by its exit status, its output, its log
// and the files it leaves. The fixture's temporary home ties these together: every run started by
// one test shares it, so settings and log carry over from run to run, while the next test gets a
// new fixture and with it a new home. Listing holds the full expected menu text for the first
// test. A run has to end before its log or files are looked at.
class FrameCommandsTest : public ::testing::Test {
 protected:
  // Puts the program's path in front of the arguments, so callers pass options only. Both
  // variables point at the test's own home, which keeps the settings and log of the user running
  // the tests out of play.
  testsupport::CommandResult Folinar(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::BinDir() + "/folinar");
    return testsupport::Run(args, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path()});
  }
  // Reads the log from disk on every call, so the answer reflects the runs made up to then. The
  // path is the one the host uses below XDG_CONFIG_HOME.
  std::string HostLog() { return ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }
  TempDir home;
};

// Builds the text that --list-menus is expected to print, with or without an open document. The
// test compares it for equality, so a changed caption, order, indent or tooltip in the program
// needs the same change here.
std::string Listing(bool document) {
  // The items and the button that wait for a document.
  const std::string split = document ? "" : " (disabled)";
  // Adjacent literals join before any + is applied, so the suffix lands exactly where "+ split"
  // stands. With no document, "  &Save [Save]" becomes "  &Save [Save] (disabled)", and for the
  // Split Document button the suffix falls between tooltip and icon. A line with no "+ split" is
  // expected to look the same in both states, as the Divide Pages button does although its menu
  // item changes.
  return std::string(
             "&File [File]\n"
             "  &Save [Save]") +
         split +
         "\n"
         "  Save &As... [SaveAs]" +
         split +
         "\n"
         "  E&xit [Quit]\n"
         "&Edit [Edit]\n"
         "&View [View]\n"
         "  Fit &Page [FitPage]" +
         split +
         "\n"
         "&Extensions [Extensions]\n"
         "  &Split Documents [CRVT:SplitMenu]\n"
         "    &Split Document... [CRVT:Folinar]" +
         split +
         "\n"
         "    Separate Pages of Different Size into Different Files... [CRVT:FolinarSeparatePagesByPageSize]" +
         split +
         "\n"
         "    - [CRVT:FolinarSepHelpLink2]\n"
         "    Divide Pages... [CRVT:FolinarDividePages]" +
         split +
         "\n"
         "    Extract Bookmarked Pages... [CRVT:FolinarExtractBookmarkedPages]" +
         split +
         "\n"
         "    Delete Page Ranges... [CRVT:FolinarDeletePages]" +
         split +
         "\n"
         "    Delete Pages By Text Search... [CRVT:FolinarDeletePagesByTextSearch]" +
         split +
         "\n"
         "    Extract Pages By Text Search... [CRVT:FolinarExtractPagesByTextSearch]" +
         split +
         "\n"
         "    - [CRVT:FolinarSepHelpLink25]\n"
         "    Find and Delete Duplicate Pages... [CRVT:FolinarDeleteDuplicatePages]\n"
         "    Find and Delete Blank Pages... [CRVT:FolinarDeleteBlankPages]\n"
         "    - [CRVT:FolinarSepHelpLink]\n"
         "    How to split PDF files with Folinar [CRVT:FolinarHowTo]\n"
         "    See online step-by-step tutorials [CRVT:FolinarOnlineTutorials]\n"
         "  &Merge Documents [CRVT:MergeMenu]\n"
         "    &Merge Documents Into Single Document... [CRVT:AutoMerge]\n"
         "    Merge Documents From Multiple &Folders... [CRVT:AutoMergeFromFolders]\n"
         "    Merge Documents With &Similar Filenames... [CRVT:AutoMergeSimilar]\n"
         "    Merge Multiple Documents Using Control File... [CRVT:AutoMergeControl]\n"
         "    Merge Linked Files into Current Document... [CRVT:AutoMergeLinkedFiles]" +
         split +
         "\n"
         "    Merge All Files in Each Subfolder into Single File... [CRVT:AutoMergeSubFolder]\n"
         "    Insert Pages into Multiple Documents... [CRVT:AutoMergeInsertIntoMultiple]\n"
         "    &Update Documents By Inserting and Replacing Pages... [CRVT:AutoMergeUpdateDocuments]\n"
         "    - [CRVT:FolinarSepHelpLink]\n"
         "    &Assign Page Labels By Text Search... [CRVT:AutoMergeCreateLabels]" +
         split +
         "\n"
         "    - [CRVT:FolinarSepHelpLink]\n"
         "    How to merge PDF files with Folinar [CRVT:FolinarHowToMerge]\n"
         "    See online step-by-step tutorials [CRVT:FolinarOnlineTutorialsMerge]\n"
         "  &PDF Portfolio [CRVT:PackageMenu]\n"
         "    &Extract Portfolio(s)... [CRVT:AutoExtractPackage]\n"
         "    Export Content &Metadata... [CRVT:AutoExportMetadataPackage]\n"
         "  &Auto-Rename PDF Files... [CRVT:FolinarAutoRename]\n"
         "  Convert, Rename and Process Files using Watch Folder ... [CRVT:FolinarAutoRenameWatchFolder]\n"
         "&Help [Help]\n"
         "  &Using Extensions [UsingExtensions]\n"
         "    Folinar... [CRVT:FolinarHelp]\n"
         "    How to split PDF files with Folinar... [CRVT:FolinarHowTo]\n"
         "    How to merge PDF files with Folinar... [CRVT:FolinarHowToMerge]\n"
         "  &About Extensions [AboutExtensions]\n"
         "    Folinar... [CRVT:FolinarAbout]\n"
         "Toolbar Folinar [CRVT:FolinarToolbar]\n"
         "  Split Document [CRVT:Folinar] tooltip \"Split Document\"" +
         split +
         " icon 20x20\n"
         "  Merge Into Single [CRVT:FolinarMergeSingle] tooltip \"Merge Files Into Single Document\" icon 20x20\n"
         "  Merge From Folders [CRVT:FolinarMergeFolders] tooltip \"Merge Documents From Multiple Folders\" icon "
         "20x20\n"
         "  Merge Similar [CRVT:FolinarMergeSimilar] tooltip \"Merge Documents With Similar Filenames\" icon 20x20\n"
         "  Merge Using Control File [CRVT:FolinarMergeControl] tooltip \"Merge Documents Using Control File\" icon "
         "20x20\n"
         "  Insert Pages into Multiple Documents [CRVT:AutoMergeInsertIntoMultiple] tooltip \"Insert Pages into "
         "Multiple Documents\" icon 20x20\n"
         "  Merge Linked Files [CRVT:AutoMergeLinkedFiles] tooltip \"Merge Linked Files\" icon 20x20\n"
         "  Auto-Rename PDF Files [CRVT:FolinarRenameFiles] tooltip \"Auto-Rename PDF Files\" icon 20x20\n"
         "  Divide Pages [CRVT:FolinarDividePages] tooltip \"Divide Pages\" icon 20x20\n"
         "  Delete Page Ranges [CRVT:FolinarDeletePageRanges] tooltip \"Delete Page Ranges\" icon 20x20\n"
         "  Delete Pages by Text Search [CRVT:FolinarDeletePagesByTextSearch] tooltip \"Delete Pages by Text Search\" "
         "icon 20x20\n"
         "  Extract Pages by Text Search [CRVT:FolinarExtractPagesByTextSearch] tooltip \"Extract Pages by Text "
         "Search\" icon 20x20\n"
         "  Extract Bookmarked Pages [CRVT:FolinarExtractBookmarkedPages] tooltip \"Extract Bookmarked Pages\" icon "
         "20x20\n"
         "  Delete Duplicate Pages [CRVT:FolinarFindAndDeleteDuplicatePages] tooltip \"Find and Delete Duplicate "
         "Pages\" icon 20x20\n"
         "  Delete Blank Pages [CRVT:FolinarDeleteBlankPages] tooltip \"Delete Blank Pages\" icon 20x20\n"
         "  User Manual [CRVT:FolinarHelpButton] tooltip \"Open Folinar User Manual\" icon 20x20\n";
}

TEST_F(FrameCommandsTest, ListingWithAndWithoutADocument) {
  // A listing alone ends the program without --quit.
  auto alone = Folinar({"--list-menus"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out, Listing(false));

  std::string sample = testsupport::SourceDir() + "/examples/sample.pdf";
  auto withDoc = Folinar({"--open", sample, "--list-menus", "--quit"});
  ASSERT_EQ(withDoc.status, 0) << withDoc.err;
  // With --open, one line comes before the listing, and it is cut off here. If the output had no
  // line break, find would give npos, npos + 1 wraps to 0, and the whole output would be compared
  // and fail.
  size_t first = withDoc.out.find('\n');
  EXPECT_EQ(withDoc.out.substr(first + 1), Listing(true));
}

// Takes the names from the running program and not from Listing, so a newly added item is checked
// against the document without any change here.
TEST_F(FrameCommandsTest, EveryItemAndButtonIsInTheCommandLineDocument) {
  // Scripts find the names to give --menu and --button in the document:
  // every item and button the plug-in adds is named there. Separators, the
  // items that open submenus and the toolbar itself are not commands.
  auto listing = Folinar({"--list-menus"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::string doc = ReadFile(testsupport::SourceDir() + "/docs/command-line.md");
  std::istringstream lines(listing.out);
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> m;
    // A line such as "    - [CRVT:FolinarSepHelpLink2]" gives "-" as caption, since the leading
    // spaces are matched outside the group. The host's own items, such as [Save], lack the CRVT:
    // prefix and do not match. The toolbar's heading does match, hence its own condition. The
    // match has to be tested first, because m is filled by it.
    if (!testsupport::RegexSearch(line, R"(^\s*(.*) \[(CRVT:[A-Za-z0-9]+)\])", &m) || m[1] == "-" ||
        line.rfind("Toolbar ", 0) == 0)
      continue;
    const std::string name = m[2];
    // Drops CRVT:SplitMenu, CRVT:MergeMenu and CRVT:PackageMenu. The size test keeps the start
    // position from wrapping below zero. A command whose own name ended in "Menu" would be skipped
    // as well.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "Menu") == 0) continue;
    ++seen;
    // The backticks are part of the search so that a short name is not found inside a longer one:
    // CRVT:AutoMerge would otherwise be satisfied by CRVT:AutoMergeControl.
    EXPECT_NE(doc.find("`" + name + "`"), std::string::npos) << name << " is not in docs/command-line.md";
  }
  // Guards against a listing or pattern change that leaves the loop with nothing to check, which
  // would pass silently. Lines are counted, not distinct names: the listing expected above gives
  // 30 items and 16 buttons, 46 in all.
  EXPECT_GT(seen, 40);
}

TEST_F(FrameCommandsTest, WithoutADocumentSplitIsDisabledAndLinkedFilesSaysSo) {
  // The same name serves a menu item and a toolbar button; both are disabled without a document,
  // so both ways of calling it have to fail and name it.
  for (const char* option : {"--menu", "--button"}) {
    auto r = Folinar({option, "CRVT:Folinar", "--quit"});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_NE(r.err.find("named 'CRVT:Folinar'"), std::string::npos) << r.err;
  }
  // The linked-files item waits for a document; its button is there
  // without one and the command refuses, changing nothing.
  auto item = Folinar({"--menu", "CRVT:AutoMergeLinkedFiles", "--quit"});
  EXPECT_EQ(item.status, 1);
  auto button = Folinar({"--button", "CRVT:AutoMergeLinkedFiles", "--quit"});
  // The command did run and only refused, so the status is 0, unlike the 1 of a disabled item. The
  // refusal shows in the error output alone.
  EXPECT_EQ(button.status, 0) << button.err;
  EXPECT_NE(button.err.find("Please open a document for processing. There are no open documents to work on."),
            std::string::npos)
      << button.err;
}

TEST_F(FrameCommandsTest, HelpHowToAndTutorialsOpenTheirPlaces) {
  TempDir dir;
  testsupport::ScopedOpener opener(dir);
  const std::string bin = testsupport::BinDir();
  struct Case {
    std::vector<std::string> args;
    std::string opened;  // by the shell; empty when the host opens a document
    std::string window;  // a document the host opened
  } cases[] = {
      {{"--menu", "CRVT:FolinarHelp"}, bin + "/Folinar.html", ""},
      {{"--button", "CRVT:FolinarHelpButton"}, bin + "/Folinar.html", ""},
      {{"--menu", "CRVT:FolinarOnlineTutorials"}, "https://www.corvantis.com/folinar/tutorials/split-pdf-files", ""},
      {{"--menu", "CRVT:FolinarHowTo"}, "", bin + "/HowToFolinar.pdf"},
      {{"--menu", "CRVT:FolinarHowToMerge"}, "", bin + "/HowToMergeWithFolinar.pdf"},
  };
  // One opener serves all cases and its list keeps growing, so the expected length is carried
  // along: 1, 2 and 3 for the first three cases. The how-to cases leave it as it is.
  size_t shellOpens = 0;
  for (const Case& c : cases) {
    auto args = c.args;
    args.push_back("--quit");
    auto r = Folinar(args);
    ASSERT_EQ(r.status, 0) << c.args[1] << r.err;
    if (!c.opened.empty()) {
      auto opened = opener.Opened(++shellOpens);
      // The exact count catches a command that opened nothing or opened twice, and it makes back()
      // below valid and this case's own entry.
      ASSERT_EQ(opened.size(), shellOpens) << c.args[1];
      EXPECT_EQ(opened.back(), c.opened);
    } else {
      EXPECT_NE(HostLog().find("window opened on " + c.window), std::string::npos) << HostLog();
    }
  }
}

// A dialog's Help button lands on its own section of the manual: the
// address opened names the shipped manual and a fragment that is the id of
// one of its sections (a fragment without a section shows the top).
TEST_F(FrameCommandsTest, SecurityHelpOpensItsSectionOfTheManual) {
  TempDir dir;
  testsupport::ScopedOpener opener(dir);
  // Two pages are the least a document needs for the split dialog to come up; with one page the
  // command refuses.
  const std::string in = testsupport::MakePdf(dir / "in.pdf", 2), before = ReadFile(in);
  // The security click in the first dialog brings up the second, whose Help is pressed before it
  // is cancelled; the first dialog then goes on to its own cancel. As both end in a cancel,
  // nothing is split and the input has to stay byte for byte the same.
  testsupport::WriteFile(dir / "answers.json", R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "check": "IDC_SS_SECURE", "state": true },
          { "click": "IDC_SS_SECURITY" }, { "click": "IDCANCEL" } ] },
      { "dialog": "IDD_SECURITY_SETTINGS", "actions": [ { "click": "IDC_SECURITY_HELP" }, { "click": "IDCANCEL" } ] } ] })");
  auto r = Folinar({"--open", in, "--menu", "CRVT:Folinar", "--answers", dir / "answers.json", "--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto opened = opener.Opened(1);
  ASSERT_EQ(opened.size(), 1u) << HostLog();
  const std::string manual = "file://" + testsupport::BinDir() + "/Folinar.html#";
  // rfind with position 0 matches only at the start, so this is a prefix test. It has to stop the
  // test on failure, because substr below throws when the address is shorter than the prefix.
  ASSERT_EQ(opened[0].rfind(manual, 0), 0u) << opened[0];
  const std::string section = opened[0].substr(manual.size());
  EXPECT_EQ(section, "SecuritySettings");
  const std::string text = ReadFile(testsupport::BinDir() + "/Folinar.html");
  // The id has to sit on a section whose heading follows directly; [^>]* allows further attributes
  // and \\s* a line break between the tags. The fragment goes into the pattern unescaped, which
  // works for plain letters as expected above.
  EXPECT_TRUE(testsupport::RegexSearch(text, "<section id=\"" + section + "\"[^>]*>\\s*<h2>Passwords and permissions"))
      << "the manual has the section the help opens";
  EXPECT_EQ(ReadFile(in), before);
}

TEST_F(FrameCommandsTest, TheHowToDocumentsHoldTheirSections) {
  struct Case {
    const char* file;
    const char* title;
    const char* section;
  } cases[] = {{"HowToFolinar.pdf", "How to split PDF", "Splitting at separator pages"},
               {"HowToMergeWithFolinar.pdf", "How to merge PDF", "Update instructions"}};
  for (const Case& c : cases) {
    std::string path = testsupport::BinDir() + "/" + c.file;
    // qpdf answers 0 only when it has neither errors nor warnings, so a damaged file that it could
    // still repair fails too.
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", path}).status, 0) << c.file;
    auto text = testsupport::Run({"pdftotext", path, "-"});
    EXPECT_NE(text.out.find(c.title), std::string::npos) << c.file;
    EXPECT_NE(text.out.find(c.section), std::string::npos) << c.file;
  }
}

// A save that a crash cut short leaves its temporary file beside its
// target and its journal (named by the run, each file with its device and
// inode) in the data folder: the next start of the host removes the file
// and says so, and leaves every other file alone.
TEST_F(FrameCommandsTest, StartRemovesTheTemporaryFileOfACrashedSave) {
  TempDir dir;
  const std::string left = dir / "report.pdf.folinar-save-k2Jd9a", other = dir / "report.pdf";
  testsupport::WriteFile(left, "");
  testsupport::WriteFile(other, "kept");
  // Makes one journal line: device, inode and path, separated by spaces. The file has to exist by
  // then, since the numbers come from stat and have to match what the host finds on disk.
  auto line = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + path + "\n";
  };
  // Supplies the identity of a run other than this process and the host. It is ended before the
  // host starts, so the journal belongs to a run that is no longer alive. An empty identity would
  // leave the journal without a run in its name.
  testsupport::OtherRun crashed;
  ASSERT_FALSE(crashed.Identity().empty());
  crashed.End();
  std::filesystem::create_directories(home / "Corvantis/Folinar/saves-in-progress");
  // Both files are listed with their true device and inode, the finished report.pdf included.
  // Being listed must therefore not be enough for a file to be removed.
  testsupport::WriteFile(home / ("Corvantis/Folinar/saves-in-progress/" + crashed.Identity() + ".saves"),
                         line(left) + line(other));
  // No command is given, so whatever is cleaned up is the work of the start itself.
  auto r = Folinar({"--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(testsupport::FileExists(left));
  EXPECT_EQ(ReadFile(other), "kept");
  // The journal has to go along with the file it described.
  EXPECT_TRUE(testsupport::FolderNames(home / "Corvantis/Folinar/saves-in-progress").empty());
  EXPECT_NE(HostLog().find("removed the temporary file of a save that did not end: " + left), std::string::npos)
      << HostLog();
}

TEST_F(FrameCommandsTest, SaveWritesOverTheFileAndSaveAsWhereAnswered) {
  TempDir dir;
  std::string in = testsupport::MakePdf(dir / "in.pdf", 3);
  std::string copy = dir / "copy of in.pdf";
  // Answers the file dialog of Save As with a name that holds spaces. The path is put into the
  // JSON as it is, so it must not contain quotes or backslashes.
  testsupport::WriteFile(dir / "a.json", "{\"files\": [\"" + copy + "\"]}");
  auto as = Folinar({"--open", in, "--menu", "SaveAs", "--answers", dir / "a.json", "--quit"});
  ASSERT_EQ(as.status, 0) << as.err;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", copy}).status, 0);
  EXPECT_EQ(testsupport::Run({"qpdf", "--show-npages", copy}).out, "3\n");
  EXPECT_NE(HostLog().find("saved " + copy), std::string::npos) << HostLog();

  // Save of a document without changes leaves its file as it was.
  const std::string before = ReadFile(in);
  auto save = Folinar({"--open", in, "--menu", "Save", "--quit"});
  ASSERT_EQ(save.status, 0) << save.err;
  // Comparing inside EXPECT_TRUE keeps the bytes of the PDF out of the failure message.
  EXPECT_TRUE(ReadFile(in) == before);
  EXPECT_NE(HostLog().find("no changes to save in " + in), std::string::npos) << HostLog();

  // Save As with no answer is cancelled and writes nothing.
  auto cancelled = Folinar({"--open", in, "--menu", "SaveAs", "--quit"});
  EXPECT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_FALSE(testsupport::FileExists(dir / "in.pdf.folinar-save"));
}

TEST_F(FrameCommandsTest, SplitRefusalsPrintTheirTextAndChangeNothing) {
  // A first run leaves the settings file as every later run writes it.
  ASSERT_EQ(Folinar({"--quit"}).status, 0);
  const std::string settings = home / "Corvantis/Folinar/Folinar.cfs";
  // The baseline has to be taken after a first run; otherwise the first case would create the file
  // and differ from it.
  const std::string settingsBefore = ReadFile(settings);
  ASSERT_FALSE(settingsBefore.empty());

  TempDir dir;
  std::string one = testsupport::MakePdf(dir / "one.pdf", 1);
  std::string two = testsupport::MakePdf(dir / "two.pdf", 2);
  std::string locked = dir / "locked.pdf";
  // Made from the two-page file, so that the refusal can only come from the forbidden extraction
  // and not from the page count.
  auto encrypted = testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--extract=n", "--", two, locked});
  ASSERT_EQ(encrypted.status, 0) << encrypted.err;
  struct Case {
    std::string file;
    const char* text;
  } cases[] = {
      {one, "This document has less than 2 pages and cannot be split."},
      {locked, "The security settings of this document do not permit this operation."},
  };
  for (const Case& c : cases) {
    const std::string before = ReadFile(c.file);
    // An answer for the split dialog is there; it must stay unused.
    testsupport::WriteFile(dir / "a.json",
                           R"({"dialogs": [{"dialog": "IDD_SPLIT_SETTINGS", "actions": [{"click": "IDOK"}]}]})");
    auto r = Folinar({"--open", c.file, "--menu", "CRVT:Folinar", "--answers", dir / "a.json", "--quit"});
    // A refusal is a message and not a failed run, so the text below is what tells the two apart.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("(IDD_SPLIT_SETTINGS)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(c.file), before) << c.file;
    EXPECT_EQ(ReadFile(settings), settingsBefore) << c.file;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
    // The four are one.pdf, two.pdf, locked.pdf and a.json; the second case overwrites a.json, so
    // the count holds for both.
    EXPECT_EQ(left.size(), 4u) << "nothing written beside the inputs";
  }
}

}  // namespace
