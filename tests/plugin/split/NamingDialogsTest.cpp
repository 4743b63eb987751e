// The naming dialogs and the renaming-rule dialogs, driven through the
// scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include "../PluginTestSupport.h"
#include "SplitDialogTestSupport.h"
#include "TestSupport.h"
#include "split/DlgNaming.h"
#include "split/DlgRenamingRules.h"
#include "split/FileNaming.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFolderDialog;
using win::responder::AnswerMessageBox;

namespace {

using NamingDialogsTest = SplitDialogTest;

TEST_F(NamingDialogsTest, KindDialogsCheckTheKindAndGiveTheChosenOne) {
  struct Case {
    bool rename;
    int incoming;
    int checkedRadio;
    int clicked;  // 0: keep the checked radio
    int outgoing;
  } cases[] = {
      {false, NamePartCustomText, 1260, 0, NamePartCustomText},
      {false, NamePartPageRange, 1256, 0, NamePartPageRange},
      {false, NamePartRule, 1254, 0, NamePartNumber},
      {false, NamePartNumber, 1254, 1261, NamePartOriginalFilename},
      {false, NamePartNumber, 1254, 1262, NamePartLookup},
      {true, NamePartNumber, 1254, 1256, NamePartOriginalFilename},
      {true, NamePartPageRange, 1254, 0, NamePartNumber},
      {true, NamePartOriginalFilename, 1256, 1259, NamePartPageLabel},
  };
  for (const Case& c : cases) {
    CDlgSelectWhatToAddToFilename split;
    CDlgSelectWhatToAddToFilenameRename rename;
    CDlgSelectNamePartKind& dialog = c.rename ? static_cast<CDlgSelectNamePartKind&>(rename) : split;
    dialog.m_kind = c.incoming;
    auto& answer = AnswerDialog(c.rename ? 217 : 169).Call([&](HWND h) {
      EXPECT_EQ(win::GetWindowTextUtf8(h), "Select What To Add To Output Filename ");
      for (int id = 1254; id <= 1262; ++id)
        EXPECT_EQ(Checked(h, id), id == c.checkedRadio) << c.incoming << " radio " << id;
      EXPECT_EQ(GetDlgItem(h, 1261) != nullptr, !c.rename) << "the renaming dialog offers no 1261";
      EXPECT_EQ(Text(h, IDOK), "Next >>");
    });
    if (c.clicked) answer.Click(c.clicked);
    answer.Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_kind, c.outgoing) << c.rename << " " << c.incoming << " " << c.clicked;
  }
  for (bool rename : {false, true}) {
    CDlgSelectWhatToAddToFilename split;
    CDlgSelectWhatToAddToFilenameRename renameDialog;
    CDlgSelectNamePartKind& dialog = rename ? static_cast<CDlgSelectNamePartKind&>(renameDialog) : split;
    AnswerDialog(rename ? 217 : 169)
        .Call([&](HWND h) {
          EXPECT_EQ(Text(h, 1256), rename ? "Original File Name" : "Page Range");
          WritePng(h, dir, rename ? "name-part-kind-rename.png" : "name-part-kind.png");
        })
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST_F(NamingDialogsTest, AddKeywordAppendsTheSelectedTag) {
  CDlgEnterCustomText dialog;
  dialog.m_text = "Report ";
  AnswerDialog(170)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Enter Custom Text");
        std::vector<std::string> items = ComboItems(h, 1362);
        ASSERT_EQ(items.size(), 14u);
        EXPECT_EQ(items[4], "Starting Bates Number");
        EXPECT_EQ(items[13], "Computer Name");
        EXPECT_EQ(ComboSelection(h, 1362), "Document Title");
      })
      .SetText(1261, "Report of ")
      .Click(1361)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 1261), "Report of <title>"); })
      .Select(1362, "Ending Bates Number")
      .Click(1361)
      .Call([&](HWND h) { WritePng(h, dir, "custom-text.png"); })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::string(dialog.m_text), "Report of <title><bates_end>");
}

TEST_F(NamingDialogsTest, NumberingShowsAndChecksItsDigits) {
  {
    CDlgFileNumberingSettings dialog;
    dialog.m_digits = 55;
    AnswerDialog(142)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h), "File Numbering");
          EXPECT_TRUE(Checked(h, 1140));
          EXPECT_EQ(Text(h, 1138), "40");
          EXPECT_TRUE(Enabled(h, 1138));
          WritePng(h, dir, "file-numbering.png");
        })
        .SetText(1138, "1")
        .Click(IDOK)
        .Call([&](HWND h) {
          EXPECT_TRUE(Shown("Number of digits should be between 2 and 40."));
          EXPECT_EQ(Text(h, 1138), "2") << "set to 2 and shown, the dialog still open";
        })
        .Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_digits, 2);
  }
  {
    CDlgFileNumberingSettings dialog;
    dialog.m_digits = 0;
    AnswerDialog(142)
        .Call([&](HWND h) {
          EXPECT_FALSE(Checked(h, 1140));
          EXPECT_FALSE(Enabled(h, 1138));
        })
        .Check(1140)
        .Call([&](HWND h) { EXPECT_TRUE(Enabled(h, 1138)); })
        .Check(1140, false)
        .Call([&](HWND h) { EXPECT_FALSE(Enabled(h, 1138)); })
        .SetText(1136, "0")
        .SetText(1137, "-3")
        .Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK) << "start 0 and a negative step are accepted";
    EXPECT_EQ(dialog.m_start, 0);
    EXPECT_EQ(dialog.m_increment, -3);
    EXPECT_EQ(dialog.m_digits, 0);
  }
  {
    ClearShown();
    CDlgFileNumberingSettings dialog;
    AnswerDialog(142)
        .SetText(1136, "-1")
        .Click(IDOK)
        .Call([&](HWND h) {
          EXPECT_TRUE(Shown("Starting number should be equal or greater then zero."));
          EXPECT_EQ(Text(h, 1136), "0");
        })
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST_F(NamingDialogsTest, NamingOptionsExchangeTheirTexts) {
  CDlgFileNamingOptions dialog;
  dialog.m_prefix = "Before-";
  dialog.m_suffix = "-after";
  dialog.m_outputFolder = "/old";
  std::string chosen = dir / "out folder";
  AnswerFolderDialog(chosen);
  AnswerDialog(269)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "File Naming Options");
        EXPECT_EQ(RichText(h, 1438), "Before-");
        EXPECT_EQ(RichText(h, 1440), "-after");
        EXPECT_EQ(RichText(h, 1439), "/old");
        EXPECT_FALSE(Enabled(h, 1439));
      })
      .Click(1009)
      .Check(1441)
      .Call([&](HWND h) {
        EXPECT_EQ(RichText(h, 1439), chosen);
        WritePng(h, dir, "file-naming-options.png");
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::string(dialog.m_outputFolder), chosen);
  EXPECT_EQ(dialog.m_overwrite, 1);
  EXPECT_EQ(std::string(dialog.m_prefix), "Before-");
}

// Renaming rules.

TEST_F(NamingDialogsTest, RulesAreAddedInOrderAndSearchRulesEdited) {
  CDlgSpecifyRenamingRules dialog;
  // The find-and-replace dialog of the added kind-8 rule: the expression box
  // starts clear, is ticked, and the rule keeps kind 8.
  AnswerDialog(220)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Find and Replace");
        EXPECT_FALSE(Checked(h, 1055));
      })
      .SetText(1364, "a+")
      .SetText(1054, "b")
      .Check(1055)
      .Click(IDOK);
  // Reopened by a double click: the box is clear again, OK stores plain text.
  AnswerDialog(220)
      .Call([&](HWND h) {
        EXPECT_FALSE(Checked(h, 1055));
        EXPECT_EQ(Text(h, 1364), "a+");
        WritePng(h, dir, "find-and-replace.png");
      })
      .Click(IDOK);
  AnswerDialog(219)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Renaming Rules");
        std::vector<std::string> available = ListBoxItems(h, 1297);
        ASSERT_EQ(available.size(), 9u);
        EXPECT_EQ(available[7], "Search and replace characters");
        EXPECT_EQ(available[8], "Search and replace using regular expression");
        EXPECT_FALSE(Enabled(h, 1356));
        EXPECT_FALSE(Enabled(h, 1028));
        EXPECT_TRUE(Enabled(h, IDOK));
      })
      .Call([](HWND h) { Notify(h, 1028, BN_CLICKED); })  // nothing to remove: no question
      .Select(1297, 5)
      .Click(1250)
      .Click(1250)
      .Select(1297, 7)
      .Click(1250)
      .Call([&](HWND h) {
        std::vector<std::string> selected = ListBoxItems(h, 1298);
        ASSERT_EQ(selected.size(), 3u);
        EXPECT_EQ(selected[0], selected[1]);
        EXPECT_TRUE(Enabled(h, 1356));
        EXPECT_TRUE(Enabled(h, 1028));
        // A double click on a ready-made rule opens nothing.
        SendMessageA(GetDlgItem(h, 1298), LB_SETCURSEL, 0, 0);
        Notify(h, 1298, LBN_DBLCLK);
        SendMessageA(GetDlgItem(h, 1298), LB_SETCURSEL, 2, 0);
        Notify(h, 1298, LBN_DBLCLK);
        WritePng(h, dir, "renaming-rules.png");
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(Shown("Do you want to remove all currently selected rules?"));
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  ASSERT_EQ(dialog.m_rules.GetSize(), 3);
  EXPECT_EQ(dialog.m_rules[0].RuleIndex, 6);
  EXPECT_EQ(dialog.m_rules[1].RuleIndex, 6);
  EXPECT_EQ(dialog.m_rules[2].RuleIndex, 8);
  EXPECT_FALSE(dialog.m_rules[2].UseRegex) << "stored as plain text again";
  EXPECT_EQ(std::string(CStringA(dialog.m_rules[2].SearchW)), "a+");
  CStringW out;
  CFileNamingSettings naming;
  naming.RenameRules.Copy(dialog.m_rules);
  CStringW name(u"a  b   c");
  naming.ApplyRenameRules(name);
  EXPECT_EQ(std::string(CStringA(name)), "a b c") << "both duplicate-space rules apply, the plain search finds no \"a+\"";
}

TEST_F(NamingDialogsTest, SearchRulesAreCheckedOnlyAsExpressions) {
  struct Case {
    bool regex;
    bool accepted;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    ClearShown();
    CDlgFindAndReplaceText dialog;
    dialog.m_regex = c.regex;
    auto& answer = AnswerDialog(220).SetText(1364, "(unbalanced").Click(IDOK);
    if (!c.accepted) answer.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.regex;
    EXPECT_EQ(Shown("The regular expression entered is invalid. Please verify expression syntax."), !c.accepted);
  }
  // The kind-9 rule's dialog starts ticked; Cancel adds nothing; Delete All
  // asks and empties.
  CDlgSpecifyRenamingRules rules;
  AnswerDialog(220).Call([](HWND h) { EXPECT_TRUE(Checked(h, 1055)); }).Click(IDCANCEL);
  AnswerMessageBox(IDYES, "remove all currently selected rules");
  AnswerDialog(219)
      .Select(1297, 8)
      .Click(1250)
      .Call([](HWND h) { EXPECT_TRUE(ListBoxItems(h, 1298).empty()); })
      .Select(1297, 0)
      .Click(1250)
      .Click(1028)
      .Call([](HWND h) {
        EXPECT_TRUE(ListBoxItems(h, 1298).empty());
        EXPECT_FALSE(Enabled(h, 1028));
      })
      .Click(IDOK);
  EXPECT_EQ(rules.DoModal(), IDOK);
  EXPECT_EQ(rules.m_rules.GetSize(), 0);
}

}  // namespace
