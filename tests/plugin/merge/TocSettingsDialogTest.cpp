// The contents-page options dialog through the scripted responder: enable
// rules, named style files in the data folder, style files saved and
// loaded back, and the cover-page checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "MergeTestSupport.h"
#include "merge/DlgTableOfContentsSettings.h"
#include "merge/MergeCommand.h"
#include "reports/TocPages.h"
#include "win/Responder.h"

using namespace splitdialogs;
using namespace mergetest;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerMessageBox;

namespace {

// Opens the contents-page dialog with queued answers and checks which controls are enabled, what
// its members hold after OK, and which messages appear. Settings travel from a job into the dialog
// through SetFromJob and back through StoreIntoJob, and styles travel through .tocmerge files,
// either listed from the data folder or picked in a file dialog. Answers must be queued before
// DoModal, and file dialogs use theirs in the order they were queued.
CStringW W(const std::string& text) { return ToWide(CStringA(text.c_str())); }

class TocSettingsDialogTest : public SplitDialogTest {
 protected:
  void SetUp() override {
    SplitDialogTest::SetUp();
    // The folder whose style files the dialog lists. Its sub-folder "more" is there to show that
    // files deeper down are found too.
    styles = dir / "config/Corvantis/Folinar";
    std::filesystem::create_directories(styles + "/more");
  }
  std::string styles;
};

TEST_F(TocSettingsDialogTest, EnableRulesFollowCreateStyleAndCover) {
  // The style list depends on creating a contents page alone. The texts also need "Custom TOC", so
  // the default style keeps them closed. The cover's browse button depends on its own box alone,
  // which is why the second row has it open with nothing created.
  struct Case {
    bool create;
    const char* style;
    bool cover;
    bool list, texts, browse;
  } cases[] = {
      {false, "Custom TOC", false, false, false, false},
      {false, "Custom TOC", true, false, false, true},
      {true, "Default TOC with Page Numbers and Leaders", false, true, false, false},
      {true, "Custom TOC", true, true, true, true},
  };
  for (const Case& c : cases) {
    CDlgTableOfContentsSettings dialog;
    dialog.m_styleName = u"Custom TOC";
    // Creating is ticked first because the style list is disabled without it; only after a style
    // is chosen is the box set to the row's value.
    AnswerDialog(IDD_TOC_SETTINGS)
        .Check(IDC_TOC_CREATE, true)
        .Select(IDC_TOC_STYLE, c.style)
        .Check(IDC_TOC_CREATE, c.create)
        .Check(IDC_TOC_COVER_ON, c.cover)
        .Call([&](HWND h) {
          EXPECT_EQ(Enabled(h, IDC_TOC_STYLE), c.list) << c.create << c.style;
          EXPECT_EQ(Enabled(h, IDC_TOC_BOOKMARK), c.list);
          for (int id : {IDC_TOC_CSS, IDC_TOC_HEADER, IDC_TOC_FOOTER, IDC_TOC_DEFAULTS, IDC_TOC_PASTE_CSS,
                         IDC_TOC_PASTE_HEADER, IDC_TOC_PASTE_FOOTER})
            EXPECT_EQ(Enabled(h, id), c.texts) << id;
          EXPECT_EQ(Enabled(h, IDC_TOC_COVER_BROWSE), c.browse);
          EXPECT_TRUE(Enabled(h, IDC_TOC_COVER_ON));
          if (c.create && c.cover) WritePng(h, dir, "toc_settings.png");
        })
        .Click(IDCANCEL);
    dialog.DoModal();
  }

  // Not creating still stores the texts; the default style gives its texts
  // and an empty style name.
  MergeCommand job;
  // The three values start out different from a new job's, so that the checks after OK can tell
  // kept texts from lost ones.
  job.Contents.TOCCSS = u"p{}";
  job.Contents.TOCBookmark = u"Old";
  job.Contents.TOCProfile = u"Custom TOC";
  CDlgTableOfContentsSettings off;
  off.SetFromJob(job);
  // The bookmark can be typed only while creating is ticked, so the box is ticked, the text
  // entered, and the box cleared again before OK.
  AnswerDialog(IDD_TOC_SETTINGS)
      .Check(IDC_TOC_CREATE, true)
      .SetText(IDC_TOC_BOOKMARK, "Contents")
      .Check(IDC_TOC_CREATE, false)
      .Click(IDOK);
  ASSERT_EQ(off.DoModal(), IDOK);
  off.StoreIntoJob(job);
  EXPECT_FALSE(job.Contents.CreateTOC);
  EXPECT_EQ(job.Contents.TOCBookmark, CStringW(u"Contents"));
  EXPECT_EQ(job.Contents.TOCCSS, CStringW(u"p{}"));
  EXPECT_EQ(ToNarrow(job.Contents.TOCProfile), CStringA("Custom TOC"));

  CDlgTableOfContentsSettings standard;
  standard.SetFromJob(job);
  AnswerDialog(IDD_TOC_SETTINGS)
      .Check(IDC_TOC_CREATE)
      .Select(IDC_TOC_STYLE, "Default TOC with Page Numbers and Leaders")
      .Click(IDOK);
  ASSERT_EQ(standard.DoModal(), IDOK);
  CStringW css, header, footer;
  GetDefaultTocStyle(css, header, footer);
  // Choosing the default style replaces the "p{}" that came from the job with the built-in texts.
  EXPECT_EQ(standard.m_css, css);
  EXPECT_EQ(standard.m_header, header);
  // An empty name stands for the default style, while "Custom TOC" and style files are stored by
  // name.
  EXPECT_TRUE(standard.m_styleName.IsEmpty());
  EXPECT_EQ(standard.m_create, 1);
}

TEST_F(TocSettingsDialogTest, StyleFilesAreListedChosenAndReopened) {
  std::string blue = styles + "/more/Blue.tocmerge";
  ASSERT_TRUE(SaveTocSettings(W(blue), u"h1{color:blue}", u"<h1>Blue</h1>", u"<hr>", u"Blue contents", u""));
  // Not a valid style file, yet it is still listed; the error comes when it is chosen.
  testsupport::WriteFile(styles + "/Broken.tocmerge", "not a settings file");

  CDlgTableOfContentsSettings dialog;
  dialog.m_create = 1;
  AnswerDialog(IDD_TOC_SETTINGS)
      .Call([](HWND h) {
        auto items = ComboItems(h, IDC_TOC_STYLE);
        // The default style, the two files and "Custom TOC", with the default first and the custom
        // entry last.
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items.front(), "Default TOC with Page Numbers and Leaders");
        EXPECT_EQ(items.back(), "Custom TOC");
        EXPECT_EQ(ComboSelection(h, IDC_TOC_STYLE), "Default TOC with Page Numbers and Leaders");
      })
      .Select(IDC_TOC_STYLE, "Broken")
      .Call([](HWND h) { EXPECT_EQ(RichText(h, IDC_TOC_BOOKMARK), ""); })
      .Select(IDC_TOC_STYLE, "Blue")
      .Call([](HWND h) {
        EXPECT_EQ(RichText(h, IDC_TOC_CSS), "h1{color:blue}");
        EXPECT_EQ(RichText(h, IDC_TOC_BOOKMARK), "Blue contents");
        EXPECT_FALSE(Enabled(h, IDC_TOC_CSS));  // a named style is not edited here
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // Comes from choosing "Broken" on the way to "Blue". The dialog stays usable afterwards, so the
  // later choice still counts.
  EXPECT_TRUE(Shown("Error loading settings from a file."));
  EXPECT_EQ(std::string(ToNarrow(dialog.m_styleName).GetString()).find("Blue.tocmerge") != std::string::npos, true);
  EXPECT_EQ(dialog.m_css, CStringW(u"h1{color:blue}"));

  // Reopened: the same file is selected while it is there; once deleted,
  // "Custom TOC" with the job's own texts.
  MergeCommand job;
  dialog.StoreIntoJob(job);
  // The order matters: the first pass needs the file in place, and the second deletes it. The CSS
  // is the same in both, since the job carries its own copy of the text. The edits open in the
  // second pass because the selection has fallen back to "Custom TOC".
  for (bool present : {true, false}) {
    if (!present) std::filesystem::remove(blue);
    CDlgTableOfContentsSettings again;
    again.SetFromJob(job);
    AnswerDialog(IDD_TOC_SETTINGS)
        .Call([&](HWND h) {
          EXPECT_EQ(ComboSelection(h, IDC_TOC_STYLE), present ? "Blue" : "Custom TOC");
          EXPECT_EQ(RichText(h, IDC_TOC_CSS), "h1{color:blue}");
          EXPECT_EQ(Enabled(h, IDC_TOC_CSS), !present);
        })
        .Click(IDCANCEL);
    again.DoModal();
  }
}

TEST_F(TocSettingsDialogTest, SavedStyleLoadsBackEqualInAFreshDialog) {
  std::string cover = MakeLabelled(dir / "cover.pdf", 1, "C");
  std::string saved = dir / "mine.tocmerge";
  CDlgTableOfContentsSettings first;
  first.m_create = 1;
  // The texts can be edited only under the custom style, so it is set before the dialog opens.
  first.m_styleName = u"Custom TOC";
  AnswerDialog(IDD_TOC_SETTINGS)
      .SetText(IDC_TOC_CSS, "li{margin:0}")
      .SetText(IDC_TOC_HEADER, "<h2>In this file</h2>")
      .SetText(IDC_TOC_FOOTER, "<p>end</p>")
      .SetText(IDC_TOC_BOOKMARK, "Table")
      .Check(IDC_TOC_COVER_ON)
      .SetText(IDC_TOC_COVER_FILE, cover)
      .Click(IDC_TOC_SAVE)
      .Click(IDCANCEL);
  AnswerFileDialog({saved});
  // The dialog is cancelled after the save, and the style file must exist all the same: saving
  // does not wait for OK.
  first.DoModal();
  ASSERT_TRUE(testsupport::FileExists(saved));

  CDlgTableOfContentsSettings second;
  second.m_create = 1;
  // Starts with none of the first dialog's texts, so whatever the checks find after the load came
  // from the file. The cover file and its tick are part of what a style file holds.
  AnswerDialog(IDD_TOC_SETTINGS)
      .Select(IDC_TOC_STYLE, "Custom TOC")
      .Click(IDC_TOC_LOAD)
      .Call([&](HWND h) {
        EXPECT_EQ(RichText(h, IDC_TOC_CSS), "li{margin:0}");
        EXPECT_EQ(RichText(h, IDC_TOC_HEADER), "<h2>In this file</h2>");
        EXPECT_EQ(RichText(h, IDC_TOC_FOOTER), "<p>end</p>");
        EXPECT_EQ(RichText(h, IDC_TOC_BOOKMARK), "Table");
        EXPECT_EQ(RichText(h, IDC_TOC_COVER_FILE), cover);
        EXPECT_TRUE(Checked(h, IDC_TOC_COVER_ON));
        EXPECT_EQ(ComboSelection(h, IDC_TOC_STYLE), "Custom TOC");
      })
      .Click(IDOK);
  AnswerFileDialog({saved});
  ASSERT_EQ(second.DoModal(), IDOK);
  EXPECT_EQ(second.m_coverFile, W(cover));
  EXPECT_EQ(ToNarrow(second.m_styleName), CStringA("Custom TOC"));

  // An unreadable file and a failed save are reported.
  testsupport::WriteFile(dir / "junk.tocmerge", "junk");
  CDlgTableOfContentsSettings third;
  AnswerDialog(IDD_TOC_SETTINGS).Click(IDC_TOC_LOAD).Click(IDC_TOC_SAVE).Click(IDCANCEL);
  // The first answer goes to the load and the second to the save, which fails because the target's
  // folders do not exist.
  AnswerFileDialog({dir / "junk.tocmerge"});
  AnswerFileDialog({dir / "no/such/folder/x.tocmerge"});
  third.DoModal();
  EXPECT_TRUE(Shown("Error reading the settings file."));
  EXPECT_TRUE(Shown("Error saving settings into a file."));
}

TEST_F(TocSettingsDialogTest, CoverPageChecks) {
  std::string cover = MakeLabelled(dir / "cover.pdf", 1, "C");
  std::string locked = dir / "locked.pdf";
  // A copy of the cover with modification forbidden, so the browse step has a PDF to refuse for
  // its permissions and not for its content.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", cover, locked}).status,
            0);
  struct Case {
    const char* what;
    std::string file;
    const char* refusal;
  } cases[] = {
      {"empty", "", "Please select a cover page file."},
      {"missing", dir / "gone.pdf",
       "The selected cover page file does not exist.\nPlease select a different cover page file."},
  };
  // As OK is refused, the dialog stays open and the Cancel click ends it. Messages are cleared per
  // row so that each row must bring up its own.
  for (const Case& c : cases) {
    ClearShown();
    CDlgTableOfContentsSettings dialog;
    AnswerDialog(IDD_TOC_SETTINGS)
        .Check(IDC_TOC_COVER_ON)
        .SetText(IDC_TOC_COVER_FILE, c.file)
        .Click(IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
    EXPECT_TRUE(Shown(c.refusal)) << c.what;
  }

  // Browse takes a file that may be changed and refuses one that may not;
  // unticking the box empties the file on OK.
  ClearShown();
  CDlgTableOfContentsSettings dialog;
  // Browses twice in one dialog. The refused file must leave the edit empty, and the second choice
  // must then be taken as usual.
  AnswerDialog(IDD_TOC_SETTINGS)
      .Check(IDC_TOC_COVER_ON)
      .Click(IDC_TOC_COVER_BROWSE)
      .Call([&](HWND h) { EXPECT_EQ(RichText(h, IDC_TOC_COVER_FILE), ""); })
      .Click(IDC_TOC_COVER_BROWSE)
      .Call([&](HWND h) { EXPECT_EQ(RichText(h, IDC_TOC_COVER_FILE), cover); })
      .Click(IDOK);
  // The locked file has to be queued first, to match the first of the two browse clicks.
  AnswerFileDialog({locked});
  AnswerFileDialog({cover});
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("This file cannot be inserted into another PDF file.\nPlease select a different PDF file."));
  EXPECT_EQ(dialog.m_coverFile, W(cover));

  CDlgTableOfContentsSettings unticked;
  // A stored cover file is enough to open the dialog with the cover box ticked, so clearing the
  // box is a real change here.
  unticked.m_coverFile = W(cover);
  AnswerDialog(IDD_TOC_SETTINGS)
      .Call([](HWND h) { EXPECT_TRUE(Checked(h, IDC_TOC_COVER_ON)); })
      .Check(IDC_TOC_COVER_ON, false)
      .Click(IDOK);
  ASSERT_EQ(unticked.DoModal(), IDOK);
  EXPECT_TRUE(unticked.m_coverFile.IsEmpty());
}

}  // namespace
