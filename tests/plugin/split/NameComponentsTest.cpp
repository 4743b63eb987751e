// The name components of the split settings dialog: adding each kind
// through its dialog (or at once), Cancel adding nothing, the lookup-table
// dialog, deleting, clearing and moving with their enabled states.
#include <gtest/gtest.h>

#include "DialogIds.h"
#include "SplitDialogTestSupport.h"
#include "TestSupport.h"
#include "split/DlgReplaceWithLookupTable.h"
#include "split/DlgSplitSettings.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;

namespace {

using NameComponentsTest = SplitDialogTest;

// Reads the kinds from the dialog's naming settings and not from the list box, so tests that need
// both have to check the list box separately.
std::vector<int> Kinds(const CDlgSplitSettings& d) {
  std::vector<int> kinds;
  for (int i = 0; i < d.m_naming.NameParts.GetSize(); ++i)
    kinds.push_back(d.m_naming.NameParts[i].FileConstructionMode);
  return kinds;
}

// The entry box's text with every line ended by "\n".
std::string Entries(HWND dialog) {
  // Declares two strings, the box's text and the empty result. In a "\r\n" pair the "\r" is
  // dropped, and a "\r" standing alone becomes "\n", so "a\r\nb\rc" gives "a\nb\nc".
  std::string text = RichText(dialog, IDC_LT_ENTRIES), out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i] == '\r' ? '\n' : text[i]);
  }
  return out;
}

TEST_F(NameComponentsTest, AddEachKindThroughItsDialog) {
  win::WriteProfileInt("SplitSettings", "SplitMode", 0);
  CDlgSplitSettings dialog;
  // The kind's radio button, what its own dialog is answered (none: the
  // kind is added at once), and whether it is added.
  struct Case {
    int radio;
    int kind;
    int editDialog;  // 0: none
    bool ok;
  } cases[] = {
      {IDC_ADD_KIND_1255, NamePartLetter, 0, true},
      {IDC_ADD_KIND_1256, NamePartPageRange, 0, true},
      {IDC_ADD_KIND_1259, NamePartPageLabel, 0, true},
      {IDC_ADD_KIND_1261, NamePartOriginalFilename, 0, true},
      {IDC_ADD_KIND_1254, NamePartNumber, IDD_FILE_NUMBERING, true},
      {IDC_ADD_KIND_1260, NamePartCustomText, IDD_ENTER_CUSTOM_TEXT, true},
      {IDC_ADD_KIND_1260, NamePartCustomText, IDD_ENTER_CUSTOM_TEXT, false},
      {IDC_ADD_KIND_1262, NamePartLookup, IDD_REPLACE_WITH_LOOKUP_TABLE, true},
      {IDC_ADD_KIND_1258, NamePartTextBySearch, IDD_TEXT_SEARCH, false},
  };
  // One script for the settings dialog grows by one Add click per row, while the answers for the
  // dialogs behind that click are queued in the same order: first the choice of kind, then that
  // kind's own dialog if it has one. A row that queued too many or too few would shift the answers
  // of the rows after it.
  auto& answer = AnswerDialog(IDD_SPLIT_SETTINGS);
  std::vector<int> expected;
  for (const Case& c : cases) {
    answer.Click(IDC_SS_NAME_ADD);
    AnswerDialog(IDD_SELECT_NAME_PART).Click(c.radio).Click(IDOK);
    if (c.editDialog == IDD_FILE_NUMBERING)
      AnswerDialog(IDD_FILE_NUMBERING)
          .SetText(IDC_NUMBERING_START, "7")
          .Check(IDC_NUMBERING_PAD)
          .SetText(IDC_NUMBERING_DIGITS, "3")
          .Click(IDOK);
    else if (c.editDialog == IDD_ENTER_CUSTOM_TEXT)
      AnswerDialog(IDD_ENTER_CUSTOM_TEXT).SetText(IDC_CUSTOM_TEXT, "Acme").Click(c.ok ? IDOK : IDCANCEL);
    else if (c.editDialog == IDD_REPLACE_WITH_LOOKUP_TABLE)
      AnswerDialog(IDD_REPLACE_WITH_LOOKUP_TABLE)
          .SetText(IDC_LT_SEARCH_PATTERN, "\\d{3}")
          .SetText(IDC_LT_ENTRIES, "123,Alpha\r\n456, Beta")
          .Click(IDOK);
    else if (c.editDialog) AnswerDialog(c.editDialog).Click(IDCANCEL);
    // Seven of the nine rows end up here. The cancelled custom text and the cancelled text search
    // must leave no trace in the list.
    if (c.ok) expected.push_back(c.kind);
  }
  // Cancel in the kind dialog adds nothing either.
  answer.Click(IDC_SS_NAME_ADD);
  AnswerDialog(IDD_SELECT_NAME_PART).Click(IDCANCEL);
  // expected is captured by reference, and the step runs only inside DoModal, when the loop above
  // has long filled it.
  answer.Call([&](HWND h) {
    EXPECT_EQ(Kinds(dialog), expected);
    EXPECT_EQ(ListBoxItems(h, IDC_SS_NAME_COMPONENTS).size(), expected.size());
    // The list box counts from 0, so with seven components the selection is 6, the lookup table.
    // The cancelled dialogs after it did not move the selection.
    EXPECT_EQ(int(SendMessageA(GetDlgItem(h, IDC_SS_NAME_COMPONENTS), LB_GETCURSEL, 0, 0)), int(expected.size()) - 1)
        << "the last added stays selected";
    WritePng(h, dir, "split-name-components.png");
  });
  answer.Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CFileNamePartArray& parts = dialog.m_naming.NameParts;
  // The four kinds added at once take the places 0 to 3, so the number is at 4, the custom text at
  // 5 and the lookup table at 6.
  ASSERT_EQ(parts.GetSize(), 7);
  EXPECT_EQ(parts[4].StartingNumber, 7);
  EXPECT_EQ(parts[4].NumPadWithZeroes, 3);
  EXPECT_EQ(std::string(CStringA(parts[5].CustomTextW)), "Acme");
  EXPECT_EQ(std::string(CStringA(parts[6].SearchQuery.Pattern)), "\\d{3}");
  CStringW value;
  EXPECT_TRUE(parts[6].LookupTable.Lookup(u"456", value));
  EXPECT_EQ(std::string(CStringA(value)), " Beta") << "the value keeps its leading blank";
}

// Calls EditNameComponent directly, with no dialog running and no answer queued. Both a rule and
// the unknown kind 42 must come back false without opening anything.
TEST_F(NameComponentsTest, ARuleComponentIsNeverAdded) {
  CDlgSplitSettings dialog;
  CFileNamePart rule;
  rule.FileConstructionMode = NamePartRule;
  EXPECT_FALSE(dialog.EditNameComponent(rule));
  rule.FileConstructionMode = 42;
  EXPECT_FALSE(dialog.EditNameComponent(rule));
}

TEST_F(NameComponentsTest, DeleteClearAndMoveKeepTheSelectionAndEnabling) {
  CDlgSplitSettings dialog;
  for (int kind : {NamePartLetter, NamePartPageRange, NamePartPageLabel}) {
    CFileNamePart part;
    part.FileConstructionMode = kind;
    dialog.m_naming.NameParts.Add(part);
  }
  dialog.SettingsFromCabinet = true;  // open with these parts, not the profile's
  // One digit per button in the order delete, clear, up, down, 1 for enabled. "1101" thus means
  // that everything but up can be used.
  auto state = [](HWND h) {
    std::string s;
    for (int id : {IDC_SS_NAME_DELETE, IDC_SS_NAME_CLEAR, IDC_SS_NAME_UP, IDC_SS_NAME_DOWN})
      s += Enabled(h, id) ? "1" : "0";
    return s;
  };
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([&](HWND h) {
        EXPECT_EQ(state(h), "0100") << "nothing selected: only Clear";
        // Forgets earlier messages, so that the text checked in the next step can only come from
        // the click on Delete.
        ClearShown();
      })
      .Click(IDC_SS_NAME_DELETE)  // nothing selected
      .Call([&](HWND h) {
        // Delete is disabled at this point ("0100" above), yet the scripted click still reaches
        // its handler, which checks for a selection itself and shows this message.
        EXPECT_TRUE(Shown("Please select a filename item you want to delete."));
        // 1, 2 and 3 are the values of letter, page range and page label, in the order in which
        // they were added. The numbers in the checks below follow these three parts through the
        // moves.
        EXPECT_EQ(Kinds(dialog), (std::vector<int>{1, 2, 3}));
        (void)h;
      })
      .Select(IDC_SS_NAME_COMPONENTS, 0)
      .Call([&](HWND h) { EXPECT_EQ(state(h), "1101") << "first line: no up"; })
      .Click(IDC_SS_NAME_DOWN)
      .Call([&](HWND h) {
        EXPECT_EQ(Kinds(dialog), (std::vector<int>{2, 1, 3}));
        // The selection has to move along with the component. The second Down click relies on it:
        // it takes the same part from place 1 to place 2, where it would otherwise move its
        // neighbour.
        EXPECT_EQ(int(SendMessageA(GetDlgItem(h, IDC_SS_NAME_COMPONENTS), LB_GETCURSEL, 0, 0)), 1)
            << "the moved one stays selected";
      })
      .Click(IDC_SS_NAME_DOWN)
      .Call([&](HWND h) {
        EXPECT_EQ(Kinds(dialog), (std::vector<int>{2, 3, 1}));
        EXPECT_EQ(state(h), "1110") << "last line: no down";
      })
      .Click(IDC_SS_NAME_UP)
      .Call([&](HWND) {
        EXPECT_EQ(Kinds(dialog), (std::vector<int>{2, 1, 3}));
      })
      .Click(IDC_SS_NAME_DELETE)
      .Call([&](HWND h) {
        // The part at place 1, the letter, was selected after the move up, so it is the one
        // deleted, and the selection goes to place 0.
        EXPECT_EQ(Kinds(dialog), (std::vector<int>{2, 3}));
        EXPECT_EQ(int(SendMessageA(GetDlgItem(h, IDC_SS_NAME_COMPONENTS), LB_GETCURSEL, 0, 0)), 0) << "the line above";
      })
      .Click(IDC_SS_NAME_CLEAR)
      .Call([&](HWND h) {
        EXPECT_TRUE(Kinds(dialog).empty());
        EXPECT_TRUE(ListBoxItems(h, IDC_SS_NAME_COMPONENTS).empty());
        EXPECT_EQ(state(h), "0000");
      })
      .Click(IDCANCEL);
  dialog.DoModal();
}

TEST_F(NameComponentsTest, LookupDialogChecksItsPatternsAndLoadsFiles) {
  std::string file = dir / "table.csv";
  // Mixes what a table file can contain: both kinds of line end, a blank line, and a line with
  // blanks around it.
  testsupport::WriteFile(file, "111,One\r\n\r\n222,Two\n  333,Three  \n4445,Four\n");
  CDlgReplaceWithLookupTable lookup;
  lookup.Table.SetText(u"9,Nine\n");
  lookup.MissingValuesText = u"UNKNOWN";
  AnswerFileDialog({file});
  AnswerDialog(IDD_REPLACE_WITH_LOOKUP_TABLE)
      .Call([&](HWND h) {
        EXPECT_EQ(Entries(h), "9,Nine\n");
        // The boxes that depend on a check box start out disabled; ticking IDC_LT_PRE_REPLACE
        // further down enables the pre-search box.
        EXPECT_FALSE(Enabled(h, IDC_LT_MISSING_TEXT));
        EXPECT_FALSE(Enabled(h, IDC_LT_PRE_SEARCH));
        EXPECT_FALSE(Enabled(h, IDC_LT_PRE_REPLACE_WITH));
        WritePng(h, dir, "replace-with-lookup-table.png");
        ClearShown();
      })
      .Click(IDC_LT_LOAD)
      .Call([&](HWND h) {
        // The file has five lines and the blank one is not counted.
        EXPECT_TRUE(Shown("4 line(s) of text loaded."));
        // Loaded lines are added after the entry that was already there. The blank line is left
        // out, and the blanks around "333,Three" are removed.
        EXPECT_EQ(Entries(h), "9,Nine\n111,One\n222,Two\n333,Three\n4445,Four");
        ClearShown();
      })
      .Click(IDOK)
      .Call([&](HWND) { EXPECT_TRUE(Shown("Please enter a search pattern")) << "even with entries"; })
      .SetText(IDC_LT_SEARCH_PATTERN, "(\\d+")
      .Click(IDOK)
      .Call([&](HWND) { EXPECT_TRUE(Shown("Incorrect search pattern syntax.")); })
      .SetText(IDC_LT_SEARCH_PATTERN, "\\d+")
      .Check(IDC_LT_PRE_REPLACE)
      .Click(IDOK)
      .Call([&](HWND h) {
        // A refused OK keeps the dialog open, which is why the script can correct one field after
        // another. The search pattern is checked first, for being empty and then for its syntax,
        // and the pre-search pattern after it in the same way.
        EXPECT_TRUE(Shown("Please enter a search and replace pattern"));
        EXPECT_TRUE(Enabled(h, IDC_LT_PRE_SEARCH));
      })
      .SetText(IDC_LT_PRE_SEARCH, "[")
      .Click(IDOK)
      .Call([&](HWND) { EXPECT_TRUE(Shown("Incorrect search and replace pattern syntax.")); })
      .SetText(IDC_LT_PRE_SEARCH, "-")
      .Check(IDC_LT_REPLACE_MISSING)
      .Click(IDOK);
  EXPECT_EQ(lookup.DoModal(), IDOK);
  EXPECT_EQ(std::string(CStringA(lookup.SearchPattern)), "\\d+");
  EXPECT_TRUE(lookup.ReplaceMissingValues);
  EXPECT_TRUE(lookup.Table.SearchAndReplaceBeforeLookup);
  CStringW value;
  // The pre-search pattern "-" turns "4-4-45" into "4445", which is the key loaded from the file.
  EXPECT_TRUE(lookup.Table.Lookup(u"4-4-45", value)) << "hyphens removed before the lookup";
  EXPECT_EQ(std::string(CStringA(value)), "Four");
  EXPECT_TRUE(lookup.Table.Lookup(u"333", value));
  EXPECT_EQ(std::string(CStringA(value)), "Three");

  // A file that does not open changes nothing; Cancel keeps the owner's table.
  CDlgReplaceWithLookupTable other;
  // The path names a file the test never writes, so loading fails after the file dialog has
  // already been answered.
  AnswerFileDialog({dir / "missing.csv"});
  AnswerDialog(IDD_REPLACE_WITH_LOOKUP_TABLE)
      .Click(IDC_LT_LOAD)
      .Call([&](HWND h) {
        EXPECT_TRUE(Shown("Cannot open input file."));
        EXPECT_EQ(Entries(h), "");
      })
      .Click(IDCANCEL);
  EXPECT_EQ(other.DoModal(), IDCANCEL);
}

}  // namespace
