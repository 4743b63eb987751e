// The "Document Properties" sheet of a manual split's output document:
// the file-name page and the e-mail page over one record, driven through
// the scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include <string>

#include "SplitDialogTestSupport.h"
#include "mfc/Dialog.h"
#include "split/DlgDocumentProperties.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;

namespace {

using DocumentPropertiesTest = SplitDialogTest;
const char kSheet[] = "Document Properties";


TEST_F(DocumentPropertiesTest, FileNamePageChoosesTheNameAndTheDescription) {
  // A custom name needs a name: without one the page starts on the
  // automatic name and clears the flag.
  struct Case {
    const char16_t* name;
    bool custom;
    bool shownCustom;
  } cases[] = {{u"", true, false}, {u"Report", true, true}, {u"Document 3", false, false}};
  for (const Case& c : cases) {
    COutputDocumentInfo info;
    info.Name = c.name;
    info.CustomName = c.custom;
    AnswerDialog(kSheet)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h), kSheet);
          EXPECT_EQ(Checked(PageOf(h, 1112), 1112), c.shownCustom);
          EXPECT_EQ(Checked(PageOf(h, 1111), 1111), !c.shownCustom);
          EXPECT_EQ(Enabled(PageOf(h, 1113), 1113), c.shownCustom);
          EXPECT_EQ(Text(PageOf(h, 1113), 1113), std::string(CStringA(CStringW(c.name))));
          for (int id : {1194, 1195, 1196, 1036}) EXPECT_FALSE(Enabled(PageOf(h, id), id)) << id;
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
      .Click(1112)
      .SetText(1113, "Quarterly Summary")
      .Click(1219)
      .Call([&](HWND h) {
        EXPECT_TRUE(Enabled(PageOf(h, 1113), 1113));
        for (int id : {1194, 1195, 1196, 1036}) EXPECT_TRUE(Enabled(PageOf(h, id), id)) << id;
        EXPECT_EQ(Text(PageOf(h, 1194), 1194), "Old title");
      })
      .SetText(1194, "Zusammenfassung für Q1")
      .SetText(1195, "Finance")
      .SetText(1196, "Quarter")
      .SetText(1036, "q1, summary")
      .Call([&](HWND h) { WritePng(h, dir, "document-properties-filename.png"); })
      .Click(IDOK);
  EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, info));
  EXPECT_EQ(std::string(CStringA(info.Name)), "Quarterly Summary");
  EXPECT_TRUE(info.CustomName);
  EXPECT_TRUE(info.OverwriteProperties);
  EXPECT_EQ(std::string(info.Title), "Zusammenfassung für Q1");
  EXPECT_EQ(std::string(info.Author), "Finance");
  EXPECT_EQ(std::string(info.Subject), "Quarter");
  EXPECT_EQ(std::string(info.Keywords), "q1, summary");

  // Cancel leaves the record as it was, though the page changed its copy.
  COutputDocumentInfo before = info;
  AnswerDialog(kSheet).Click(1111).Click(1219).SetText(1194, "Never").Click(IDCANCEL);
  EXPECT_FALSE(ShowDocumentPropertiesSheet(nullptr, info));
  EXPECT_EQ(info.CustomName, before.CustomName);
  EXPECT_EQ(info.OverwriteProperties, before.OverwriteProperties);
  EXPECT_EQ(std::string(info.Title), std::string(before.Title));
}

TEST_F(DocumentPropertiesTest, BrowseSetsTheChosenPathAsTheName) {
  std::string chosen = dir / "Chosen.pdf";
  COutputDocumentInfo info;
  info.Name = u"Document 2";
  AnswerFileDialog({chosen});
  AnswerDialog(kSheet)
      .Click(1112)
      .Click(1009)
      .Call([&](HWND h) { EXPECT_EQ(Text(PageOf(h, 1113), 1113), chosen); })
      .Click(IDOK);
  EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, info));
  EXPECT_EQ(std::string(CStringA(info.Name)), chosen);
  EXPECT_TRUE(info.CustomName);
}

TEST_F(DocumentPropertiesTest, EmailNeedsAnAddressAndASubject) {
  COutputDocumentInfo info;
  info.EmailCc = "cc@example.com";
  AnswerDialog(kSheet)
      .Select(AFX_IDC_TAB_CONTROL, "Email Options")
      .Call([&](HWND h) {
        EXPECT_FALSE(Checked(PageOf(h, 1212), 1212));
        EXPECT_TRUE(Checked(PageOf(h, 1218), 1218)) << "the confirmation is on by default";
        for (int id : {1215, 1216, 1217, 1196, 1214, 1218}) EXPECT_FALSE(Enabled(PageOf(h, id), id)) << id;
        EXPECT_EQ(Text(PageOf(h, 1216), 1216), "cc@example.com");
      })
      .Click(1212)
      .Call([&](HWND h) {
        for (int id : {1215, 1216, 1217, 1196, 1214, 1218}) EXPECT_TRUE(Enabled(PageOf(h, id), id)) << id;
      })
      .SetText(1215, "   ")
      .Click(IDOK)
      .Call([&](HWND h) {
        EXPECT_TRUE(Shown("Please specify outgoing email address."));
        EXPECT_FALSE(Shown("Please specify email subject line."));
        EXPECT_TRUE(IsWindowVisible(h)) << "the sheet stays open";
        ClearShown();
      })
      .SetText(1215, "  team@example.com ")
      .Click(IDOK)
      .Call([&](HWND) {
        EXPECT_TRUE(Shown("Please specify email subject line."));
        ClearShown();
      })
      .Select(AFX_IDC_TAB_CONTROL, "File Name And Description")
      .Click(IDOK)
      .Call([&](HWND h) {
        EXPECT_TRUE(Shown("Please specify email subject line.")) << "refused from the other page too";
        EXPECT_TRUE(Visible(PageOf(h, 1215), 1215)) << "the refusing page is brought forward";
      })
      .SetText(1196, " Your pages ")
      .SetText(1214, "Attached.")
      .Click(1218)
      .Call([&](HWND h) { WritePng(h, dir, "document-properties-email.png"); })
      .Click(IDOK);
  EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, info));
  EXPECT_TRUE(info.EmailEnabled);
  EXPECT_FALSE(info.EmailDialog);
  EXPECT_EQ(std::string(info.EmailTo), "team@example.com");
  EXPECT_EQ(std::string(info.EmailSubject), "Your pages");
  EXPECT_EQ(std::string(info.EmailBody), "Attached.");
  EXPECT_EQ(std::string(info.EmailCc), "cc@example.com");

  // Switched off, nothing is checked.
  ClearShown();
  COutputDocumentInfo off;
  off.EmailEnabled = true;
  AnswerDialog(kSheet).Select(AFX_IDC_TAB_CONTROL, "Email Options").Click(1212).Click(IDOK);
  EXPECT_TRUE(ShowDocumentPropertiesSheet(nullptr, off));
  EXPECT_FALSE(off.EmailEnabled);
  EXPECT_FALSE(Shown("Please specify"));
}

}  // namespace
