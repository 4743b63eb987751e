// The naming dialogs and the renaming-rule dialogs, driven through the
// scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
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

// Each case preloads m_kind, checks which radio is ticked on opening, may click another one, and
// reads m_kind back after OK. The whole script is queued before DoModal, because DoModal returns
// only once the dialog has been closed.
TEST_F(NamingDialogsTest, KindDialogsCheckTheKindAndGiveTheChosenOne) {
  // One radio id can give different kinds: 1256 yields NamePartPageRange in the split dialog but
  // NamePartOriginalFilename in the renaming one. NamePartRule, and NamePartPageRange when
  // renaming, open on 1254, so a plain OK turns them into NamePartNumber.
  struct Case {
    bool rename;
    int incoming;
    int checkedRadio;
    int clicked;  // 0: keep the checked radio
    int outgoing;
  } cases[] = {
      {false, NamePartCustomText, IDC_ADD_KIND_1260, 0, NamePartCustomText},
      {false, NamePartPageRange, IDC_ADD_KIND_1256, 0, NamePartPageRange},
      {false, NamePartRule, IDC_ADD_KIND_1254, 0, NamePartNumber},
      {false, NamePartNumber, IDC_ADD_KIND_1254, IDC_ADD_KIND_1261, NamePartOriginalFilename},
      {false, NamePartNumber, IDC_ADD_KIND_1254, IDC_ADD_KIND_1262, NamePartLookup},
      {true, NamePartNumber, IDC_ADD_KIND_1254, IDC_ADD_KIND_1256, NamePartOriginalFilename},
      {true, NamePartPageRange, IDC_ADD_KIND_1254, 0, NamePartNumber},
      {true, NamePartOriginalFilename, IDC_ADD_KIND_1256, IDC_ADD_KIND_1259, NamePartPageLabel},
  };
  for (const Case& c : cases) {
    CDlgSelectWhatToAddToFilename split;
    CDlgSelectWhatToAddToFilenameRename rename;
    // The two dialogs are sibling classes, so the conditional needs one arm cast to the shared
    // base before both arms have a common type. Without the cast it would not compile.
    CDlgSelectNamePartKind& dialog = c.rename ? static_cast<CDlgSelectNamePartKind&>(rename) : split;
    dialog.m_kind = c.incoming;
    auto& answer = AnswerDialog(c.rename ? IDD_SELECT_NAME_PART_RENAME : IDD_SELECT_NAME_PART).Call([&](HWND h) {
      EXPECT_EQ(win::GetWindowTextUtf8(h), "Select What To Add To Output Filename ");
      // Walks the whole id range, so a second ticked radio fails as surely as a missing one. In
      // the renaming dialog this includes 1261, which has no control there and must read as
      // unticked.
      for (int id = IDC_ADD_KIND_1254; id <= IDC_ADD_KIND_1262; ++id)
        EXPECT_EQ(Checked(h, id), id == c.checkedRadio) << c.incoming << " radio " << id;
      EXPECT_EQ(GetDlgItem(h, IDC_ADD_KIND_1261) != nullptr, !c.rename) << "the renaming dialog offers no 1261";
      EXPECT_EQ(Text(h, IDOK), "Next >>");
    });
    // The answer is held by reference so that this step can be appended between the checks and the
    // final OK. Rows with 0 skip it and so show what the ticked radio alone gives.
    if (c.clicked) answer.Click(c.clicked);
    answer.Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_kind, c.outgoing) << c.rename << " " << c.incoming << " " << c.clicked;
  }
  for (bool rename : {false, true}) {
    CDlgSelectWhatToAddToFilename split;
    CDlgSelectWhatToAddToFilenameRename renameDialog;
    CDlgSelectNamePartKind& dialog = rename ? static_cast<CDlgSelectNamePartKind&>(renameDialog) : split;
    AnswerDialog(rename ? IDD_SELECT_NAME_PART_RENAME : IDD_SELECT_NAME_PART)
        .Call([&](HWND h) {
          // The caption explains why 1256 maps to different kinds in the cases above: its label
          // changes with the dialog.
          EXPECT_EQ(Text(h, IDC_ADD_KIND_1256), rename ? "Original File Name" : "Page Range");
          WritePng(h, dir, rename ? "name-part-kind-rename.png" : "name-part-kind.png");
        })
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST_F(NamingDialogsTest, AddKeywordAppendsTheSelectedTag) {
  CDlgEnterCustomText dialog;
  // The script overwrites this text with "Report of " before the first keyword is added, so
  // "Report " must not appear in the result.
  dialog.m_text = "Report ";
  AnswerDialog(IDD_ENTER_CUSTOM_TEXT)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Enter Custom Text");
        std::vector<std::string> items = ComboItems(h, IDC_CUSTOM_TEXT_TAG);
        // Stops before items[13] is read from a shorter list. Inside a lambda ASSERT_EQ leaves
        // just the lambda, so the rest of the script still runs and closes the dialog.
        ASSERT_EQ(items.size(), 14u);
        EXPECT_EQ(items[4], "Starting Bates Number");
        EXPECT_EQ(items[13], "Computer Name");
        // The first Add Keyword relies on this initial selection: nothing is selected beforehand,
        // and the button appends <title>.
        EXPECT_EQ(ComboSelection(h, IDC_CUSTOM_TEXT_TAG), "Document Title");
      })
      .SetText(IDC_CUSTOM_TEXT, "Report of ")
      .Click(IDC_CUSTOM_TEXT_ADD_KEYWORD)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_CUSTOM_TEXT), "Report of <title>"); })
      .Select(IDC_CUSTOM_TEXT_TAG, "Ending Bates Number")
      .Click(IDC_CUSTOM_TEXT_ADD_KEYWORD)
      .Call([&](HWND h) { WritePng(h, dir, "custom-text.png"); })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Each click appends the tag of the current combo entry to the end of the text: "Report of ",
  // then <title>, then <bates_end>.
  EXPECT_EQ(std::string(ToNarrow(dialog.m_text)), "Report of <title><bates_end>");
}

// Three blocks, each with its own dialog and script: digits out of range, padding switched off,
// and a refused start number.
TEST_F(NamingDialogsTest, NumberingShowsAndChecksItsDigits) {
  {
    CDlgFileNumberingSettings dialog;
    // 55 is above the upper limit of 40. It is cut to 40 when the dialog opens, without a message
    // being needed, while a typed value outside the range is reported on OK.
    dialog.m_digits = 55;
    AnswerDialog(IDD_FILE_NUMBERING)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h), "File Numbering");
          EXPECT_TRUE(Checked(h, IDC_NUMBERING_PAD));
          EXPECT_EQ(Text(h, IDC_NUMBERING_DIGITS), "40");
          EXPECT_TRUE(Enabled(h, IDC_NUMBERING_DIGITS));
          WritePng(h, dir, "file-numbering.png");
        })
        .SetText(IDC_NUMBERING_DIGITS, "1")
        .Click(IDOK)
        .Call([&](HWND h) {
          EXPECT_TRUE(Shown("Number of digits should be between 2 and 40."));
          // The first OK is refused because 1 is below 2. The field is corrected to the nearest
          // allowed value, so the second OK in the script succeeds without typing anything and
          // m_digits ends as 2.
          EXPECT_EQ(Text(h, IDC_NUMBERING_DIGITS), "2") << "set to 2 and shown, the dialog still open";
        })
        .Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_digits, 2);
  }
  {
    CDlgFileNumberingSettings dialog;
    // Zero digits stands for no padding: the box starts clear and its field is disabled. Ticking
    // and clearing the box again must leave m_digits at 0, as checked after OK.
    dialog.m_digits = 0;
    AnswerDialog(IDD_FILE_NUMBERING)
        .Call([&](HWND h) {
          EXPECT_FALSE(Checked(h, IDC_NUMBERING_PAD));
          EXPECT_FALSE(Enabled(h, IDC_NUMBERING_DIGITS));
        })
        .Check(IDC_NUMBERING_PAD)
        .Call([&](HWND h) { EXPECT_TRUE(Enabled(h, IDC_NUMBERING_DIGITS)); })
        .Check(IDC_NUMBERING_PAD, false)
        .Call([&](HWND h) { EXPECT_FALSE(Enabled(h, IDC_NUMBERING_DIGITS)); })
        .SetText(IDC_NUMBERING_START, "0")
        .SetText(IDC_NUMBERING_INCREMENT, "-3")
        .Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK) << "start 0 and a negative step are accepted";
    EXPECT_EQ(dialog.m_start, 0);
    EXPECT_EQ(dialog.m_increment, -3);
    EXPECT_EQ(dialog.m_digits, 0);
  }
  {
    // Forgets the messages shown by the earlier blocks, so that the check below can be met only by
    // this dialog.
    ClearShown();
    CDlgFileNumberingSettings dialog;
    AnswerDialog(IDD_FILE_NUMBERING)
        .SetText(IDC_NUMBERING_START, "-1")
        .Click(IDOK)
        .Call([&](HWND h) {
          EXPECT_TRUE(Shown("Starting number should be equal or greater then zero."));
          // The refused -1 is replaced by 0 and the dialog stays open, which is why the script
          // needs a further click to end it. Zero itself is accepted, as the block above shows.
          EXPECT_EQ(Text(h, IDC_NUMBERING_START), "0");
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
  // The folder answer is queued before the dialog runs, because the Browse click opens the folder
  // dialog while the naming dialog's script is still in progress.
  AnswerFolderDialog(chosen);
  AnswerDialog(IDD_FILE_NAMING_OPTIONS)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "File Naming Options");
        EXPECT_EQ(RichText(h, IDC_NAMING_PREFIX), "Before-");
        EXPECT_EQ(RichText(h, IDC_NAMING_SUFFIX), "-after");
        EXPECT_EQ(RichText(h, IDC_NAMING_FOLDER), "/old");
        // The folder box is disabled, so the script changes it through Browse and not by typing.
        EXPECT_FALSE(Enabled(h, IDC_NAMING_FOLDER));
      })
      .Click(IDC_NAMING_BROWSE)
      .Check(IDC_NAMING_OVERWRITE)
      .Call([&](HWND h) {
        EXPECT_EQ(RichText(h, IDC_NAMING_FOLDER), chosen);
        WritePng(h, dir, "file-naming-options.png");
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::string(ToNarrow(dialog.m_outputFolder)), chosen);
  EXPECT_EQ(dialog.m_overwrite, 1);
  // The prefix was not edited, so it must come back from its rich text box exactly as it went in.
  EXPECT_EQ(std::string(ToNarrow(dialog.m_prefix)), "Before-");
}

// Renaming rules.

TEST_F(NamingDialogsTest, RulesAreAddedInOrderAndSearchRulesEdited) {
  // Answers are picked by dialog id: the two find-and-replace scripts are queued before the rules
  // dialog that opens them. Between themselves they are used in order, the first when the rule is
  // added, the second on the double click.
  CDlgSpecifyRenamingRules dialog;
  // The find-and-replace dialog of the added kind-8 rule: the expression box
  // starts clear, is ticked, and the rule keeps kind 8.
  AnswerDialog(IDD_FIND_AND_REPLACE)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Find and Replace");
        EXPECT_FALSE(Checked(h, IDC_FIND_USE_REGEX));
      })
      .SetText(IDC_FIND_TEXT, "a+")
      .SetText(IDC_REPLACE_TEXT, "b")
      .Check(IDC_FIND_USE_REGEX)
      .Click(IDOK);
  // Reopened by a double click: the box is clear again, OK stores plain text.
  AnswerDialog(IDD_FIND_AND_REPLACE)
      .Call([&](HWND h) {
        EXPECT_FALSE(Checked(h, IDC_FIND_USE_REGEX));
        EXPECT_EQ(Text(h, IDC_FIND_TEXT), "a+");
        WritePng(h, dir, "find-and-replace.png");
      })
      .Click(IDOK);
  AnswerDialog(IDD_RENAMING_RULES)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Renaming Rules");
        std::vector<std::string> available = ListBoxItems(h, IDC_RULES_AVAILABLE);
        // Positions 5, 7 and 8 are selected by number in these tests, so the size and the last two
        // captions pin the list's order. A rule's RuleIndex is its position plus one, so position
        // 7 becomes 8.
        ASSERT_EQ(available.size(), 9u);
        EXPECT_EQ(available[7], "Search and replace characters");
        EXPECT_EQ(available[8], "Search and replace using regular expression");
        EXPECT_FALSE(Enabled(h, IDC_RULES_DELETE));
        EXPECT_FALSE(Enabled(h, IDC_RULES_DELETE_ALL));
        EXPECT_TRUE(Enabled(h, IDOK));
      })
      .Call([](HWND h) { Notify(h, IDC_RULES_DELETE_ALL, BN_CLICKED); })  // nothing to remove: no question
      .Select(IDC_RULES_AVAILABLE, 5)
      .Click(IDC_RULES_ADD)
      .Click(IDC_RULES_ADD)
      .Select(IDC_RULES_AVAILABLE, 7)
      .Click(IDC_RULES_ADD)
      .Call([&](HWND h) {
        std::vector<std::string> selected = ListBoxItems(h, IDC_RULES_SELECTED);
        ASSERT_EQ(selected.size(), 3u);
        // The same rule may be added twice, and the list keeps both entries in the order of the
        // clicks.
        EXPECT_EQ(selected[0], selected[1]);
        EXPECT_TRUE(Enabled(h, IDC_RULES_DELETE));
        EXPECT_TRUE(Enabled(h, IDC_RULES_DELETE_ALL));
        // A double click on a ready-made rule opens nothing.
        SendMessageA(GetDlgItem(h, IDC_RULES_SELECTED), LB_SETCURSEL, 0, 0);
        // Setting the selection by message raises no double click, so the notification is sent by
        // hand. If this entry did open a dialog, it would use up the answer meant for entry 2.
        Notify(h, IDC_RULES_SELECTED, LBN_DBLCLK);
        SendMessageA(GetDlgItem(h, IDC_RULES_SELECTED), LB_SETCURSEL, 2, 0);
        Notify(h, IDC_RULES_SELECTED, LBN_DBLCLK);
        WritePng(h, dir, "renaming-rules.png");
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(Shown("Do you want to remove all currently selected rules?"));
  // Zero pending answers shows that both find-and-replace dialogs really opened. Without this
  // check, a double click that did nothing could go unnoticed.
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
  // The runs of two and three spaces each shrink to one. Had the last rule still been an
  // expression, "a+" would have matched the first letter and given "b b c".
  EXPECT_EQ(std::string(CStringA(name)), "a b c")
      << "both duplicate-space rules apply, the plain search finds no \"a+\"";
}

TEST_F(NamingDialogsTest, SearchRulesAreCheckedOnlyAsExpressions) {
  struct Case {
    bool regex;
    bool accepted;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    // Without this, the message from the expression case would still count as shown in the
    // plain-text case.
    ClearShown();
    CDlgFindAndReplaceText dialog;
    dialog.m_regex = c.regex;
    auto& answer = AnswerDialog(IDD_FIND_AND_REPLACE).SetText(IDC_FIND_TEXT, "(unbalanced").Click(IDOK);
    // A refused OK leaves the dialog open, so that case needs Cancel to let DoModal return.
    if (!c.accepted) answer.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.regex;
    EXPECT_EQ(Shown("The regular expression entered is invalid. Please verify expression syntax."), !c.accepted);
  }
  // The kind-9 rule's dialog starts ticked; Cancel adds nothing; Delete All
  // asks and empties.
  CDlgSpecifyRenamingRules rules;
  AnswerDialog(IDD_FIND_AND_REPLACE).Call([](HWND h) { EXPECT_TRUE(Checked(h, IDC_FIND_USE_REGEX)); }).Click(IDCANCEL);
  // Yes is given to the question containing this text. Delete All asks here because one rule is in
  // the list; with an empty list it asks nothing.
  AnswerMessageBox(IDYES, "remove all currently selected rules");
  AnswerDialog(IDD_RENAMING_RULES)
      .Select(IDC_RULES_AVAILABLE, 8)
      .Click(IDC_RULES_ADD)
      .Call([](HWND h) { EXPECT_TRUE(ListBoxItems(h, IDC_RULES_SELECTED).empty()); })
      .Select(IDC_RULES_AVAILABLE, 0)
      .Click(IDC_RULES_ADD)
      .Click(IDC_RULES_DELETE_ALL)
      .Call([](HWND h) {
        EXPECT_TRUE(ListBoxItems(h, IDC_RULES_SELECTED).empty());
        EXPECT_FALSE(Enabled(h, IDC_RULES_DELETE_ALL));
      })
      .Click(IDOK);
  EXPECT_EQ(rules.DoModal(), IDOK);
  EXPECT_EQ(rules.m_rules.GetSize(), 0);
}

}  // namespace
