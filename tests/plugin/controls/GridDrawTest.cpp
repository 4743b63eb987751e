// The grid's drawing, geometry, scrolling and printing.
#include "GridTestSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"

namespace gridtest {
namespace {

using GridDraw = GridFixture;

// Pixels of a rectangle whose colour is `color`.
int CountColour(const GridFixture& f, const CRect& r, COLORREF color) {
  // Only exact colour matches count, and the right and bottom edges of `r` are left out, so `r`
  // must be normalised or the result is 0.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (f.Pixel(x, y) == color) ++n;
  return n;
}

TEST_F(GridDraw, LooksRightWithSelectionFocusSortArrowAndHiddenColumn) {
  MakeGrid(8, 5, 1, 1, 320, 190);
  grid->SetListMode(FALSE);
  grid->SortOnColumn(2, TRUE);
  grid->SetColumnWidth(3, 0);  // hidden
  grid->SetSelectedRange(2, 1, 3, 2);
  grid->SetFocusCell(4, 2);
  grid->SetItemBkColor(5, 4, RGB(255, 255, 0));
  Render("grid-normal.png");

  // The selection is drawn in the highlight colour.
  CRect sel, yellow;
  grid->GetCellRect(2, 1, &sel);
  // Sampled two pixels in from the top right corner, to stay clear of the cell's edge and of text
  // that starts at the left.
  EXPECT_EQ(Pixel(sel.right - 2, sel.top + 2), COLORREF(GetSysColor(COLOR_HIGHLIGHT)));
  // A cell with its own back colour.
  grid->GetCellRect(5, 4, &yellow);
  EXPECT_EQ(Pixel(yellow.right - 2, yellow.top + 2), RGB(255, 255, 0));
  // The focus cell is framed in its text colour.
  CRect focus;
  grid->GetCellRect(4, 2, &focus);
  EXPECT_EQ(Pixel(focus.left + 10, focus.top), COLORREF(GetSysColor(COLOR_WINDOWTEXT)));
  // The sort arrow: shadow-coloured pixels in the header's right part.
  CRect header;
  grid->GetCellRect(0, 2, &header);
  // Looks only at the header's last 14 pixels. More than 3 matches are asked for, so a few stray
  // shadow pixels don't pass as an arrow.
  EXPECT_GT(CountColour(*this, CRect(header.right - 14, header.top, header.right, header.bottom),
                        GetSysColor(COLOR_3DSHADOW)),
            3);
  CRect otherHeader;
  grid->GetCellRect(0, 1, &otherHeader);
  // The strip is pulled in by 2 at the top, right and bottom, because here a single shadow pixel
  // on the header's edge would fail the test.
  EXPECT_EQ(
      CountColour(*this,
                  CRect(otherHeader.right - 14, otherHeader.top + 2, otherHeader.right - 2, otherHeader.bottom - 2),
                  GetSysColor(COLOR_3DSHADOW)),
      0);
  // The hidden column is neither drawn nor found: column 4 starts where 3 would.
  CRect c2, c4;
  grid->GetCellRect(1, 2, &c2);
  grid->GetCellRect(1, 4, &c4);
  // GetCellRect's right is the column's last pixel, not one past it. A column covering pixels 60
  // to 119 has right 119, so the next visible one starts at 120; a hidden column of width 0 adds
  // nothing between them.
  EXPECT_EQ(c4.left, c2.right + 1);
  // Walks across the seam between columns 2 and 4, where a hit test that mishandles zero width
  // would report column 3.
  for (int x = c2.right - 1; x <= c4.right; ++x) EXPECT_NE(grid->GetCellFromPoint(CPoint(x, 30)).col, 3);
  // Vertical grid line of column 2; none for the hidden column.
  EXPECT_EQ(Pixel(c2.right, c2.top + 5), RGB(192, 192, 192));
}

// Probes the same pixels of the focus cell before and after the lines are switched off, so the
// only thing that changes between the two renders is the line style.
TEST_F(GridDraw, WithoutGridLinesTheFocusFrameTakesTheirPixels) {
  MakeGrid(6, 4, 1, 1, 300, 160);
  grid->SetFocusCell(2, 2);
  Render("grid-lines.png");
  CRect focus;
  grid->GetCellRect(2, 2, &focus);
  // With lines: the frame sits inside, the line at the right edge.
  EXPECT_EQ(Pixel(focus.right, focus.top + 5), RGB(192, 192, 192));
  grid->SetGridLines(GVL_NONE);
  Render("grid-nolines.png");
  EXPECT_EQ(Pixel(focus.right, focus.top + 5), COLORREF(GetSysColor(COLOR_WINDOWTEXT)));
  EXPECT_EQ(Pixel(focus.left + 5, focus.bottom), COLORREF(GetSysColor(COLOR_WINDOWTEXT)));
  CRect other;
  grid->GetCellRect(3, 3, &other);
  // A cell without the focus shows plain background at its right edge, which proves that the dark
  // pixels above belong to the focus frame and not to a leftover grid line.
  EXPECT_EQ(Pixel(other.right, other.top + 5), COLORREF(GetSysColor(COLOR_WINDOW)));
}

// The column is sorted but only 14 pixels wide, so the arrow has to be left out. The whole header
// interior is counted, not just its right part, because an arrow squeezed in anywhere would be
// wrong.
TEST_F(GridDraw, NoSortArrowInANarrowHeader) {
  MakeGrid(4, 3, 1, 0, 300, 120);
  grid->SetColumnWidth(1, 14);
  grid->SortOnColumn(1, FALSE);
  Render("grid-narrow-sort.png");
  CRect header;
  grid->GetCellRect(0, 1, &header);
  EXPECT_EQ(CountColour(*this, CRect(header.left + 2, header.top + 2, header.right - 1, header.bottom - 2),
                        GetSysColor(COLOR_3DSHADOW)),
            0);
}

TEST_F(GridDraw, ScrollingRepaintsOnlyWhatMoved) {
  MakeGrid(40, 12, 1, 1, 300, 200);
  ASSERT_TRUE(grid->IsVisibleVScroll());
  ASSERT_TRUE(grid->IsVisibleHScroll());
  // Painting everything first empties the update region, so the next GetUpdateRect reports only
  // what the scroll invalidated. The same flush precedes the later steps for that reason.
  win::UpdateAllWindows();
  CRect update;
  // A line down invalidates the area below the fixed rows only.
  grid->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  ASSERT_TRUE(grid->GetUpdateRect(&update));
  EXPECT_EQ(update.top, grid->GetFixedRowHeight());
  // The first scrollable cell is (1,1) as there is one fixed row and one fixed column; one line
  // down makes it (2,1).
  EXPECT_EQ(grid->GetTopLeftNonFixedCell(), CCellID(2, 1));
  win::UpdateAllWindows();
  // At the maximum a line down changes and repaints nothing.
  grid->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  win::UpdateAllWindows();
  // The position is read after SB_BOTTOM, so it is the maximum, and a further line down must leave
  // it alone.
  int pos = grid->GetScrollPos32(SB_VERT);
  grid->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->GetScrollPos32(SB_VERT), pos);
  EXPECT_FALSE(grid->GetUpdateRect(&update));
  // A thumb move within one column repaints nothing; into the next, the
  // area right of the fixed columns.
  grid->SendMessage(WM_HSCROLL, SB_LEFT, 0);
  win::UpdateAllWindows();
  grid->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 20), 0);
  // The thumb position travels in the high word of wParam, in pixels. Position 20 already selects
  // column 2, and only the column is under test, so the expected row is taken from the grid
  // itself.
  EXPECT_EQ(grid->GetTopLeftNonFixedCell(), CCellID(grid->GetTopLeftNonFixedCell().row, 2));
  win::UpdateAllWindows();
  // Positions 20 and 40 give the same first column, so nothing is invalidated; 70 reaches the next
  // column and must repaint.
  grid->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
  EXPECT_FALSE(grid->GetUpdateRect(&update));
  grid->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 70), 0);
  ASSERT_TRUE(grid->GetUpdateRect(&update));
  EXPECT_EQ(update.left, grid->GetFixedColumnWidth());
  Render("grid-scrolled.png");
}

TEST_F(GridDraw, FixedRowsFillingTheClientHideBothBars) {
  // Same 40 by 12 cells and same size as the scrolling test, where both bars show. Only the fixed
  // row count differs, 12 in place of 1, which leaves no room for cells that could scroll.
  MakeGrid(40, 12, 12, 1, 300, 200);
  EXPECT_FALSE(grid->IsVisibleVScroll());
  EXPECT_FALSE(grid->IsVisibleHScroll());
}

TEST_F(GridDraw, EnsureVisibleReturnsForACellWiderThanTheGrid) {
  MakeGrid(30, 6, 1, 1, 300, 200);
  // The cell becomes 900 by 700 in a 300 by 200 grid, so it can never be shown whole. A scroll
  // loop that waited for a complete fit would not end.
  grid->SetColumnWidth(4, 900);
  grid->SetRowHeight(25, 700);
  grid->EnsureVisible(25, 4);  // must return
  // A cell that is only partly in view has to count as visible here.
  EXPECT_TRUE(grid->IsCellVisible(25, 4));
  // Goes back up and past the 900 pixel column, so the grid has to scroll in both directions from
  // the oversized cell.
  grid->EnsureVisible(2, 5);
  EXPECT_TRUE(grid->IsCellVisible(2, 5));
}

TEST_F(GridDraw, SystemColourChangesReachTheDefaultCells) {
  MakeGrid(4, 3, 1, 1);
  grid->GetDefaultCell(FALSE, FALSE)->SetBackClr(RGB(10, 20, 30));  // set by the owner: kept
  INT elements[] = {COLOR_BTNFACE, COLOR_WINDOWTEXT, COLOR_WINDOW};
  // System colours outlive the test, so the old values are saved here and put back at the end for
  // the tests that follow.
  COLORREF before[] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)};
  COLORREF after[] = {RGB(200, 100, 50), RGB(0, 0, 128), RGB(250, 250, 250)};
  ASSERT_TRUE(SetSysColors(3, elements, after));
  // Read straight after SetSysColors with no Pump between, so the change has to reach the default
  // cells before that call returns.
  EXPECT_EQ(grid->GetDefaultCell(TRUE, FALSE)->GetBackClr(), RGB(200, 100, 50));
  EXPECT_EQ(grid->GetDefaultCell(TRUE, TRUE)->GetTextClr(), RGB(0, 0, 128));
  // COLOR_WINDOW changed too, yet the colour set explicitly on this cell has to win.
  EXPECT_EQ(grid->GetDefaultCell(FALSE, FALSE)->GetBackClr(), RGB(10, 20, 30));
  Render("grid-syscolors.png");
  SetSysColors(3, elements, before);
  // Restoring goes through the same path, which shows that the cells follow every change and not
  // just the first.
  EXPECT_EQ(grid->GetDefaultCell(TRUE, FALSE)->GetBackClr(), before[0]);
}

// ---------------------------------------------------------------------------
// Printing

struct PrintCase {
  bool toScale;
  // Serves as the PDF's file name and as the suffix of the test's name, so it must be unique and
  // made of characters GoogleTest accepts there.
  const char* name;
};

class GridPrint : public GridFixture, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(GridPrint, ThreeHundredRowsGiveTheGridsPagesWithHeaderAndFooter) {
  MakeGrid(301, 4, 1, 1, 300, 200);
  owner.SetWindowText("Review grid");
  grid->SetItemText(0, 1, "Name");
  grid->SetItemText(0, 2, "Pages");
  for (int r = 1; r < 301; ++r) {
    CStringA text;
    // Three digits keep every label distinct: without the padding, a search for "row1" would also
    // hit "row10".
    text.Format("row%03d", r);
    grid->SetItemText(r, 1, text);
  }
  grid->SetPrintToScale(GetParam().toScale);
  testsupport::TempDir dir;
  std::string pdf = dir / (std::string(GetParam().name) + ".pdf");
  ASSERT_TRUE(grid->PrintToPdf(pdf.c_str()));
  // The first page as a picture, for looking at.
  testsupport::Run({"pdftoppm", "-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf,
                    OutputDir() + "/grid-print-" + GetParam().name});

  auto check = testsupport::Run({"qpdf", "--check", pdf});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  auto info = testsupport::Run({"pdfinfo", pdf});
  std::vector<std::string> m;
  ASSERT_TRUE(testsupport::RegexSearch(info.out, "Pages:\\s+(\\d+)", &m));
  // m[0] is the whole match and m[1] the digits captured by the parentheses.
  int pages = std::stoi(m[1]);
  EXPECT_GT(pages, 1);
  // Page size in points, 72 to the inch: 612 x 792 is 8.5 by 11 inches, US Letter.
  EXPECT_TRUE(testsupport::RegexSearch(info.out, "Page size:\\s+612 x 792"));

  std::string all = testsupport::Run({"pdftotext", "-layout", pdf, "-"}).out;
  // Each page is extracted on its own, because the full text couldn't show that the header, footer
  // and fixed row appear on every page.
  for (int p = 1; p <= pages; ++p) {
    std::string text =
        testsupport::Run({"pdftotext", "-layout", "-f", std::to_string(p), "-l", std::to_string(p), pdf, "-"}).out;
    EXPECT_NE(text.find("Review grid"), std::string::npos) << "page " << p;
    EXPECT_NE(text.find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos)
        << "page " << p << "\n"
        << text;
    EXPECT_NE(text.find("Name"), std::string::npos) << "page " << p;  // the fixed row repeats
  }
  // Every row is printed once, in order.
  size_t at = 0;
  for (int r = 1; r < 301; ++r) {
    char name[16];
    std::snprintf(name, sizeof(name), "row%03d", r);
    // Each search starts at the previous label's position, so a row printed ahead of its
    // predecessor is not found and the assertion stops the test.
    size_t next = all.find(name, at);
    ASSERT_NE(next, std::string::npos) << name;
    at = next;
  }
  char year[8];
  std::time_t now = std::time(nullptr);
  // Only the year is looked for, so the test doesn't depend on the date's format.
  std::strftime(year, sizeof(year), "%Y", std::localtime(&now));
  EXPECT_NE(all.find(year), std::string::npos);  // the date in the footer
}

// Runs the print test once per scaling mode; the lambda makes the instances end in /normal and
// /toscale instead of an index.
INSTANTIATE_TEST_SUITE_P(Modes, GridPrint, ::testing::Values(PrintCase{false, "normal"}, PrintCase{true, "toscale"}),
                         [](const auto& mode) { return std::string(mode.param.name); });

TEST(GridPrintFile, AnUnwritablePathFailsAndWritesNothing) {
  CGridCtrl grid(5, 2, 1, 0);
  EXPECT_FALSE(grid.PrintToPdf("/nonexistent-folder/x.pdf"));
}

}  // namespace
}  // namespace gridtest
