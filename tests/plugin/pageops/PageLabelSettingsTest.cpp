// The page-label choices: the joined pattern, the ".plabels" profile (hand
// written and damaged ones too) and the dialog driven by the responder.
#include <gtest/gtest.h>

#include <string>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "common/RegularExpression.h"
#include "pageops/DlgCreatePageLabels.h"
#include "pageops/PageLabelSettings.h"
#include "selection/PageLabelSearchSettings.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerMessageBox;

namespace {

using PageLabelSettingsTest = SplitDialogTest;

// Checks how the page-label choices turn into one search pattern, survive a profile file and pass
// through the dialog. Fresh settings have the plain-number style on; NoStyle switches it off, so
// that a case sees only the styles it sets itself. The dialog tests queue their answers first, for
// the dialog, its area and file dialogs and its message boxes, and DoModal then plays them. Checks
// inside the queued calls look at the open dialog, and those after DoModal at its settings, the
// messages shown or the file saved.
CPageLabelSettings NoStyle() {
  CPageLabelSettings s;
  s.FindRegularNumbers = false;
  return s;
}

TEST_F(PageLabelSettingsTest, StylesJoinInTheirFixedOrder) {
  struct Case {
    void (*set)(CPageLabelSettings&);
    const char* pattern;
  } cases[] = {
      {[](CPageLabelSettings&) {}, ""},
      {[](CPageLabelSettings& s) { s.FindRegularNumbers = true; }, "((?<!\\S)\\d+(?!\\S))"},
      {[](CPageLabelSettings& s) {
         // With every style on, the order is Roman, Alpha1, AlphaWithBrackets, Alpha2, custom and
         // last the plain number, whatever the order of the assignments. The custom pattern goes
         // in as typed, while the built-in ones bring their own brackets.
         s.FindRegularNumbers = s.FindRoman = s.FindAlpha1 = s.FindAlpha2 = s.FindAlphaWithBrackets = true;
         s.FindCustom = true;
         s.CustomPattern = "Sheet \\d+";
       },
       "(\\([ivxIVX]+\\))|([A-Z][ ]?-[ ]?\\d+)|([A-Z][ ]?-[ ]?\\d+[ ]?\\(\\d+\\))|([A-Z]&[A-Z][ ]?-[ ]?\\d+)|"
       "Sheet \\d+|((?<!\\S)\\d+(?!\\S))"},
      // A custom pattern only counts while its style is ticked.
      {[](CPageLabelSettings& s) {
         s.FindAlpha2 = true;
         s.CustomPattern = "x";
       },
       "([A-Z]&[A-Z][ ]?-[ ]?\\d+)"},
  };
  for (const Case& c : cases) {
    CPageLabelSettings s = NoStyle();
    c.set(s);
    EXPECT_EQ(std::string(ToNarrow(s.JoinPattern())), c.pattern);
    // The search settings must carry the same joined pattern, with both match switches off and the
    // prefix handed on.
    CPageLabelSearchSettings search;
    s.Prefix = "A-";
    s.ToSearchSettings(search);
    EXPECT_EQ(search.Pattern, s.JoinPattern());
    EXPECT_FALSE(search.MatchCase || search.WholeWords);
    EXPECT_EQ(std::string(ToNarrow(search.Prefix)), "A-");
  }
  // Case-blind, so the capital-letter styles take small letters too.
  CRegularExpression regex;
  CPageLabelSettings s = NoStyle();
  s.FindAlpha1 = true;
  ASSERT_TRUE(regex.CompileSearchTextW(s.JoinPattern(), true, false, false));
  // The small b meets the capital-letter class because case is ignored, and the pattern allows one
  // blank on each side of the hyphen.
  EXPECT_TRUE(regex.Match("page b - 7", 0));
  // A plain number stands between blanks or at an end of the area's text
  // (a small area holds it alone), never inside a word.
  s = CPageLabelSettings();
  ASSERT_TRUE(regex.CompileSearchTextW(s.JoinPattern(), true, false, false));
  const struct {
    const char* text;
    const char* found;  // the first match; empty: none
  } numbers[] = {{"1024\n", "1024"}, {"12", "12"}, {"Page 12 of 40\n", "12"}, {"x\t7", "7"}, {"A12 12b 3-4\n", ""}};
  // Only the first match is compared, so 40 plays no part in the third row. The last row finds
  // nothing: the digits of A12 follow a letter or another digit, 12b runs on into a letter, and in
  // 3-4 the hyphen touches both numbers.
  for (const auto& n : numbers) {
    CStringArray found;
    regex.FindAll(n.text, found);
    EXPECT_EQ(found.GetSize() ? std::string(found[0]) : std::string(), n.found) << n.text;
  }
}

TEST_F(PageLabelSettingsTest, ProfilesRoundTripAndSkipMissingAreas) {
  CPageLabelSettings s = NoStyle();
  s.FindRoman = s.FindCustom = s.RemoveSpaces = true;
  // The dash and the umlaut check that text beyond ASCII survives the file.
  s.CustomPattern = "Blatt \\d+ – ü";
  s.Prefix = "A-";
  s.Suffix = " (rev)";
  // The values are left, top, right and bottom. The top of 700 lies below the bottom of 790, and
  // the profile must give both back without swapping them.
  s.Areas.Add(ASFixedRect{Pt(10), Pt(700), Pt(600), Pt(790)});
  s.Areas.Add(ASFixedRect{Pt(0), Pt(0), Pt(100), Pt(50)});
  const std::string path = dir / "Page Label Settings.plabels";
  ASSERT_TRUE(s.SaveToFile(path.c_str()));
  CPageLabelSettings back;
  ASSERT_TRUE(back.LoadFromFile(path.c_str()));
  EXPECT_FALSE(back.FindRegularNumbers);
  EXPECT_TRUE(back.FindRoman && back.FindCustom && back.RemoveSpaces);
  EXPECT_EQ(back.CustomPattern, s.CustomPattern);
  EXPECT_EQ(back.Prefix, s.Prefix);
  EXPECT_EQ(back.Suffix, s.Suffix);
  ASSERT_EQ(back.Areas.GetSize(), 2);
  EXPECT_EQ(back.Areas[0].top, Pt(700));
  EXPECT_EQ(back.Areas[1].right, Pt(100));

  // Written by hand: three areas promised, the second missing, no other
  // key: every missing value reads false or empty.
  const std::string hand = dir / "hand.plabels";
  testsupport::WriteFile(hand, R"({ "FolinarCabinet": 1, "entries": {
      "NumAreas": { "int": 3 },
      "Area1": { "cab": { "Left": { "double": 1 }, "Top": { "double": 2 }, "Right": { "double": 3 }, "Bottom": { "double": 4 } } },
      "Area3": { "cab": { "Left": { "double": 5 }, "Top": { "double": 6 }, "Right": { "double": 7 }, "Bottom": { "double": 8 } } } } })");
  // The object still holds the values of the first profile, so this also shows that loading
  // replaces them. A missing FindRegularNumbers reads as false, although a freshly built object
  // has it on.
  ASSERT_TRUE(back.LoadFromFile(hand.c_str()));
  EXPECT_FALSE(back.FindRegularNumbers || back.FindRoman || back.FindCustom);
  EXPECT_TRUE(back.CustomPattern.IsEmpty() && back.Prefix.IsEmpty());
  // The gap closes up: Area3 of the file becomes the second element. Its Left of 5 comes back as 5
  // points.
  ASSERT_EQ(back.Areas.GetSize(), 2);
  EXPECT_EQ(back.Areas[1].left, Pt(5));

  // Not a settings file, and a count far beyond the areas written: the
  // first leaves the values alone, the second reads what is there.
  const std::string bad = dir / "bad.plabels";
  testsupport::WriteFile(bad, "FindRoman=1\n");
  // A copy with known values, to show that the refused file leaves them as they were.
  CPageLabelSettings kept = s;
  EXPECT_FALSE(kept.LoadFromFile(bad.c_str()));
  EXPECT_TRUE(kept.FindRoman);
  testsupport::WriteFile(hand, R"({ "FolinarCabinet": 1, "entries": { "NumAreas": { "int": 2000000000 } } })");
  ASSERT_TRUE(back.LoadFromFile(hand.c_str()));
  // The two areas of the previous load are gone too, so the list is emptied before areas are read,
  // and the promised count alone adds none.
  EXPECT_EQ(back.Areas.GetSize(), 0);
}

TEST_F(PageLabelSettingsTest, DialogRefusesBadPatternsAndNoArea) {
  CDlgCreatePageLabels dialog;
  // FindCustom stays off here, so the faulty text sits behind an unticked style when the dialog
  // opens.
  dialog.m_settings.CustomPattern = "(unclosed";
  // Nothing runs yet; these steps wait until DoModal opens the dialog. The order matters, because
  // each OK is meant to meet the one fault still left: first the pattern, then the missing area.
  AnswerDialog(IDD_CREATE_PAGE_LABELS)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_CPL_REGULAR));
        EXPECT_FALSE(Checked(h, IDC_CPL_ROMAN) || Checked(h, IDC_CPL_CUSTOM));
        // The pattern box is disabled while its style is off, but it still shows its text.
        EXPECT_FALSE(Enabled(h, IDC_CPL_PATTERN) || Enabled(h, IDC_CPL_EDIT_AREA) || Enabled(h, IDC_CPL_REMOVE_AREA) ||
                     Enabled(h, IDC_CPL_REMOVE_ALL));
        EXPECT_EQ(Text(h, IDC_CPL_PATTERN), "(unclosed");
        WritePng(h, dir, "create-page-labels.png");
      })
      .Click(IDOK)  // the custom pattern is refused though its style is off
      .Click(IDC_CPL_CUSTOM)
      .Call([&](HWND h) { EXPECT_TRUE(Enabled(h, IDC_CPL_PATTERN)); })
      .SetText(IDC_CPL_PATTERN, "Sheet \\d+")
      .Click(IDOK)  // no area
      .Click(IDC_CPL_ADD_AREA)
      .Click(IDC_CPL_ADD_AREA)
      .Call([&](HWND h) {
        // The list names areas by position. Once the first is removed, the one left is shown as
        // Search Area 1 again.
        EXPECT_EQ(ListBoxItems(h, IDC_CPL_AREAS), (std::vector<std::string>{"Search Area 1", "Search Area 2"}));
        EXPECT_TRUE(Enabled(h, IDC_CPL_REMOVE_ALL));
        // Editing needs a selected row, while removing all only needs the list to hold something.
        EXPECT_FALSE(Enabled(h, IDC_CPL_EDIT_AREA));
      })
      .Select(IDC_CPL_AREAS, 0)
      .Call([&](HWND h) { EXPECT_TRUE(Enabled(h, IDC_CPL_EDIT_AREA) && Enabled(h, IDC_CPL_REMOVE_AREA)); })
      .Click(IDC_CPL_REMOVE_AREA)
      .Call([&](HWND h) { EXPECT_EQ(ListBoxItems(h, IDC_CPL_AREAS), std::vector<std::string>{"Search Area 1"}); })
      .SetText(IDC_CPL_PREFIX, "A-")
      .Check(IDC_CPL_REMOVE_SPACES)
      .Click(IDOK);
  // One answer for each click on the add button, used in this order. The two differ only in the
  // bottom value, which later tells which area was removed.
  for (const char* bottom : {"790", "60"})
    AnswerDialog(IDD_TEXT_FROM_PAGE)
        .Select(IDC_TFP_UNITS, 3)
        .SetText(IDC_TFP_LEFT, "0")
        .SetText(IDC_TFP_TOP, "10")
        .SetText(IDC_TFP_RIGHT, "600")
        .SetText(IDC_TFP_BOTTOM, bottom)
        .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Invalid custom search pattern. Please check text pattern syntax and try again."));
  EXPECT_TRUE(
      Shown("Please define at least one search area.\nPress \"Add Search Area...\" button to specify an area "
            "on the page where to search for labels."));
  const CPageLabelSettings& s = dialog.m_settings;
  // Ticking the custom style adds to the plain-number style, which stays on from the start.
  EXPECT_TRUE(s.FindCustom && s.FindRegularNumbers && s.RemoveSpaces);
  EXPECT_EQ(std::string(ToNarrow(s.CustomPattern)), "Sheet \\d+");
  EXPECT_EQ(std::string(ToNarrow(s.Prefix)), "A-");
  ASSERT_EQ(s.Areas.GetSize(), 1);
  // The first area went; the second (down to 60 points) stays.
  EXPECT_EQ(s.Areas[0].bottom, Pt(60));
}

TEST_F(PageLabelSettingsTest, DialogProfilesAndRemoveAll) {
  const std::string path = dir / "saved.plabels";
  // The profile turns the plain-number style off and Alpha1 on, so both boxes must change when it
  // is loaded.
  CPageLabelSettings source = NoStyle();
  source.FindAlpha1 = true;
  source.Suffix = "(rev)";
  source.Areas.Add(ASFixedRect{Pt(1), Pt(2), Pt(3), Pt(4)});
  ASSERT_TRUE(source.SaveToFile(path.c_str()));
  const std::string bad = dir / "bad.plabels";
  testsupport::WriteFile(bad, "not settings");

  CDlgCreatePageLabels dialog;
  // Used in this order by the two loads and the save: the damaged file, the good one, then the new
  // file to write.
  AnswerFileDialog({bad});
  AnswerFileDialog({path});
  AnswerFileDialog({dir / "again.plabels"});
  // The first question is declined and the second accepted, so the area must outlast one click and
  // go with the next.
  AnswerMessageBox(IDNO, "remove all processing areas");
  AnswerMessageBox(IDYES, "remove all processing areas");
  AnswerDialog(IDD_CREATE_PAGE_LABELS)
      .Click(IDC_CPL_LOAD)  // damaged: the alert, nothing changes
      .Call([&](HWND h) { EXPECT_TRUE(Checked(h, IDC_CPL_REGULAR)); })
      .Click(IDC_CPL_LOAD)
      .Call([&](HWND h) {
        // The good profile replaces the ticks on screen, the suffix and the area list together.
        EXPECT_FALSE(Checked(h, IDC_CPL_REGULAR));
        EXPECT_TRUE(Checked(h, IDC_CPL_ALPHA1));
        EXPECT_EQ(Text(h, IDC_CPL_SUFFIX), "(rev)");
        EXPECT_EQ(ListBoxItems(h, IDC_CPL_AREAS), std::vector<std::string>{"Search Area 1"});
      })
      .Check(IDC_CPL_ROMAN)
      .Click(IDC_CPL_SAVE)
      .Click(IDC_CPL_REMOVE_ALL)  // declined
      .Call([&](HWND h) { EXPECT_EQ(ListBoxItems(h, IDC_CPL_AREAS).size(), 1u); })
      .Click(IDC_CPL_REMOVE_ALL)
      .Call([&](HWND h) {
        EXPECT_TRUE(ListBoxItems(h, IDC_CPL_AREAS).empty());
        // With the list empty there is nothing left to remove, so the button is disabled again.
        EXPECT_FALSE(Enabled(h, IDC_CPL_REMOVE_ALL));
      })
      .Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(Shown("Error reading settings file."));
  CPageLabelSettings again;
  // The saved file shows the dialog as it stood at the save: Alpha1 from the loaded profile, Roman
  // ticked by hand without an OK, and the one area that was removed only afterwards. Cancelling
  // the dialog does not undo the file.
  ASSERT_TRUE(again.LoadFromFile((dir / "again.plabels").c_str()));
  EXPECT_TRUE(again.FindAlpha1 && again.FindRoman);
  EXPECT_EQ(again.Areas.GetSize(), 1);
}

}  // namespace
