// The "Document Properties" sheet of a manual split's output document:
// the file-name page and the e-mail page over one record, driven through
// the scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include <string>

#include "DialogIds.h"
#include "SplitDialogTestSupport.h"
#include "mfc/Dialog.h"
#include "split/DlgDocumentProperties.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;

namespace {

using DocumentPropertiesTest = SplitDialogTest;
// Serves both as the key each sheet's answer is scripted under and as the window title the first
// test expects.
const char kSheet[] = "Document Properties";

// Three stages: opening states from a table, an edit confirmed with OK, and the same record edited
// again but cancelled. Each script is set up before ShowDocumentPropertiesSheet, because its steps
// run while that call is still in progress; the call returns true after OK and false after Cancel.
TEST_F(DocumentPropertiesTest, FileNamePageChoosesTheNameAndTheDescription) {
  // A custom name needs a name: without one the page starts on the
  // automatic name and clears the flag.
  struct Case {
    const char16_t* name;
    bool custom;
    // Expected twice: as the radio button state when the sheet opens, and as CustomName after OK.
    // For the empty name the flag goes in true and comes back false.
    bool shownCustom;
  } cases[] = {{u"", true, false}, {u"Report", true, true}, {u"Document 3", false, false}};
  for (const Case& c : cases) {
    COutputDocumentInfo info;
    info.Name = c.name;
    info.CustomName = c.custom;
    AnswerDialog(kSheet)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h), kSheet);
          // The controls sit on a page inside the sheet, so each lookup passes through PageOf with
          // the control's id instead of using h directly.
          EXPECT_EQ(Checked(PageOf(h, IDC_PF_CUSTOM), IDC_PF_CUSTOM), c.shownCustom);
          EXPECT_EQ(Checked(PageOf(h, IDC_PF_AUTOMATIC), IDC_PF_AUTOMATIC), !c.shownCustom);
          EXPECT_EQ(Enabled(PageOf(h, IDC_PF_NAME), IDC_PF_NAME), c.shownCustom);
          EXPECT_EQ(Text(PageOf(h, IDC_PF_NAME), IDC_PF_NAME), std::string(CStringA(CStringW(c.name))));
          // The description fields stay disabled until IDC_PF_OVERWRITE is ticked, whichever
          // naming mode is shown; the second stage ticks it and expects all four enabled.
          for (int id : {IDC_PF_TITLE, IDC_PF_AUTHOR, IDC_PF_SUBJECT, IDC_PF_KEYWORDS})
            EXPECT_FALSE(Enabled(PageOf(h, id), id)) << id;
          EXPECT_EQ(GetDlgItem(h, ID_APPLY_NOW), nullptr) << "no Apply button";
        })
        .Click(IDOK);
    EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, info));
    EXPECT_EQ(info.CustomName, c.shownCustom);
  }

  COutputDocumentInfo info;
  info.Name = u"Document 1";
  info.Title = "Old title";
  AnswerDialog(kSheet)
      .Click(IDC_PF_CUSTOM)
      .SetText(IDC_PF_NAME, "Quarterly Summary")
      .Click(IDC_PF_OVERWRITE)
      .Call([&](HWND h) {
        EXPECT_TRUE(Enabled(PageOf(h, IDC_PF_NAME), IDC_PF_NAME));
        // These are the same four ids as in the loop above, now with the opposite expectation.
        for (int id : {IDC_PF_TITLE, IDC_PF_AUTHOR, IDC_PF_SUBJECT, IDC_PF_KEYWORDS})
          EXPECT_TRUE(Enabled(PageOf(h, id), id)) << id;
        EXPECT_EQ(Text(PageOf(h, IDC_PF_TITLE), IDC_PF_TITLE), "Old title");
      })
      .SetText(IDC_PF_TITLE, "Zusammenfassung für Q1")
      .SetText(IDC_PF_AUTHOR, "Finance")
      .SetText(IDC_PF_SUBJECT, "Quarter")
      .SetText(IDC_PF_KEYWORDS, "q1, summary")
      .Call([&](HWND h) { WritePng(h, dir, "document-properties-filename.png"); })
      .Click(IDOK);
  EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, info));
  // Name holds wide text, so it is narrowed before the comparison; the description fields are
  // compared as they are.
  EXPECT_EQ(std::string(CStringA(info.Name)), "Quarterly Summary");
  EXPECT_TRUE(info.CustomName);
  EXPECT_TRUE(info.OverwriteProperties);
  // The umlaut checks that a non-ASCII character survives the way into the control and back into
  // the record.
  EXPECT_EQ(std::string(info.Title), "Zusammenfassung für Q1");
  EXPECT_EQ(std::string(info.Author), "Finance");
  EXPECT_EQ(std::string(info.Subject), "Quarter");
  EXPECT_EQ(std::string(info.Keywords), "q1, summary");

  // Cancel leaves the record as it was, though the page changed its copy.
  COutputDocumentInfo before = info;
  // The record now has both flags true and a title, so each of these steps changes something. Had
  // Cancel stored any of them, one of the comparisons below would fail.
  AnswerDialog(kSheet).Click(IDC_PF_AUTOMATIC).Click(IDC_PF_OVERWRITE).SetText(IDC_PF_TITLE, "Never").Click(IDCANCEL);
  EXPECT_FALSE(ShowDocumentPropertiesSheet(nullptr, info));
  EXPECT_EQ(info.CustomName, before.CustomName);
  EXPECT_EQ(info.OverwriteProperties, before.OverwriteProperties);
  EXPECT_EQ(std::string(info.Title), std::string(before.Title));
}

TEST_F(DocumentPropertiesTest, BrowseSetsTheChosenPathAsTheName) {
  std::string chosen = dir / "Chosen.pdf";
  COutputDocumentInfo info;
  info.Name = u"Document 2";
  // The file dialog opens from within the sheet's script, so its answer has to be ready before the
  // Browse click runs.
  AnswerFileDialog({chosen});
  AnswerDialog(kSheet)
      .Click(IDC_PF_CUSTOM)
      .Click(IDC_PF_BROWSE)
      .Call([&](HWND h) { EXPECT_EQ(Text(PageOf(h, IDC_PF_NAME), IDC_PF_NAME), chosen); })
      .Click(IDOK);
  EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, info));
  // The name takes the full path, folder and extension included, not just the file name.
  EXPECT_EQ(std::string(CStringA(info.Name)), chosen);
  EXPECT_TRUE(info.CustomName);
}

// Walks through the refusals in order: a blank address first, then a missing subject, then the
// same refusal from the other page, and finally an accepted OK.
TEST_F(DocumentPropertiesTest, EmailNeedsAnAddressAndASubject) {
  COutputDocumentInfo info;
  // Set beforehand to show that a stored value appears while its field is disabled and is still
  // there after OK.
  info.EmailCc = "cc@example.com";
  AnswerDialog(kSheet)
      .Select(AFX_IDC_TAB_CONTROL, "Email Options")
      .Call([&](HWND h) {
        EXPECT_FALSE(Checked(PageOf(h, IDC_PE_ENABLED), IDC_PE_ENABLED));
        EXPECT_TRUE(Checked(PageOf(h, IDC_PE_CONFIRM), IDC_PE_CONFIRM)) << "the confirmation is on by default";
        for (int id : {IDC_PE_TO, IDC_PE_CC, IDC_PE_BCC, IDC_PE_SUBJECT, IDC_PE_MESSAGE, IDC_PE_CONFIRM})
          EXPECT_FALSE(Enabled(PageOf(h, id), id)) << id;
        EXPECT_EQ(Text(PageOf(h, IDC_PE_CC), IDC_PE_CC), "cc@example.com");
      })
      .Click(IDC_PE_ENABLED)
      .Call([&](HWND h) {
        for (int id : {IDC_PE_TO, IDC_PE_CC, IDC_PE_BCC, IDC_PE_SUBJECT, IDC_PE_MESSAGE, IDC_PE_CONFIRM})
          EXPECT_TRUE(Enabled(PageOf(h, id), id)) << id;
      })
      .SetText(IDC_PE_TO, "   ")
      .Click(IDOK)
      .Call([&](HWND h) {
        // Three spaces count as no address. The subject is empty too, yet only the address is
        // reported, so checking stops at the first problem.
        EXPECT_TRUE(Shown("Please specify outgoing email address."));
        EXPECT_FALSE(Shown("Please specify email subject line."));
        EXPECT_TRUE(IsWindowVisible(h)) << "the sheet stays open";
        // Forgets the messages so far, so the next check can only be met by one from the following
        // OK.
        ClearShown();
      })
      .SetText(IDC_PE_TO, "  team@example.com ")
      .Click(IDOK)
      .Call([&](HWND) {
        EXPECT_TRUE(Shown("Please specify email subject line."));
        ClearShown();
      })
      .Select(AFX_IDC_TAB_CONTROL, "File Name And Description")
      .Click(IDOK)
      .Call([&](HWND h) {
        EXPECT_TRUE(Shown("Please specify email subject line.")) << "refused from the other page too";
        EXPECT_TRUE(Visible(PageOf(h, IDC_PE_TO), IDC_PE_TO)) << "the refusing page is brought forward";
      })
      .SetText(IDC_PE_SUBJECT, " Your pages ")
      .SetText(IDC_PE_MESSAGE, "Attached.")
      .Click(IDC_PE_CONFIRM)
      .Call([&](HWND h) { WritePng(h, dir, "document-properties-email.png"); })
      .Click(IDOK);
  EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, info));
  EXPECT_TRUE(info.EmailEnabled);
  // EmailDialog follows the confirmation box: it was ticked at the start, and the single click
  // above cleared it.
  EXPECT_FALSE(info.EmailDialog);
  // Surrounding blanks are trimmed on the way into the record, here and in the subject.
  EXPECT_EQ(std::string(info.EmailTo), "team@example.com");
  EXPECT_EQ(std::string(info.EmailSubject), "Your pages");
  EXPECT_EQ(std::string(info.EmailBody), "Attached.");
  EXPECT_EQ(std::string(info.EmailCc), "cc@example.com");

  // Switched off, nothing is checked.
  ClearShown();
  // Address and subject are left unset, which would be refused with e-mail on. The flag starts
  // true so that the one click switches it off.
  COutputDocumentInfo off;
  off.EmailEnabled = true;
  AnswerDialog(kSheet).Select(AFX_IDC_TAB_CONTROL, "Email Options").Click(IDC_PE_ENABLED).Click(IDOK);
  EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, off));
  EXPECT_FALSE(off.EmailEnabled);
  EXPECT_FALSE(Shown("Please specify"));
}

}  // namespace
