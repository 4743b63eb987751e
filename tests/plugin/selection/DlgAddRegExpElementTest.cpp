// The element picker on the headless window layer: a chosen element closes
// it with its pattern, a category without one keeps it open.
#include <gtest/gtest.h>

#include <algorithm>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
#include "selection/DlgAddRegExpElement.h"
#include "win/CommCtrl.h"
#include "win/Responder.h"
#include "win/WinUser.h"

namespace {

// Searches depth first in display order: the item, then its subtree, then its next sibling. A null
// item skips the loop and returns null, which ends the recursion below a leaf.
HTREEITEM FindItem(CTreeCtrl& tree, HTREEITEM item, const char* label) {
  for (; item; item = tree.GetNextSiblingItem(item)) {
    if (tree.GetItemText(item) == label) return item;
    if (HTREEITEM found = FindItem(tree, tree.GetChildItem(item), label)) return found;
  }
  return nullptr;
}

// Selects the item, then presses OK or double-clicks the tree.
std::function<void(HWND)> Choose(CDlgAddRegExpElement& dlg, const char* label, bool doubleClick) {
  // `dlg` is captured by reference and the function runs while `DoModal` is active, so the dialog
  // object must outlive that call. A missing label returns before anything is pressed.
  return [&dlg, label, doubleClick](HWND dialog) {
    HTREEITEM item = FindItem(dlg.m_tree, dlg.m_tree.GetRootItem(), label);
    ASSERT_NE(item, nullptr) << label;
    dlg.m_tree.SelectItem(item);
    if (doubleClick) {
      // The header may live on the stack because `SendMessage` returns only after the handler is
      // done. `NM_DBLCLK` is negative, so brace initialization needs the cast.
      NMHDR header{GetDlgItem(dialog, IDC_REGEXP_TREE), IDC_REGEXP_TREE, static_cast<UINT>(NM_DBLCLK)};
      SendMessageA(dialog, WM_NOTIFY, 1232, reinterpret_cast<LPARAM>(&header));
    } else {
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
  };
}

bool Logged(const std::string& part) {
  const auto& log = win::responder::Log();
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Scripted answers and the log are shared by the whole process; clearing on both sides keeps one
// test's leftovers out of the next.
class DlgAddRegExpElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    win::responder::Clear();
  }
  void TearDown() override { win::responder::Clear(); }
};

TEST_F(DlgAddRegExpElementTest, ChosenElementsGiveTheirPatterns) {
  struct Case {
    const char* label;
    bool doubleClick;
    const char16_t* pattern;
  } cases[] = {
      {"Numbers", false, u"\\d+"},
      {"Ten Digits", true, u"\\d{10}"},
      {"Left Square Bracket - [", false, u"\\["},
      {"US Phone Number With Area Code: (XXX)-XXX-XXXX", true, u"\\(\\d{3}\\)-\\d{3}-\\d{4}"},
  };
  for (const Case& c : cases) {
    CDlgAddRegExpElement dlg;
    // The answer has to be queued before `DoModal`, which blocks until the dialog closes.
    win::responder::AnswerDialog(IDD_ADD_REGEXP_ELEMENT).Call(Choose(dlg, c.label, c.doubleClick));
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.label;
    EXPECT_EQ(dlg.m_pattern, CStringW(c.pattern)) << c.label;
  }
}

TEST_F(DlgAddRegExpElementTest, CategoriesWithoutPatternKeepTheDialogOpen) {
  for (const char* label : {"Punctuation", "Special Categories"}) {
    win::responder::Clear();
    CDlgAddRegExpElement dlg;
    win::responder::AnswerMessageBox(IDOK, "Please select an item from the list.");
    // OK on a category brings up the message box, and the later `IDCANCEL` click is what ends the
    // dialog. A result of `IDOK` would mean the first click had closed it.
    win::responder::AnswerDialog(IDD_ADD_REGEXP_ELEMENT).Call(Choose(dlg, label, false)).Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << label;
    EXPECT_TRUE(Logged("Please select an item from the list.")) << label;
  }
}

}  // namespace
