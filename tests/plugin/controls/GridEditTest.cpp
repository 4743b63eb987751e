// In-place editing, the clipboard, and drag and drop between grids.
#include "GridTestSupport.h"
#include "controls/InPlaceEdit.h"

namespace gridtest {
namespace {

using GridEdit = GridFixture;

// Returns the whole memory block, the closing NUL included, so tests can check the exact bytes.
// The result is empty when the clipboard can't be opened or holds no text. The handle belongs to
// the clipboard, so it is unlocked but not freed.
std::string ClipboardBytes() {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (data) {
    auto* bytes = static_cast<const char*>(GlobalLock(data));
    out.assign(bytes, GlobalSize(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return out;
}

void PutClipboard(const std::string& text) {
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // One byte more than the text, for the NUL that CF_TEXT requires.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  // Once this succeeds the system owns the block, so it must not be freed here.
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

TEST_F(GridEdit, ReadOnlyCellsOpenNoEditor) {
  MakeGrid(5, 4, 1, 1);
  // The flag is or-ed into the current state, since SetItemState takes the full set of flags and
  // would otherwise drop the others.
  grid->SetItemState(2, 2, grid->GetItemState(2, 2) | GVIS_READONLY);
  CPoint p = Centre(2, 2);
  DoubleClick(p.x, p.y);
  Pump();
  EXPECT_EQ(grid->GetInPlaceEdit(), nullptr);
  EXPECT_FALSE(grid->IsCellEditable(2, 2));
  // The writable neighbour gets the same double-click, which proves that the click itself works
  // and that the flag alone blocked the first cell.
  CPoint q = Centre(2, 3);
  DoubleClick(q.x, q.y);
  Pump();
  ASSERT_NE(grid->GetInPlaceEdit(), nullptr);
  EXPECT_EQ(grid->GetInPlaceEdit()->GetEditTextW(), CStringW(u"2,3"));
  EXPECT_FALSE(grid->GetInPlaceEdit()->GetExitOnArrows());
}

TEST_F(GridEdit, TypingALetterReplacesTheTextAndReturnKeepsTheCell) {
  MakeGrid(5, 4, 1, 1);
  grid->SetFocusCell(2, 2);
  grid->SetFocus();
  win::UserChar(grid->m_hWnd, u'z');
  Pump();
  CInPlaceEdit* editor = grid->GetInPlaceEdit();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetEditTextW(), CStringW(u"z"));
  win::UserKey(editor->m_hWnd, VK_RETURN);
  Pump();
  EXPECT_EQ(grid->GetInPlaceEdit(), nullptr);
  EXPECT_EQ(grid->GetItemText(2, 2), CStringW(u"z"));
  EXPECT_TRUE(grid->GetModified(2, 2));
  EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));
  std::vector<int> codes = owner.Codes();
  // Each notification must arrive exactly once per edit. What they are good for shows in the veto
  // test: -1 in answer to -105 keeps the editor from opening, and -1 to -106 discards the typed
  // text.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), -105), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), -106), 1);
}

TEST_F(GridEdit, SpaceSelectsTheOldTextAndEscapeRestoresIt) {
  MakeGrid(5, 4, 1, 1);
  grid->SetFocusCell(2, 2);
  grid->SetFocus();
  win::UserChar(grid->m_hWnd, u' ');
  Pump();
  CInPlaceEdit* editor = grid->GetInPlaceEdit();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetEditTextW(), CStringW(u"2,2"));
  long start = -1, end = -1;
  editor->GetSel(start, end);
  EXPECT_EQ(start, 0);
  // The old text "2,2" has three characters, so a full selection runs from 0 to 3. That is why the
  // q typed next replaces it all instead of being added to it.
  EXPECT_EQ(end, 3);
  win::UserChar(editor->m_hWnd, u'q');
  EXPECT_EQ(editor->GetEditTextW(), CStringW(u"q"));
  win::UserKey(editor->m_hWnd, VK_ESCAPE);
  Pump();
  EXPECT_EQ(grid->GetInPlaceEdit(), nullptr);
  EXPECT_EQ(grid->GetItemText(2, 2), CStringW(u"2,2"));
  // Although the editor's text had changed to "q", Escape must leave the cell unmarked as well as
  // unchanged.
  EXPECT_FALSE(grid->GetModified(2, 2));
}

TEST_F(GridEdit, ArrowsMoveTheCaretOrTheCellByHowEditingBegan) {
  MakeGrid(5, 4, 1, 1);
  CPoint p = Centre(2, 2);
  DoubleClick(p.x, p.y);
  Pump();
  CInPlaceEdit* editor = grid->GetInPlaceEdit();
  ASSERT_NE(editor, nullptr);
  win::UserKey(editor->m_hWnd, VK_LEFT);
  Pump();
  EXPECT_EQ(grid->GetInPlaceEdit(), editor);  // the caret moved, the editor stays
  // Closes the first editor, so the second half starts with none open and a different way of
  // opening one.
  win::UserKey(editor->m_hWnd, VK_RETURN);
  Pump();

  grid->SetFocusCell(3, 1);
  grid->SetFocus();
  win::UserChar(grid->m_hWnd, u'k');
  Pump();
  editor = grid->GetInPlaceEdit();
  ASSERT_NE(editor, nullptr);
  // This editor was opened by typing, so the arrow stores "k" in (3,1) and moves on to (3,2),
  // unlike the double-clicked one above.
  win::UserKey(editor->m_hWnd, VK_RIGHT);
  Pump();
  EXPECT_EQ(grid->GetItemText(3, 1), CStringW(u"k"));
  EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));
  ASSERT_NE(grid->GetInPlaceEdit(), nullptr);  // editing goes on in the next cell
  // The next cell opens with its own text; the k that began the first edit isn't carried over.
  EXPECT_EQ(grid->GetInPlaceEdit()->GetEditTextW(), CStringW(u"3,2"));
  win::UserKey(grid->GetInPlaceEdit()->m_hWnd, VK_ESCAPE);
  Pump();
}

TEST_F(GridEdit, OwnerVetoesKeepTheOldTextUnmarked) {
  MakeGrid(5, 4, 1, 1);
  // The owner's answer to this notification; -1 refuses. It has to be in place before the key is
  // typed.
  owner.answers[-105] = -1;
  grid->SetFocusCell(2, 2);
  grid->SetFocus();
  win::UserChar(grid->m_hWnd, u'x');
  Pump();
  EXPECT_EQ(grid->GetInPlaceEdit(), nullptr);

  // Dropping the first veto lets the editor open again, so that the second one is met only when
  // the edit ends.
  owner.answers.clear();
  owner.answers[-106] = -1;
  int callbacks = 0;
  grid->SetCellModifiedCallback([](CGridCtrl*, int, int, LPARAM data) { ++*reinterpret_cast<int*>(data); },
                                reinterpret_cast<LPARAM>(&callbacks));
  win::UserChar(grid->m_hWnd, u'x');
  Pump();
  ASSERT_NE(grid->GetInPlaceEdit(), nullptr);
  win::UserKey(grid->GetInPlaceEdit()->m_hWnd, VK_RETURN);
  Pump();
  EXPECT_EQ(grid->GetItemText(2, 2), CStringW(u"2,2"));
  EXPECT_FALSE(grid->GetModified(2, 2));
  // Without arguments this asks about the whole grid, so a refused edit may not leave that flag
  // set either.
  EXPECT_FALSE(grid->GetModified());

  // The same for a paste refused after the change.
  grid->SetSelectedRange(1, 1, 1, 1);
  PutClipboard("pasted");
  grid->OnEditPaste();
  EXPECT_EQ(grid->GetItemText(1, 1), CStringW(u"1,1"));
  EXPECT_FALSE(grid->GetModified(1, 1));
}

TEST_F(GridEdit, DeleteEmptiesSelectedEditableCells) {
  MakeGrid(5, 4, 1, 1);
  grid->SetItemState(2, 2, grid->GetItemState(2, 2) | GVIS_READONLY);
  // The range covers four cells, of which only (2,2) is read-only; the other three must still be
  // emptied.
  grid->SetSelectedRange(1, 1, 2, 2);
  grid->SetFocusCell(1, 1);
  Key(VK_DELETE);
  EXPECT_TRUE(grid->GetItemText(1, 1).IsEmpty());
  EXPECT_TRUE(grid->GetItemText(2, 1).IsEmpty());
  EXPECT_TRUE(grid->GetItemText(1, 2).IsEmpty());
  EXPECT_EQ(grid->GetItemText(2, 2), CStringW(u"2,2"));
  EXPECT_TRUE(grid->GetModified(1, 1));
  EXPECT_FALSE(grid->GetModified(2, 2));
  EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 1));
}

TEST_F(GridEdit, CopyGivesTabbedLinesAndANul) {
  MakeGrid(5, 4, 1, 1);
  grid->SetItemTextW(2, 2, u"\u00E9t\u00E9");
  grid->SetSelectedRange(1, 1, 2, 2);
  grid->SetFocusCell(1, 1);
  Key('C', MK_CONTROL);
  // The length is passed because the literal contains a NUL that would otherwise end the string. 9
  // bytes for the first line with its break, 4 for "2,1" and the tab, 5 for the accented word
  // (each é is two bytes in UTF-8) and 1 for the NUL make 19.
  EXPECT_EQ(ClipboardBytes(), std::string("1,1\t1,2\r\n2,1\t\xC3\xA9t\xC3\xA9\0", 19));
  // A hidden column leaves no field.
  grid->SetColumnWidth(2, 0);
  grid->OnEditCopy();
  // The hidden cell's text is left out but the tab before it stays: 6 + 4 + 1 = 11 bytes.
  EXPECT_EQ(ClipboardBytes(), std::string("1,1\t\r\n2,1\t\0", 11));
  // Cut empties the cells after copying.
  grid->SetColumnWidth(2, 60);
  grid->OnEditCut();
  EXPECT_EQ(ClipboardBytes(), std::string("1,1\t1,2\r\n2,1\t\xC3\xA9t\xC3\xA9\0", 19));
  EXPECT_TRUE(grid->GetItemText(1, 1).IsEmpty());
}

TEST_F(GridEdit, PasteKeepsCommasAndSkipsHiddenColumns) {
  MakeGrid(5, 4, 1, 1);
  grid->SetColumnWidth(2, 0);
  grid->SetSelectedRange(1, 1, 1, 1);
  // Only tabs separate fields, so the comma stays in the text. Pasting at column 1 with column 2
  // hidden puts "second" in column 3, and "dropped" has no column left in a grid of four. The
  // blanks around b are trimmed.
  PutClipboard("Report, final.pdf\tsecond\tdropped\r\n b \r\n");
  grid->OnEditPaste();
  EXPECT_EQ(grid->GetItemText(1, 1), CStringW(u"Report, final.pdf"));
  EXPECT_EQ(grid->GetItemText(1, 2), CStringW(u"1,2"));  // hidden: skipped
  EXPECT_EQ(grid->GetItemText(1, 3), CStringW(u"second"));
  EXPECT_EQ(grid->GetItemText(2, 1), CStringW(u"b"));
  EXPECT_EQ(grid->GetItemText(3, 1), CStringW(u"3,1"));  // a final line break clears nothing
  // The selection grows to the pasted block, from (1,1) to (2,3), across the hidden column.
  EXPECT_EQ(grid->GetSelectedCellRange(), CellRange(1, 1, 2, 3));
  // A read-only target takes nothing.
  grid->SetItemState(4, 1, grid->GetItemState(4, 1) | GVIS_READONLY);
  COleDataObject data;
  data.AttachClipboard();
  // The clipboard still holds the text put there above, so the refusal comes from the read-only
  // target and not from missing data.
  EXPECT_FALSE(grid->PasteFromDataObject(CCellID(4, 1), &data, TRUE));
}

class GridDrag : public GridFixture {
 protected:
  void SetUp() override {
    MakeGrid(5, 4, 1, 1, 290, 150);
    other = std::make_unique<CGridCtrl>(5, 4, 1, 1);
    // Sits to the right of the first grid under the same owner but with its own id, so the owner
    // hears from both.
    ASSERT_TRUE(other->Create(CRect(300, 0, 590, 150), &owner, kGridId + 1));
    // Five rows of 20 and four columns of 60 make 240 by 100, which fits the 290 by 150 window, so
    // cell (2,2) is in view without scrolling.
    for (int r = 0; r < 5; ++r) other->SetRowHeight(r, 20);
    for (int c = 0; c < 4; ++c) other->SetColumnWidth(c, 60);
    other->SetItemTextW(2, 2, u"2,2");
  }
  void TearDown() override {
    // This grid is a child window of the owner, so it goes before the base fixture takes the rest
    // down.
    other.reset();
    GridFixture::TearDown();
  }
  // Drags cell (1,1) of the grid onto (2,2) of the other one.
  void Drag(UINT keys) {
    CPoint from = Centre(1, 1);
    grid->SetSelectedRange(1, 1, 1, 1);
    grid->SetFocusCell(1, 1);
    Mouse(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    CRect to;
    other->GetCellRect(2, 2, &to);
    CPoint target = to.CenterPoint();
    // Queued before the move that starts the drag. A drag runs its own message loop until the
    // button is released, so the move over the target and the release must already be waiting, or
    // that loop would have nothing to end it.
    other->PostMessage(WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(target.x, target.y));
    other->PostMessage(WM_LBUTTONUP, keys, MAKELPARAM(target.x, target.y));
    // Five pixels with the button held turn the press into a drag; the pointer stays near the
    // source cell's centre.
    Mouse(WM_MOUSEMOVE, from.x + 5, from.y, MK_LBUTTON);
    Pump();
  }
  std::unique_ptr<CGridCtrl> other;
};

TEST_F(GridDrag, MovesOrCopiesBetweenGrids) {
  grid->EnableDragAndDrop(TRUE);
  other->EnableDragAndDrop(TRUE);
  Drag(0);
  EXPECT_EQ(other->GetItemText(2, 2), CStringW(u"1,1"));
  EXPECT_TRUE(grid->GetItemText(1, 1).IsEmpty());  // moved
  EXPECT_EQ(other->GetItemState(2, 2) & GVIS_DROPHILITED, 0u);
  // The move emptied the source cell, so it gets new text, which also tells the second drop from
  // the first.
  grid->SetItemTextW(1, 1, u"again");
  Drag(MK_CONTROL);
  EXPECT_EQ(other->GetItemText(2, 2), CStringW(u"again"));
  EXPECT_EQ(grid->GetItemText(1, 1), CStringW(u"again"));  // copied
  std::vector<int> codes = owner.Codes();
  // One notification for each drag, whether it moves or copies.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), -109), 2);
}

TEST_F(GridDrag, DoesNothingWithTheFlagOff) {
  // The same gestures as in the test above, without EnableDragAndDrop on either grid, so any
  // change of text would come from the missing check of that setting.
  Drag(0);
  EXPECT_EQ(other->GetItemText(2, 2), CStringW(u"2,2"));
  EXPECT_EQ(grid->GetItemText(1, 1), CStringW(u"1,1"));
}

// The responder's cell edit, as a person's double-click, typing and Enter:
// rows and columns count from 0 past the fixed ones; the owner hears the
// edit and may veto it; read-only, missing and disabled cells refuse it.
TEST_F(GridEdit, ResponderEditsACellAsAPersonWould) {
  struct Case {
    const char* name;
    int row, col;  // responder coordinates
    bool readOnly, disabled, veto;
    bool taken;
    const char* after;  // text of grid cell (row + 1, col + 1)
  };
  // Grid coordinates are one higher because of the fixed row and column. Of the 41 rows, 0 to 40,
  // responder row 38 is grid row 39 and far below the view, while responder row 40 would be grid
  // row 41, which doesn't exist, so it has no text to compare.
  const Case cases[] = {
      {"plain cell", 1, 1, false, false, false, true, "typed"},
      {"cell scrolled out of view", 38, 2, false, false, false, true, "typed"},
      {"read-only cell", 1, 1, true, false, false, false, "2,2"},
      {"disabled grid", 1, 1, false, true, false, false, "2,2"},
      {"owner vetoes the edit", 1, 1, false, false, true, false, "2,2"},
      {"row past the end", 40, 1, false, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeGrid(41, 4, 1, 1);
    // Clears what creating the grid or an earlier case left behind, so that only this edit's
    // notifications are searched.
    owner.notes.clear();
    if (c.readOnly) grid->SetItemState(c.row + 1, c.col + 1, grid->GetItemState(c.row + 1, c.col + 1) | GVIS_READONLY);
    if (c.disabled) grid->EnableWindow(FALSE);
    if (c.veto) owner.answers[GVN_ENDLABELEDIT] = -1;
    bool taken = win::UserSetCellText(grid->m_hWnd, c.row, c.col, u"typed");
    Pump();
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(grid->GetInPlaceEdit(), nullptr);
    if (c.after) {
      EXPECT_EQ(grid->GetItemText(c.row + 1, c.col + 1), CStringW(CStringA(c.after)));
      // The modified mark must follow the outcome: set when the edit was taken, clear when it was
      // refused.
      EXPECT_EQ(bool(grid->GetModified(c.row + 1, c.col + 1)), c.taken);
    }
    if (c.taken) {
      bool heard = false;
      // The owner is told grid coordinates, so the expected note has 1 added to both.
      for (const Note& n : owner.notes) heard |= n == Note{GVN_ENDLABELEDIT, c.row + 1, c.col + 1};
      EXPECT_TRUE(heard);
    }
    // A veto left in place would refuse the edits of later cases.
    owner.answers.clear();
    // Each case builds a new grid, so the old one is taken down by hand. GoogleTest calls TearDown
    // once more after the test, so it must cope with running twice.
    TearDown();
  }
}

}  // namespace
}  // namespace gridtest
