// The dialogs of dividing pages, driven through the scripted responder and
// written to PNG files: the divide settings over a document of portrait and
// landscape pages, the list of custom areas and the one-area dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "av/HostApp.h"
#include "pageops/DlgCustomPageSizes.h"
#include "pageops/DlgDividePages.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerMessageBox;

namespace {

ASFixedRect Rect(int l, int t, int r, int b) { return ASFixedRect{Pt(l), Pt(t), Pt(r), Pt(b)}; }

// Page 1 Letter portrait, page 2 Letter landscape, page 3 A4 portrait.
const char kFixture[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
    "for w, h in [(612, 792), (792, 612), (595, 842)]:\n"
    "    c.setPageSize((w, h)); c.drawString(40, 40, 'page'); c.showPage()\n"
    "c.save()\n";

class DlgDividePagesTest : public SplitDialogTest {
 protected:
  void OpenSample() {
    const std::string pdf = dir / "sample.pdf";
    ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", kFixture, pdf}).status, 0);
    PDDoc doc = OpenPdf(pdf);
    ASSERT_TRUE(doc);
    host::AddOpenDocument(doc);
  }
};

TEST_F(DlgDividePagesTest, AutomaticChoicesKeepTheAreasInStep) {
  OpenSample();
  CDlgDividePages dialog;
  AnswerDialog(286)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboItems(h, 2027), (std::vector<std::string>{"Automatic", "Custom"}));
        EXPECT_EQ(ComboItems(h, 2022), (std::vector<std::string>{"2", "4"}));
        EXPECT_EQ(ComboItems(h, 2075), (std::vector<std::string>{"Both Landscape and Portrait Pages",
                                                                 "Only Landscape Pages", "Only Portrait Pages"}));
        EXPECT_EQ(ComboSelection(h, 2022), "2");
        EXPECT_EQ(Text(h, 2023), "612.0 x 792.0 pt");  // the host shows points
        EXPECT_EQ(Text(h, 2024), "0 degrees (Portrait)");
        EXPECT_EQ(Text(h, 2025), "Letter (8.5 x 11 in)");
        EXPECT_TRUE(Checked(h, 2009));
        EXPECT_TRUE(Enabled(h, 2022) && !Enabled(h, 2008) && Enabled(h, IDOK));
        EXPECT_FALSE(Enabled(h, 2012) || Enabled(h, 2013));
        WritePng(h, dir, "divide-pages.png");
      })
      .Select(2022, "4")
      .Call([&](HWND h) { WritePng(h, dir, "divide-pages-quarters.png"); })
      .SetText(2028, "2")  // the landscape page as sample
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, 2023), "792.0 x 612.0 pt");
        EXPECT_EQ(Text(h, 2025), "Letter (8.5 x 11 in)");
      })
      .SetText(2028, "3")
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 2025), "A4 (210 x 297 mm)"); })
      .SetText(2028, "9")  // beyond the document: the previous number comes back
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 2028), "3"); })
      .Select(2075, "Only Landscape Pages")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Page number should be in the range: 1 - 3. Please enter a valid page number."));
  const CDividePagesSettings& s = dialog.m_settings;
  EXPECT_EQ(s.PageDivisionMode, 0);
  EXPECT_EQ(s.NumAutoOutputPage, 2);
  EXPECT_EQ(s.OrientationSubSet, 2);
  EXPECT_EQ(s.PageSelection, 0);
  // Quarters of the A4 sample, in reading order.
  ASSERT_EQ(s.OutputPages.GetSize(), 4);
  EXPECT_EQ(s.OutputPages[0].left, 0);
  EXPECT_EQ(s.OutputPages[0].top, Pt(842));
  EXPECT_EQ(s.OutputPages[3].right, Pt(595));
  EXPECT_EQ(s.OutputPages[3].bottom, 0);
}

TEST_F(DlgDividePagesTest, RangesAreCheckedAndShownAgain) {
  OpenSample();
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"start beyond the document", "5", "3", "Starting page number is outside of the valid range (1...3)."},
      {"end beyond the document", "1", "4", "Ending page number is outside of the valid range (1...3)."},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgDividePages dialog;
    AnswerDialog(286).Check(2011).SetText(2012, c.from).SetText(2013, c.to).Click(IDOK).Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
    EXPECT_TRUE(Shown(c.message)) << c.what;
  }
  // A number below 1 disables OK while the range is chosen.
  CDlgDividePages dialog;
  AnswerDialog(286)
      .Check(2011)
      .SetText(2012, "0")
      .Call([&](HWND h) { EXPECT_FALSE(Enabled(h, IDOK)); })
      .SetText(2012, "3")
      .SetText(2013, "2")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_settings.PageSelection, 2);
  EXPECT_EQ(dialog.m_settings.StartPage, 2);
  EXPECT_EQ(dialog.m_settings.EndPage, 1);
  CDlgDividePages again;
  again.m_settings = dialog.m_settings;
  AnswerDialog(286)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, 2011));
        EXPECT_EQ(Text(h, 2012), "3");
        EXPECT_EQ(Text(h, 2013), "2");
      })
      .Click(IDCANCEL);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
}

TEST_F(DlgDividePagesTest, CustomAreasComeFromTheAreaDialogs) {
  OpenSample();
  CDlgDividePages dialog;
  AnswerDialog(286)
      .Select(2027, "Custom")
      .Call([&](HWND h) { EXPECT_TRUE(!Enabled(h, 2022) && Enabled(h, 2008)); })
      .Click(2008)
      .Click(IDOK);
  // The halves the automatic choice left are there to edit; one more is added.
  AnswerDialog(288)
      .Call([&](HWND h) {
        EXPECT_EQ(ListBoxItems(h, 2031),
                  (std::vector<std::string>{"Page 1, Origin: (0.0,396.0) Width: 612.0 pt, Height: 396.0 pt",
                                            "Page 2, Origin: (0.0,0.0) Width: 612.0 pt, Height: 396.0 pt"}));
      })
      .Click(1142)
      .Click(IDOK);
  AnswerDialog(290).SetText(2044, "72").SetText(2045, "144").SetText(2046, "216").SetText(2047, "288").Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CDividePagesSettings& s = dialog.m_settings;
  EXPECT_EQ(s.PageDivisionMode, 1);
  ASSERT_EQ(s.OutputPages.GetSize(), 3);
  // The corner at (72, 144), 216 wide and 288 high.
  EXPECT_EQ(s.OutputPages[2].left, Pt(72));
  EXPECT_EQ(s.OutputPages[2].bottom, Pt(144));
  EXPECT_EQ(s.OutputPages[2].right, Pt(288));
  EXPECT_EQ(s.OutputPages[2].top, Pt(432));
}

TEST_F(DlgDividePagesTest, ProfilesRoundTripAndDamagedOnesAreRefused) {
  OpenSample();
  const std::string profile = dir / "halves.apd";
  CDlgDividePages saving;
  AnswerFileDialog({profile});
  AnswerDialog(286).Select(2022, "4").Check(2010).Click(1014).Click(IDCANCEL);
  EXPECT_EQ(saving.DoModal(), IDCANCEL);
  ASCab written = ReadCabFromFile(profile.c_str());
  ASSERT_NE(written, nullptr);
  ASSERT_NE(ASCabGetCab(written, "DividePageSettings"), nullptr);
  ASCabDestroy(written);

  const std::string wrongKey = dir / "other.apd";
  ASCab other = ASCabNew();
  ASCabPutInt(other, "StartPage", 3);
  ASSERT_TRUE(WriteCabToFile(wrongKey.c_str(), other));
  ASCabDestroy(other);
  const std::string garbage = dir / "garbage.apd";
  testsupport::WriteFile(garbage, "not a settings file");

  CDlgDividePages loading;
  AnswerFileDialog({profile});
  AnswerFileDialog({garbage});
  AnswerFileDialog({wrongKey});
  AnswerDialog(286)
      .Click(1149)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboSelection(h, 2022), "4");
        EXPECT_TRUE(Checked(h, 2010));
      })
      .Click(1149)
      .Click(1149)
      .Click(IDCANCEL);
  EXPECT_EQ(loading.DoModal(), IDCANCEL);
  EXPECT_TRUE(Shown("Invalid file format. Can't read settings from file."));
  EXPECT_TRUE(Shown("Corrupted or incorrect file format. Can't load settings."));
  // The refused profile leaves the record at its defaults.
  EXPECT_EQ(loading.m_settings.NumAutoOutputPage, 1);
  EXPECT_EQ(loading.m_settings.PageSelection, 0);
}

TEST_F(DlgDividePagesTest, WithoutADocumentTheDialogAsksForOne) {
  CDlgDividePages dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(Shown("Please open a sample input document before configuring this command. Use \"File > Open...\" "
                    "menu to load a PDF document that has the same page dimensions as files you want to process."));
}

TEST_F(DlgDividePagesTest, AreaListEditing) {
  CDlgCustomPageSizes dialog;
  dialog.m_inputPage = Rect(0, 792, 612, 0);
  AnswerDialog(288)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, 2043), "Width: 612.0 pt, Height: 792.0 pt");
        EXPECT_TRUE(ListBoxItems(h, 2031).empty());
        EXPECT_FALSE(Enabled(h, 1143) || Enabled(h, 1311) || Enabled(h, 1151) || Enabled(h, 1050));
      })
      .Click(1142)
      .Call([&](HWND h) {
        // Full width and half the height of a portrait page, at the origin.
        EXPECT_EQ(ListBoxItems(h, 2031),
                  (std::vector<std::string>{"Page 1, Origin: (0.0,0.0) Width: 612.0 pt, Height: 396.0 pt"}));
        EXPECT_TRUE(Enabled(h, 1143) && Enabled(h, 1311) && !Enabled(h, 1151) && !Enabled(h, 1050));
      })
      .Click(1142)
      .Click(1142)
      .Call([&](HWND h) {
        EXPECT_EQ(ListBoxItems(h, 2031).size(), 3u);
        EXPECT_EQ(Text(h, 2031), "");
        WritePng(h, dir, "custom-page-sizes.png");
      })
      .Click(1151)  // the third moves up
      .Click(1050)  // and back down
      .Select(2031, 0)
      .Click(1143)  // deleting the first selects the new first
      .Call([&](HWND h) {
        EXPECT_EQ(ListBoxItems(h, 2031).size(), 2u);
        EXPECT_EQ(::SendMessageA(::GetDlgItem(h, 2031), LB_GETCURSEL, 0, 0), 0);
        EXPECT_FALSE(Enabled(h, 1151));
      })
      .Click(IDOK);
  AnswerDialog(290).Click(IDOK);
  AnswerDialog(290).SetText(2046, "144").Click(IDOK);
  AnswerDialog(290).SetText(2046, "216").Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(dialog.m_areas.GetSize(), 2);
  EXPECT_EQ(dialog.m_areas[0].right, Pt(144));
  EXPECT_EQ(dialog.m_areas[1].right, Pt(216));

  // Cancel hands nothing back: the caller's copy is its own.
  CDlgCustomPageSizes cancelled;
  cancelled.m_inputPage = Rect(0, 612, 792, 0);
  AnswerDialog(288).Click(1142).Click(IDCANCEL);
  AnswerDialog(290)
      .Call([&](HWND h) {
        // Half the width of a landscape page.
        EXPECT_EQ(Text(h, 2046), "396");
        EXPECT_EQ(Text(h, 2047), "612");
      })
      .Click(IDOK);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

TEST_F(DlgDividePagesTest, OneAreaInAnyUnitAndNeverEmpty) {
  CDlgAddOutputPage dialog;
  dialog.m_x = 36;
  dialog.m_y = 72;
  dialog.m_width = 144;
  dialog.m_height = 288;
  AnswerDialog(290)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboItems(h, 1114), (std::vector<std::string>{"mm", "cm", "in", "pt"}));
        EXPECT_EQ(ComboSelection(h, 1114), "pt");
        EXPECT_EQ(Text(h, 2044), "36");
        EXPECT_EQ(Text(h, 2047), "288");
        WritePng(h, dir, "add-page-description.png");
      })
      .Select(1114, "in")
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 2044), "0.5"); })
      .Select(1114, "mm")
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 2046), "50.8"); })
      .Select(1114, "in")
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, 2044), "0.5");
        EXPECT_EQ(Text(h, 2046), "2");
      })
      // An area without width or height would make an empty page.
      .SetText(2046, "0")
      .Click(IDOK)
      .SetText(2046, "2")
      .SetText(2047, "-1")
      .Click(IDOK)
      .SetText(2047, "4")
      .Select(1114, "pt")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Page width and height must be greater than zero."));
  EXPECT_DOUBLE_EQ(dialog.m_x, 36);
  EXPECT_DOUBLE_EQ(dialog.m_y, 72);
  EXPECT_DOUBLE_EQ(dialog.m_width, 144);
  EXPECT_DOUBLE_EQ(dialog.m_height, 288);
}

}  // namespace
