// The dialogs of dividing pages, driven through the scripted responder and
// written to PNG files: the divide settings over a document of portrait and
// landscape pages, the list of custom areas and the one-area dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "common/CabinetAccess.h"
#include "pageops/DlgCustomPageSizes.h"
#include "pageops/DlgDividePages.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerMessageBox;

namespace {

// Takes whole points in the order left, top, right, bottom. The y axis runs upwards, so top is the
// larger number: Rect(0, 792, 612, 0) is a Letter portrait page.
ASFixedRect Rect(int l, int t, int r, int b) { return ASFixedRect{Pt(l), Pt(t), Pt(r), Pt(b)}; }

// Page 1 Letter portrait, page 2 Letter landscape, page 3 A4 portrait.
const char kFixture[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
    "for w, h in [(612, 792), (792, 612), (595, 842)]:\n"
    "    c.setPageSize((w, h)); c.drawString(40, 40, 'page'); c.showPage()\n"
    "c.save()\n";

// Each test queues its answers first and then calls DoModal, which plays them. The checks inside a
// Call step therefore run during DoModal, while the dialog is up, and the checks after it see the
// result it left in the dialog's members.
class DlgDividePagesTest : public SplitDialogTest {
 protected:
  // Builds the three-page PDF with Python and reportlab, opens it and hands it to the host as an
  // open document, which is where the dialog looks for its sample page. It has to come before
  // DoModal. A failed ASSERT here ends only this method; the calling test runs on with the failure
  // recorded.
  void OpenSample() {
    const std::string pdf = dir / "sample.pdf";
    ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", kFixture, pdf}).status, 0);
    PDDoc doc = OpenPdf(pdf);
    ASSERT_TRUE(doc);
    host::AddOpenDocument(doc);
  }
};

// Walks one dialog through the automatic choices while the sample page changes from 1 to 2 to 3.
// The areas must follow the sample on show at the end, so the record is expected to hold quarters
// of the A4 page, not of the Letter page the dialog opened with.
TEST_F(DlgDividePagesTest, AutomaticChoicesKeepTheAreasInStep) {
  OpenSample();
  CDlgDividePages dialog;
  AnswerDialog(IDD_DIVIDE_PAGES)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboItems(h, IDC_DP_MODE), (std::vector<std::string>{"Automatic", "Custom"}));
        EXPECT_EQ(ComboItems(h, IDC_DP_COUNT), (std::vector<std::string>{"2", "4"}));
        EXPECT_EQ(ComboItems(h, IDC_DP_ORIENTATION),
                  (std::vector<std::string>{"Both Landscape and Portrait Pages", "Only Landscape Pages",
                                            "Only Portrait Pages"}));
        EXPECT_EQ(ComboSelection(h, IDC_DP_COUNT), "2");
        EXPECT_EQ(Text(h, IDC_DP_DIMENSIONS), "612.0 x 792.0 pt");  // the host shows points
        EXPECT_EQ(Text(h, IDC_DP_ORIENTATION_TEXT), "0 degrees (Portrait)");
        EXPECT_EQ(Text(h, IDC_DP_PAPER_SIZE), "Letter (8.5 x 11 in)");
        EXPECT_TRUE(Checked(h, IDC_DP_ALL_PAGES));
        EXPECT_TRUE(Enabled(h, IDC_DP_COUNT) && !Enabled(h, IDC_DP_DEFINE_CUSTOM) && Enabled(h, IDOK));
        EXPECT_FALSE(Enabled(h, IDC_DP_FROM) || Enabled(h, IDC_DP_TO));
        WritePng(h, dir, "divide-pages.png");
      })
      .Select(IDC_DP_COUNT, "4")
      .Call([&](HWND h) { WritePng(h, dir, "divide-pages-quarters.png"); })
      .SetText(IDC_DP_SAMPLE_PAGE, "2")  // the landscape page as sample
      .Call([&](HWND h) {
        // The dimensions swap with the landscape page, but the paper name stays Letter: the size
        // is recognised in either orientation.
        EXPECT_EQ(Text(h, IDC_DP_DIMENSIONS), "792.0 x 612.0 pt");
        EXPECT_EQ(Text(h, IDC_DP_PAPER_SIZE), "Letter (8.5 x 11 in)");
      })
      .SetText(IDC_DP_SAMPLE_PAGE, "3")
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_DP_PAPER_SIZE), "A4 (210 x 297 mm)"); })
      .SetText(IDC_DP_SAMPLE_PAGE, "9")  // beyond the document: the previous number comes back
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_DP_SAMPLE_PAGE), "3"); })
      .Select(IDC_DP_ORIENTATION, "Only Landscape Pages")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // This message comes from the step that typed 9 as the sample page; the document has three
  // pages.
  EXPECT_TRUE(Shown("Page number should be in the range: 1 - 3. Please enter a valid page number."));
  const CDividePagesSettings& s = dialog.m_settings;
  EXPECT_EQ(s.PageDivisionMode, 0);
  // The record holds a code, not the number of areas: 2 stands for the choice "4", and 1, the
  // default, for the choice "2".
  EXPECT_EQ(s.NumAutoOutputPage, 2);
  // 2 stands for "Only Landscape Pages", although that entry is at index 1 of the list.
  EXPECT_EQ(s.OrientationSubSet, 2);
  EXPECT_EQ(s.PageSelection, 0);
  // Quarters of the A4 sample, in reading order.
  ASSERT_EQ(s.OutputPages.GetSize(), 4);
  // Reading order puts the top left quarter first, so it touches the left edge at 0 and the top
  // edge at 842. The fourth is the bottom right one, ending at 595 across and at 0 down.
  EXPECT_EQ(s.OutputPages[0].left, 0);
  EXPECT_EQ(s.OutputPages[0].top, Pt(842));
  EXPECT_EQ(s.OutputPages[3].right, Pt(595));
  EXPECT_EQ(s.OutputPages[3].bottom, 0);
}

// Covers page numbers above the document's last page, a number below 1, and a range that is
// accepted and then shown by a second dialog.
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
    // Messages of an earlier round are dropped, so that Shown can only find one raised by this
    // case.
    ClearShown();
    CDlgDividePages dialog;
    // OK is refused and leaves the dialog open, so the script needs the Cancel click to end it.
    // The IDCANCEL result below proves that OK did not close the dialog.
    AnswerDialog(IDD_DIVIDE_PAGES)
        .Check(IDC_DP_PAGES_FROM)
        .SetText(IDC_DP_FROM, c.from)
        .SetText(IDC_DP_TO, c.to)
        .Click(IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
    EXPECT_TRUE(Shown(c.message)) << c.what;
  }
  // A number below 1 disables OK while the range is chosen.
  CDlgDividePages dialog;
  AnswerDialog(IDD_DIVIDE_PAGES)
      .Check(IDC_DP_PAGES_FROM)
      .SetText(IDC_DP_FROM, "0")
      .Call([&](HWND h) { EXPECT_FALSE(Enabled(h, IDOK)); })
      .SetText(IDC_DP_FROM, "3")
      .SetText(IDC_DP_TO, "2")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_settings.PageSelection, 2);
  // Pages are typed from 1 and stored from 0: the 3 typed as start is kept as 2, the 2 typed as
  // end as 1. A start after the end is accepted and keeps its order.
  EXPECT_EQ(dialog.m_settings.StartPage, 2);
  EXPECT_EQ(dialog.m_settings.EndPage, 1);
  CDlgDividePages again;
  // The second dialog gets nothing but the stored record, so it must turn 2 and 1 back into 3 and
  // 2 for display.
  again.m_settings = dialog.m_settings;
  AnswerDialog(IDD_DIVIDE_PAGES)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_DP_PAGES_FROM));
        EXPECT_EQ(Text(h, IDC_DP_FROM), "3");
        EXPECT_EQ(Text(h, IDC_DP_TO), "2");
      })
      .Click(IDCANCEL);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
}

// Three dialogs are nested here: the divide dialog opens the area list, and Add in the list opens
// the one-area dialog. Each script is tied to its dialog's identifier and has to be queued before
// the single DoModal call that sets them all off.
TEST_F(DlgDividePagesTest, CustomAreasComeFromTheAreaDialogs) {
  OpenSample();
  CDlgDividePages dialog;
  AnswerDialog(IDD_DIVIDE_PAGES)
      .Select(IDC_DP_MODE, "Custom")
      .Call([&](HWND h) { EXPECT_TRUE(!Enabled(h, IDC_DP_COUNT) && Enabled(h, IDC_DP_DEFINE_CUSTOM)); })
      .Click(IDC_DP_DEFINE_CUSTOM)
      .Click(IDOK);
  // The halves the automatic choice left are there to edit; one more is added.
  AnswerDialog(IDD_CUSTOM_PAGE_SIZES)
      .Call([&](HWND h) {
        // The sample is Letter portrait, so each half is 792 / 2 = 396 points high. The upper half
        // is listed first, which puts its origin at y = 396.
        EXPECT_EQ(ListBoxItems(h, IDC_CPS_LIST),
                  (std::vector<std::string>{"Page 1, Origin: (0.0,396.0) Width: 612.0 pt, Height: 396.0 pt",
                                            "Page 2, Origin: (0.0,0.0) Width: 612.0 pt, Height: 396.0 pt"}));
      })
      .Click(IDC_CPS_ADD)
      .Click(IDOK);
  AnswerDialog(IDD_ADD_OUTPUT_PAGE)
      .SetText(IDC_AOP_X, "72")
      .SetText(IDC_AOP_Y, "144")
      .SetText(IDC_AOP_WIDTH, "216")
      .SetText(IDC_AOP_HEIGHT, "288")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CDividePagesSettings& s = dialog.m_settings;
  EXPECT_EQ(s.PageDivisionMode, 1);
  // The two halves plus the added area, which goes to the end of the list.
  ASSERT_EQ(s.OutputPages.GetSize(), 3);
  // The corner at (72, 144), 216 wide and 288 high.
  EXPECT_EQ(s.OutputPages[2].left, Pt(72));
  EXPECT_EQ(s.OutputPages[2].bottom, Pt(144));
  // The dialog takes a corner and a size, while the record keeps edges: right is 72 + 216 = 288
  // and top is 144 + 288 = 432.
  EXPECT_EQ(s.OutputPages[2].right, Pt(288));
  EXPECT_EQ(s.OutputPages[2].top, Pt(432));
}

// Saves a profile from one dialog and loads it in another, then offers two bad files: one that is
// no cabinet at all, and one that is a valid cabinet without the expected entry.
TEST_F(DlgDividePagesTest, ProfilesRoundTripAndDamagedOnesAreRefused) {
  OpenSample();
  const std::string profile = dir / "halves.apd";
  CDlgDividePages saving;
  AnswerFileDialog({profile});
  AnswerDialog(IDD_DIVIDE_PAGES)
      .Select(IDC_DP_COUNT, "4")
      .Check(IDC_DP_CURRENT_PAGE)
      .Click(IDC_DP_SAVE)
      .Click(IDCANCEL);
  // The dialog is cancelled, yet the profile must exist: Save writes the choices as they stand in
  // the controls and does not wait for OK.
  EXPECT_EQ(saving.DoModal(), IDCANCEL);
  ASCab written = ReadCabFromFile(ToWide(profile.c_str()));
  ASSERT_NE(written, nullptr);
  // The settings sit in a nested cabinet under this key. The nested one belongs to the outer
  // cabinet, so only the outer one is destroyed.
  ASSERT_NE(ASCabGetCab(written, "DividePageSettings"), nullptr);
  ASCabDestroy(written);

  const std::string wrongKey = dir / "other.apd";
  ASCab other = ASCabNew();
  // StartPage lies at the top level and the nested DividePageSettings cabinet is absent, so this
  // file can be read but holds no settings where they are looked for.
  ASCabPutInt(other, "StartPage", 3);
  ASSERT_TRUE(WriteCabToFile(ToWide(wrongKey.c_str()), other));
  ASCabDestroy(other);
  const std::string garbage = dir / "garbage.apd";
  testsupport::WriteFile(garbage, "not a settings file");

  CDlgDividePages loading;
  // The answers are used up in order, one for each Load click: first the good profile, then the
  // garbage, then the cabinet with the wrong key.
  AnswerFileDialog({profile});
  AnswerFileDialog({garbage});
  AnswerFileDialog({wrongKey});
  AnswerDialog(IDD_DIVIDE_PAGES)
      .Click(IDC_DP_LOAD)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboSelection(h, IDC_DP_COUNT), "4");
        EXPECT_TRUE(Checked(h, IDC_DP_CURRENT_PAGE));
      })
      .Click(IDC_DP_LOAD)
      .Click(IDC_DP_LOAD)
      .Click(IDCANCEL);
  EXPECT_EQ(loading.DoModal(), IDCANCEL);
  EXPECT_TRUE(Shown("Invalid file format. Can't read settings from file."));
  EXPECT_TRUE(Shown("Corrupted or incorrect file format. Can't load settings."));
  // The refused profile leaves the record at its defaults.
  EXPECT_EQ(loading.m_settings.NumAutoOutputPage, 1);
  EXPECT_EQ(loading.m_settings.PageSelection, 0);
}

// OpenSample is left out on purpose and no dialog answer is queued: DoModal is expected to show
// the message and return IDCANCEL without a dialog to answer.
TEST_F(DlgDividePagesTest, WithoutADocumentTheDialogAsksForOne) {
  CDlgDividePages dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(
      Shown("Please open a sample input document before configuring this command. Use \"File > Open...\" "
            "menu to load a PDF document that has the same page dimensions as files you want to process."));
}

// Runs the area list on its own. It needs no open document, because the page it divides is handed
// over in m_inputPage. Add, move and delete are followed by checks on which buttons are enabled
// for the selected row.
TEST_F(DlgDividePagesTest, AreaListEditing) {
  CDlgCustomPageSizes dialog;
  dialog.m_inputPage = Rect(0, 792, 612, 0);
  AnswerDialog(IDD_CUSTOM_PAGE_SIZES)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_CPS_INPUT_SIZE), "Width: 612.0 pt, Height: 792.0 pt");
        EXPECT_TRUE(ListBoxItems(h, IDC_CPS_LIST).empty());
        EXPECT_FALSE(Enabled(h, IDC_CPS_DELETE) || Enabled(h, IDC_CPS_EDIT) || Enabled(h, IDC_CPS_MOVE_UP) ||
                     Enabled(h, IDC_CPS_MOVE_DOWN));
      })
      .Click(IDC_CPS_ADD)
      .Call([&](HWND h) {
        // Full width and half the height of a portrait page, at the origin.
        EXPECT_EQ(ListBoxItems(h, IDC_CPS_LIST),
                  (std::vector<std::string>{"Page 1, Origin: (0.0,0.0) Width: 612.0 pt, Height: 396.0 pt"}));
        // A lone row is both first and last, so neither move is possible.
        EXPECT_TRUE(Enabled(h, IDC_CPS_DELETE) && Enabled(h, IDC_CPS_EDIT) && !Enabled(h, IDC_CPS_MOVE_UP) &&
                    !Enabled(h, IDC_CPS_MOVE_DOWN));
      })
      .Click(IDC_CPS_ADD)
      .Click(IDC_CPS_ADD)
      .Call([&](HWND h) {
        EXPECT_EQ(ListBoxItems(h, IDC_CPS_LIST).size(), 3u);
        EXPECT_EQ(Text(h, IDC_CPS_LIST), "");
        WritePng(h, dir, "custom-page-sizes.png");
      })
      .Click(IDC_CPS_MOVE_UP)    // the third moves up
      .Click(IDC_CPS_MOVE_DOWN)  // and back down
      .Select(IDC_CPS_LIST, 0)
      .Click(IDC_CPS_DELETE)  // deleting the first selects the new first
      .Call([&](HWND h) {
        EXPECT_EQ(ListBoxItems(h, IDC_CPS_LIST).size(), 2u);
        // LB_GETCURSEL counts from 0 and gives -1 when nothing is selected, so 0 means the new
        // first row.
        EXPECT_EQ(::SendMessageA(::GetDlgItem(h, IDC_CPS_LIST), LB_GETCURSEL, 0, 0), 0);
        EXPECT_FALSE(Enabled(h, IDC_CPS_MOVE_UP));
      })
      .Click(IDOK);
  // One answer for each of the three Add clicks, in order. The first accepts the proposed 612
  // points of width, the others set 144 and 216, so each row can be told apart by its width.
  AnswerDialog(IDD_ADD_OUTPUT_PAGE).Click(IDOK);
  AnswerDialog(IDD_ADD_OUTPUT_PAGE).SetText(IDC_AOP_WIDTH, "144").Click(IDOK);
  AnswerDialog(IDD_ADD_OUTPUT_PAGE).SetText(IDC_AOP_WIDTH, "216").Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(dialog.m_areas.GetSize(), 2);
  // The areas start at x = 0, so right equals the width. Finding 144 and then 216 shows that the
  // 612 row was the one deleted and that the two moves cancelled out.
  EXPECT_EQ(dialog.m_areas[0].right, Pt(144));
  EXPECT_EQ(dialog.m_areas[1].right, Pt(216));

  // Cancel hands nothing back: the caller's copy is its own.
  CDlgCustomPageSizes cancelled;
  cancelled.m_inputPage = Rect(0, 612, 792, 0);
  AnswerDialog(IDD_CUSTOM_PAGE_SIZES).Click(IDC_CPS_ADD).Click(IDCANCEL);
  AnswerDialog(IDD_ADD_OUTPUT_PAGE)
      .Call([&](HWND h) {
        // Half the width of a landscape page.
        EXPECT_EQ(Text(h, IDC_AOP_WIDTH), "396");
        EXPECT_EQ(Text(h, IDC_AOP_HEIGHT), "612");
      })
      .Click(IDOK);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

// The members are in points whatever unit is on show. The script switches units back and forth,
// tries a zero width and a negative height, and must end with the values it began with.
TEST_F(DlgDividePagesTest, OneAreaInAnyUnitAndNeverEmpty) {
  CDlgAddOutputPage dialog;
  dialog.m_x = 36;
  dialog.m_y = 72;
  dialog.m_width = 144;
  dialog.m_height = 288;
  AnswerDialog(IDD_ADD_OUTPUT_PAGE)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboItems(h, IDC_AOP_UNITS), (std::vector<std::string>{"mm", "cm", "in", "pt"}));
        EXPECT_EQ(ComboSelection(h, IDC_AOP_UNITS), "pt");
        EXPECT_EQ(Text(h, IDC_AOP_X), "36");
        EXPECT_EQ(Text(h, IDC_AOP_HEIGHT), "288");
        WritePng(h, dir, "add-page-description.png");
      })
      .Select(IDC_AOP_UNITS, "in")
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_AOP_X), "0.5"); })
      .Select(IDC_AOP_UNITS, "mm")
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_AOP_WIDTH), "50.8"); })
      .Select(IDC_AOP_UNITS, "in")
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_AOP_X), "0.5");
        EXPECT_EQ(Text(h, IDC_AOP_WIDTH), "2");
      })
      // An area without width or height would make an empty page.
      .SetText(IDC_AOP_WIDTH, "0")
      .Click(IDOK)
      .SetText(IDC_AOP_WIDTH, "2")
      .SetText(IDC_AOP_HEIGHT, "-1")
      .Click(IDOK)
      .SetText(IDC_AOP_HEIGHT, "4")
      .Select(IDC_AOP_UNITS, "pt")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Page width and height must be greater than zero."));
  EXPECT_DOUBLE_EQ(dialog.m_x, 36);
  EXPECT_DOUBLE_EQ(dialog.m_y, 72);
  // The width and height typed as 2 and 4 inches come back as 144 and 288 points. The refused 0
  // and -1 must leave no trace.
  EXPECT_DOUBLE_EQ(dialog.m_width, 144);
  EXPECT_DOUBLE_EQ(dialog.m_height, 288);
}

}  // namespace
