// Separating pages by size: the engine on one document and one file with
// the settings of a parameter cabinet, and its settings dialog with ".sps"
// profiles, driven through the scripted responder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "pageops/DlgSeparatePages.h"
#include "pageops/SeparatePagesBySize.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;

namespace {

// Letter pages 1-3 and 5, Letter landscape page 4.
const char kFixture[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
    "for i, (w, h) in enumerate([(612, 792)] * 3 + [(792, 612), (612, 792)], 1):\n"
    "    c.setPageSize((w, h)); c.drawString(72, 72, 'Page%d' % i); c.showPage()\n"
    "c.save()\n";

// Gives the sorted names of a folder's entries, or an empty list when the folder does not exist.
// The sort is needed because directory_iterator promises no order, and the tests compare whole
// lists.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Supplies the five-page input and the parameter cabinets that the engine tests share.
class SeparatePagesBySizeTest : public SplitDialogTest {
 protected:
  // Runs the Python fixture with the target path as its argument. The check is an EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  std::string MakeInput() {
    const std::string pdf = dir / "sizes.pdf";
    EXPECT_EQ(testsupport::Run({testsupport::Python(), "-c", kFixture, pdf}).status, 0);
    return pdf;
  }
  // A parameter cabinet of a split command writing into `folder`.
  ASCab Parameters(const std::string& folder) {
    // Only the folder is set; everything else keeps the value of a new CSplitCommand. The caller
    // owns the returned cabinet and has to destroy it.
    CSplitCommand command;
    command.FilenameSettings.OutputFolder = ToWide(CStringA(folder.c_str()));
    ASCab cab = ASCabNew();
    command.SaveToCab(cab);
    return cab;
  }
};

TEST_F(SeparatePagesBySizeTest, OneFilePerSizeIntoTheFolderOrTheDocumentsFolder) {
  const std::string input = MakeInput();
  const std::string original = testsupport::ReadFile(input);
  // Five pages make two files: 612 x 792 points is 8.5 x 11 inches at 72 points to the inch, and
  // page 4 is the same sheet turned. The landscape name sorts first because a space comes before a
  // dot.
  const std::vector<std::string> expected = {"sizes - Letter (8.5 x 11 in) Landscape.pdf",
                                             "sizes - Letter (8.5 x 11 in).pdf"};
  // A named folder.
  ASCab cab = Parameters(dir / "out/");
  CStringArrayW log;
  CRun run;
  ASSERT_TRUE(SeparateFilePagesBySize(run, ToWide(CStringA(input.c_str())), cab, log));
  ASCabDestroy(cab);
  EXPECT_EQ(Files(dir / "out"), expected);
  EXPECT_EQ(log.GetSize(), 0);
  // expected[1] is the portrait file. It has to hold pages from both sides of page 4, which shows
  // that pages are grouped by size and not merely cut where the size changes.
  auto words = testsupport::Run({"pdftotext", dir / ("out/" + expected[1]), "-"}).out;
  EXPECT_NE(words.find("Page1"), std::string::npos);
  EXPECT_NE(words.find("Page5"), std::string::npos);
  EXPECT_EQ(words.find("Page4"), std::string::npos);

  // No folder: the Documents folder, made when it is not there.
  ASSERT_FALSE(std::filesystem::exists(dir / "Documents"));
  // The check above also shows that the run with a named folder did not create Documents, so the
  // folder found below comes from this run.
  cab = Parameters("");
  ASSERT_TRUE(SeparateFilePagesBySize(run, ToWide(CStringA(input.c_str())), cab, log));
  ASCabDestroy(cab);
  EXPECT_EQ(Files(dir / "Documents"), expected);
  // Neither run may change the input, so its bytes are compared with those read at the start.
  EXPECT_EQ(testsupport::ReadFile(input), original);
}

TEST_F(SeparatePagesBySizeTest, FailuresAreReportedAndLogged) {
  const std::string input = MakeInput();
  CStringArrayW log;
  ASCab cab = Parameters(dir / "out/");
  CRun run;
  EXPECT_FALSE(SeparateFilePagesBySize(run, ToWide(CStringA((dir / "missing.pdf").c_str())), cab, log));
  EXPECT_EQ(log.GetSize(), 0);  // a file that does not open writes no line
  ASCabDestroy(cab);
  // A folder that cannot be made: a plain file stands in its way.
  testsupport::WriteFile(dir / "plain", "x");
  cab = Parameters(dir / "plain/out/");
  CAcrobatDoc doc;
  // The document is opened here, so the failure below can only come from the output side.
  ASSERT_TRUE(doc.Open(ToWide(CStringA(input.c_str()))));
  EXPECT_FALSE(SeparateDocumentPagesBySize(run, doc, cab, log));
  ASCabDestroy(cab);
  // Then why, as the split's error log says it.
  ASSERT_GE(log.GetSize(), 2);
  EXPECT_EQ(ToNarrow(log[0]), "An error occured while processing sizes.pdf.");
  std::string reasons;
  for (INT_PTR i = 1; i < log.GetSize(); ++i) {
    EXPECT_EQ(ToNarrow(log[i]).Left(8), "Reason: ");
    reasons += std::string(ToNarrow(log[i]).GetString()) + "\n";
  }
  EXPECT_NE(reasons.find("Output that could not be written: " + (dir / "plain/out/")), std::string::npos) << reasons;
}

// The menu command's run works on its own command: the last-used settings
// come in, what the run made of them goes back when it ends, the groups of
// the document's pages do not.
TEST_F(SeparatePagesBySizeTest, ARunGivesBackItsSettingsButNotThePagesItGrouped) {
  const std::string input = MakeInput();
  // This is a reference to the kept command itself, not a copy, so changes made here would outlast
  // the test unless undone.
  CSplitCommand& kept = GetSeparateBySizeCommand();
  ASCab before = ASCabNew();
  kept.SaveToCab(before);
  // The destructor puts the saved settings back and frees the cabinet, even when a failing ASSERT
  // leaves the test early. It is declared before the run, so it acts after the run has written its
  // settings back.
  struct Restore {
    CSplitCommand& kept;
    ASCab before;
    ~Restore() {
      kept.LoadFromCab(before);
      ASCabDestroy(before);
    }
  } restore{kept, before};
  kept.FilenameSettings.OutputFolder = ToWide(CStringA((dir / "kept/").c_str()));
  kept.OutputSettings.PadToEvenNumberOfPages = true;
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(ToWide(CStringA(input.c_str()))));
  {
    // The inner block matters: settings return to the kept command when the run is destroyed, and
    // the checks after the block rely on that.
    CSeparateBySizeRun run;
    EXPECT_TRUE(run.Command().OutputSettings.PadToEvenNumberOfPages);
    PrepareSeparateBySize(run.Command(), doc);
    // One group holds pages 1 to 3 and 5, the other page 4.
    EXPECT_EQ(run.Command().OutputDocuments.GetSize(), 2);
    EXPECT_EQ(kept.OutputDocuments.GetSize(), 0) << "the groups belong to the run";
    run.Command().FilenameSettings.OverwriteExistingFiles = true;
  }
  // Overwriting was switched on only in the run's own command, so finding it here proves the way
  // back.
  EXPECT_TRUE(kept.FilenameSettings.OverwriteExistingFiles);
  EXPECT_EQ(ToNarrow(kept.FilenameSettings.BaseFilename), " -{space}");
  EXPECT_EQ(kept.SplitMode, SplitModePageRanges);
  EXPECT_EQ(ToNarrow(kept.FilenameSettings.OutputFolder), CStringA((dir / "kept/").c_str()));
  EXPECT_EQ(kept.OutputDocuments.GetSize(), 0);
}

TEST_F(SeparatePagesBySizeTest, DialogShowsAndReturnsTheFourValues) {
  CSplitCommand command;
  command.FilenameSettings.OverwriteExistingFiles = false;
  command.OutputSettings.PadToEvenNumberOfPages = true;
  CDlgSeparatePages dialog;
  dialog.CopyFrom(command);
  // The steps run in the order they are chained, so the first call sees the values from CopyFrom
  // before the script changes any. The command itself gets the new values only through CopyTo,
  // after DoModal.
  AnswerDialog(IDD_SEPARATE_PAGES)
      .Call([&](HWND h) {
        // An empty folder shows the Documents folder.
        EXPECT_EQ(RichText(h, IDC_SPS_OUTPUT_FOLDER), dir / "Documents");
        EXPECT_FALSE(Checked(h, IDC_SPS_OVERWRITE));
        EXPECT_FALSE(Checked(h, IDC_SPS_BOOKMARKS));
        EXPECT_TRUE(Checked(h, IDC_SPS_PAD));
        WritePng(h, dir, "separate-pages.png");
      })
      .Check(IDC_SPS_BOOKMARKS)
      .SetText(IDC_SPS_OUTPUT_FOLDER, dir / "elsewhere/")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  dialog.CopyTo(command);
  EXPECT_EQ(ToNarrow(command.FilenameSettings.OutputFolder), CStringA((dir / "elsewhere/").c_str()));
  // The single bookmarks box sets both TransferBookmarks and UpdateLinks.
  EXPECT_TRUE(command.OutputSettings.TransferBookmarks);
  EXPECT_TRUE(command.OutputSettings.UpdateLinks);
  EXPECT_TRUE(command.OutputSettings.PadToEvenNumberOfPages);
  EXPECT_FALSE(command.FilenameSettings.OverwriteExistingFiles);
}

TEST_F(SeparatePagesBySizeTest, ProfilesKeepTheFourValuesOnly) {
  const std::string profile = dir / "mine.sps";
  CDlgSeparatePages saving;
  saving.m_outputFolder = u"/tmp/somewhere/";
  saving.m_transferBookmarks = true;
  // Queued before the dialog opens, this answer is used when the Save click brings up the file
  // dialog.
  AnswerFileDialog({profile});
  AnswerDialog(IDD_SEPARATE_PAGES)
      .Check(IDC_SPS_OVERWRITE, false)
      .Check(IDC_SPS_PAD)
      .Click(IDC_SPS_SAVE)
      .Click(IDCANCEL);
  // Cancel does not undo the save: the profile was written from the controls as they stood at the
  // click, including the two boxes changed just before.
  EXPECT_EQ(saving.DoModal(), IDCANCEL);

  ASCab written = ReadCabFromFile(ToWide(profile.c_str()));
  ASSERT_NE(written, nullptr);
  CSplitCommand read;
  read.LoadFromCab(written);
  ASCabDestroy(written);
  // A fresh command serves as the reference for the settings that the dialog does not show.
  CSplitCommand defaults;
  EXPECT_EQ(ToNarrow(read.FilenameSettings.OutputFolder), "/tmp/somewhere/");
  EXPECT_TRUE(read.OutputSettings.TransferBookmarks && read.OutputSettings.UpdateLinks);
  EXPECT_TRUE(read.OutputSettings.PadToEvenNumberOfPages);
  EXPECT_FALSE(read.FilenameSettings.OverwriteExistingFiles);
  // Everything else is a default command's.
  EXPECT_EQ(read.SplitMode, defaults.SplitMode);
  EXPECT_EQ(ToNarrow(read.FilenameSettings.BaseFilename), ToNarrow(defaults.FilenameSettings.BaseFilename));
  EXPECT_EQ(read.OutputDocuments.GetSize(), 0);

  const std::string damaged = dir / "damaged.sps";
  testsupport::WriteFile(damaged, "not a profile");
  CDlgSeparatePages loading;
  // The file answers are used in the order queued: the first Load click gets the damaged file, the
  // second the good one.
  AnswerFileDialog({damaged});
  AnswerFileDialog({profile});
  AnswerDialog(IDD_SEPARATE_PAGES)
      .Click(IDC_SPS_LOAD)
      .Call([&](HWND h) { EXPECT_TRUE(Checked(h, IDC_SPS_OVERWRITE)); })  // unchanged after the damaged one
      .Click(IDC_SPS_LOAD)
      .Call([&](HWND h) {
        EXPECT_EQ(RichText(h, IDC_SPS_OUTPUT_FOLDER), "/tmp/somewhere/");
        EXPECT_FALSE(Checked(h, IDC_SPS_OVERWRITE));
        EXPECT_TRUE(Checked(h, IDC_SPS_BOOKMARKS) && Checked(h, IDC_SPS_PAD));
      })
      .Click(IDCANCEL);
  // The profile holds false for this value. Starting from true makes both outcomes visible: still
  // checked after the damaged file, cleared after the good one. The calls above run only inside
  // DoModal, so setting it here is early enough.
  loading.m_overwrite = true;
  EXPECT_EQ(loading.DoModal(), IDCANCEL);
  EXPECT_TRUE(Shown("Error reading the settings file."));
}

}  // namespace
