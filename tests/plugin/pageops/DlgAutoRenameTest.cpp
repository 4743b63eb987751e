// The auto-rename dialogs driven through the responder: composing the
// component tree (a rule's components below it, moves that leave children
// in place), the options dialog's limits and case list, the move-folder
// checks of OK, the watch folder's batch mode, and ".docren" files saved
// and loaded through the buttons; each dialog written to PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "pageops/DlgAutoRename.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;
using win::responder::AnswerMessageBox;

namespace {

using DlgAutoRenameTest = SplitDialogTest;

constexpr int kTree = IDC_AR_TREE;

// The tree's items, one line each, indented two blanks per level.
std::vector<std::string> TreeLines(CTreeCtrl& tree) {
  std::vector<std::string> lines;
  std::vector<std::pair<HTREEITEM, int>> pending;
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) pending.push_back({item, 0});
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    auto [item, depth] = pending.back();
    pending.pop_back();
    lines.push_back(std::string(size_t(depth) * 2, ' ') + CStringA(tree.GetItemTextW(item)).GetString());
    std::vector<std::pair<HTREEITEM, int>> children;
    for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) children.push_back({c, depth + 1});
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return lines;
}

std::vector<std::string> PartLines(const CFileNamePartArray& parts, int depth = 0) {
  std::vector<std::string> lines;
  for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
    lines.push_back(std::string(size_t(depth) * 2, ' ') + CStringA(parts[i].GetDescriptionW()).GetString());
    auto children = PartLines(parts[i].Childs, depth + 1);
    lines.insert(lines.end(), children.begin(), children.end());
  }
  return lines;
}

// A rule on "ACME" holding the file's own name.
CFileNamePart AcmeRule() {
  CFileNamePart rule;
  rule.FileConstructionMode = NamePartRule;
  rule.SearchQuery.Pattern = u"ACME";
  CFileNamePart own;
  own.FileConstructionMode = NamePartOriginalFilename;
  rule.Childs.Add(own);
  return rule;
}

void AddCustomText(win::DialogAnswer& answer, const std::string& text) {
  answer.Click(IDC_AR_ADD);
  AnswerDialog(IDD_SELECT_NAME_PART_RENAME).Check(IDC_ADD_KIND_1260).Click(IDOK);
  AnswerDialog(IDD_ENTER_CUSTOM_TEXT).SetText(IDC_CUSTOM_TEXT, text).Click(IDOK);
}

TEST_F(DlgAutoRenameTest, ComposesTheTreeAndStoresItOnOk) {
  std::string out = dir / "out";
  std::filesystem::create_directory(out);
  CDlgAutoRename dialog;
  auto& answer = AnswerDialog(IDD_AUTO_RENAME);
  answer.Call([&](HWND h) {
    EXPECT_EQ(win::GetWindowTextUtf8(h), "Auto-Rename PDF Files");
    // Nothing to store or save yet; no folder to choose while the box is clear.
    for (int id : {IDOK, IDC_AR_SAVE_SETTINGS, IDC_AR_REMOVE_ALL, IDC_AR_EDIT, IDC_AR_DUPLICATE, IDC_AR_REMOVE,
                   IDC_AR_MOVE_UP, IDC_AR_MOVE_DOWN, IDC_AR_SELECT_FOLDER})
      EXPECT_FALSE(Enabled(h, id)) << id;
    for (int id : {IDC_AR_MOVE_ON_SUCCESS, IDC_AR_SELECT_FOLDER, IDC_AR_OUTPUT_FOLDER})
      EXPECT_TRUE(Visible(h, id)) << id;
  });
  AddCustomText(answer, "Invoice");
  answer.Click(IDC_AR_ADD_RULE);
  AnswerDialog(IDD_TEXT_SEARCH_RULE).SetText(IDC_TS_PATTERN_1388, "INV").Click(IDOK);
  // With the rule selected, a new component becomes its last child.
  answer.Select(kTree, "Rule: INV (from page 1)").Click(IDC_AR_ADD);
  AnswerDialog(IDD_SELECT_NAME_PART_RENAME).Click(IDOK);  // the preselected kind: the file's own name
  AddCustomText(answer, "Second");
  answer.Call([&](HWND) {
    EXPECT_EQ(TreeLines(dialog.m_tree), (std::vector<std::string>{"Custom Text: Invoice", "Rule: INV (from page 1)",
                                                                  "  Add original filename", "  Custom Text: Second"}));
  });
  // Moving the rule up: the components change places, the children stay
  // under the second item, which now shows the custom text.
  answer.Select(kTree, "Rule: INV (from page 1)").Click(IDC_AR_MOVE_UP);
  answer.Call([&](HWND h) {
    EXPECT_EQ(TreeLines(dialog.m_tree), (std::vector<std::string>{"Rule: INV (from page 1)", "Custom Text: Invoice",
                                                                  "  Add original filename", "  Custom Text: Second"}));
    // The item that now shows the moved rule is selected: first of its level.
    EXPECT_EQ(CStringA(dialog.m_tree.GetItemTextW(dialog.m_tree.GetSelectedItem())), "Rule: INV (from page 1)");
    EXPECT_FALSE(Enabled(h, IDC_AR_MOVE_UP));
    EXPECT_TRUE(Enabled(h, IDC_AR_MOVE_DOWN));
  });
  answer.Click(IDC_AR_OPTIONS);
  AnswerDialog(IDD_AUTO_RENAME_OPTIONS)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboItems(h, IDC_ARO_TEXT_CASE),
                  (std::vector<std::string>{"Keep original case", "Lower case", "Upper case"}));
        EXPECT_EQ(Text(h, IDC_ARO_MAX_LENGTH), "120");
        EXPECT_FALSE(Enabled(h, IDC_ARO_RULES));
        EXPECT_FALSE(Enabled(h, IDC_ARO_SCRIPT));
        WritePng(h, dir, "IDD_AUTO_RENAME_OPTIONS.png");
      })
      .Check(IDC_ARO_OVERWRITE)
      .SetText(IDC_ARO_MAX_LENGTH, "60")
      .Select(IDC_ARO_TEXT_CASE, "Upper case")
      .Check(IDC_ARO_EXECUTE_SCRIPT)
      .SetText(IDC_ARO_SCRIPT, "echo done")
      .Click(IDOK);
  // Ticked, the move needs a folder that exists.
  answer.Check(IDC_AR_MOVE_ON_SUCCESS).Call([&](HWND h) { EXPECT_TRUE(Enabled(h, IDC_AR_SELECT_FOLDER)); }).Click(IDOK);
  answer.Call([&](HWND h) {
    EXPECT_TRUE(Shown("Please select an output folder to move files after renaming."));
    EXPECT_TRUE(IsWindowVisible(h));
  });
  AnswerFolderDialog(dir / "missing");
  answer.Click(IDC_AR_SELECT_FOLDER).Click(IDOK).Call([&](HWND) {
    EXPECT_TRUE(Shown("The selected output folder does not exist.\nPlease select a different folder."));
  });
  AnswerFolderDialog(out);
  answer.Click(IDC_AR_SELECT_FOLDER).Call([&](HWND h) {
    EXPECT_EQ(Text(h, IDC_AR_OUTPUT_FOLDER), out);
    WritePng(h, dir, "IDD_AUTO_RENAME.png");
  });
  answer.Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);

  EXPECT_EQ(PartLines(dialog.NameParts),
            (std::vector<std::string>{"Rule: INV (from page 1)", "Custom Text: Invoice", "  Add original filename",
                                      "  Custom Text: Second"}));
  EXPECT_TRUE(dialog.OverwriteExisting);
  EXPECT_EQ(dialog.MaxFilename, 60);
  EXPECT_EQ(dialog.TextCase, 2);
  EXPECT_TRUE(dialog.ExecuteScript);
  EXPECT_EQ(ToUtf8(dialog.Script.GetString()), "echo done");
  EXPECT_TRUE(dialog.MoveOnSuccess);
  EXPECT_EQ(std::string(CStringA(dialog.OutputFolder).GetString()), out);
  // The stored cabinet reads back into a fresh holder as the dialog ended.
  ASSERT_NE(dialog.SettingsCab, nullptr);
  CAutoRenameSettings read;
  EXPECT_TRUE(read.LoadFromCab(dialog.SettingsCab));
  EXPECT_EQ(PartLines(read.NameParts), PartLines(dialog.NameParts));
  EXPECT_EQ(read.MaxFilename, 60);
  EXPECT_TRUE(read.MoveOnSuccess);
}

TEST_F(DlgAutoRenameTest, OptionsClampTheLengthAndKnowThreeCases) {
  struct Case {
    const char* name;
    int storedLength, storedCase;
    const char* shownLength;
    const char* shownCase;
    const char* typedLength;  // null: left as shown
    bool closes;
    const char* alert;
    int length, textCase;
  };
  const Case cases[] = {
      {"long stored length shown as 200", 250, 1, "200", "Lower case", nullptr, true, nullptr, 200, 1},
      {"256 accepted", 120, 2, "120", "Upper case", "256", true, nullptr, 256, 2},
      {"unknown case opens on the first", 120, 3, "120", "Keep original case", nullptr, true, nullptr, 120, 0},
      {"short stored length shown as 1", -4, 0, "1", "Keep original case", nullptr, true, nullptr, 1, 0},
      {"too small", 120, 0, "120", "Keep original case", "0", false, "Maximum allowed file name length is too small.",
       0, 0},
      {"too big", 120, 0, "120", "Keep original case", "257", false, "Maximum allowed file name length is too big.", 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearShown();
    CDlgAutoRenameOptions options;
    options.MaxFilename = c.storedLength;
    options.TextCase = c.storedCase;
    auto& answer = AnswerDialog(IDD_AUTO_RENAME_OPTIONS);
    answer.Call([&](HWND h) {
      EXPECT_EQ(Text(h, IDC_ARO_MAX_LENGTH), c.shownLength);
      EXPECT_EQ(ComboSelection(h, IDC_ARO_TEXT_CASE), c.shownCase);
    });
    if (c.typedLength) answer.SetText(IDC_ARO_MAX_LENGTH, c.typedLength);
    answer.Click(IDOK);
    EXPECT_EQ(options.DoModal(), c.closes ? IDOK : IDCANCEL);
    if (c.alert) {
      EXPECT_TRUE(Shown(c.alert));
    }
    if (c.closes) {
      EXPECT_EQ(options.MaxFilename, c.length);
      EXPECT_EQ(options.TextCase, c.textCase);
    }
  }
}

TEST_F(DlgAutoRenameTest, BatchModeHidesTheMoveControls) {
  CDlgAutoRename dialog;
  dialog.BatchMode = true;
  dialog.NameParts.Add(CFileNamePart());
  AnswerDialog(IDD_AUTO_RENAME).Call([&](HWND h) {
    for (int id : {IDC_AR_MOVE_ON_SUCCESS, IDC_AR_SELECT_FOLDER, IDC_AR_OUTPUT_FOLDER})
      EXPECT_FALSE(Visible(h, id)) << id;
    EXPECT_TRUE(Enabled(h, IDOK));
    // The buttons explain themselves.
    for (auto [id, text] : {std::pair{IDC_AR_ADD, "Click to add a new filename component"},
                            std::pair{IDC_AR_MOVE_DOWN, "Move current component down in the list"},
                            std::pair{IDC_AR_LOAD_SETTINGS, "Load settings from a previously saved file"}}) {
      NMTTDISPINFOA tip{};
      tip.hdr = NMHDR{GetDlgItem(h, id), UINT_PTR(id), UINT(TTN_NEEDTEXT)};
      SendMessageA(h, WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&tip));
      ASSERT_NE(tip.lpszText, nullptr) << id;
      EXPECT_STREQ(tip.lpszText, text);
    }
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Cancel stores nothing.
  EXPECT_EQ(dialog.SettingsCab, nullptr);
}

// A ".docren" file saved by one dialog and loaded by another gives the same
// tree; a file that is no settings file leaves the dialog as it was.
TEST_F(DlgAutoRenameTest, SettingsFilesSaveAndLoadTheTree) {
  std::string profile = dir / "naming.docren";
  CFileNamePart rule = AcmeRule();
  {
    CDlgAutoRename dialog;
    dialog.NameParts.Add(rule);
    dialog.MaxFilename = 42;
    AnswerFileDialog({profile});
    AnswerDialog(IDD_AUTO_RENAME).Click(IDC_AR_SAVE_SETTINGS).Click(IDCANCEL);
    dialog.DoModal();
  }
  ASSERT_TRUE(testsupport::FileExists(profile));
  std::string junk = dir / "junk.docren";
  testsupport::WriteFile(junk, "not a settings file");
  CDlgAutoRename dialog;
  auto& again = AnswerDialog(IDD_AUTO_RENAME);
  AddCustomText(again, "Kept");
  AnswerFileDialog({junk});
  again.Click(IDC_AR_LOAD_SETTINGS).Call([&](HWND) {
    EXPECT_TRUE(Shown("An error occured while trying to read settings from selected file."));
    EXPECT_EQ(TreeLines(dialog.m_tree), std::vector<std::string>{"Custom Text: Kept"});
  });
  AnswerFileDialog({profile});
  again.Click(IDC_AR_LOAD_SETTINGS).Call([&](HWND) {
    EXPECT_EQ(TreeLines(dialog.m_tree),
              (std::vector<std::string>{"Rule: ACME (from page 1)", "  Add original filename"}));
  });
  // Remove All asks first; after it nothing can be stored.
  AnswerMessageBox(IDYES, "clear all filename components");
  again.Click(IDC_AR_REMOVE_ALL).Call([&](HWND h) {
    EXPECT_TRUE(TreeLines(dialog.m_tree).empty());
    EXPECT_FALSE(Enabled(h, IDOK));
  });
  again.Click(IDCANCEL);
  dialog.DoModal();
  EXPECT_EQ(dialog.MaxFilename, 42);
}

// Duplicate copies a rule with its components; Remove selects the item
// before the removed one; a rule added inside a rule asks where it goes; an
// area component asks for a sample PDF first and refuses one that does not
// open.
TEST_F(DlgAutoRenameTest, DuplicateRemoveNestedRulesAndSampleFiles) {
  std::string sample = testsupport::MakePdf(dir / "sample.pdf", 2);
  std::string junk = dir / "junk.pdf";
  testsupport::WriteFile(junk, "%PDF-1.4 nothing more");
  CFileNamePart rule = AcmeRule();
  CFileNamePart letter;
  letter.FileConstructionMode = NamePartLetter;

  CDlgAutoRename dialog;
  dialog.NameParts.Add(rule);
  dialog.NameParts.Add(letter);
  auto& answer = AnswerDialog(IDD_AUTO_RENAME);
  // Inside a rule: No puts the new rule under the same rule, Cancel adds nothing.
  answer.Select(kTree, "Rule: ACME (from page 1)/Add original filename").Click(IDC_AR_ADD_RULE);
  AnswerDialog(IDD_TEXT_SEARCH_RULE).SetText(IDC_TS_PATTERN_1388, "Inner").Click(IDOK);
  AnswerMessageBox(IDNO, "add a top level rule");
  answer.Click(IDC_AR_ADD_RULE);
  AnswerDialog(IDD_TEXT_SEARCH_RULE).SetText(IDC_TS_PATTERN_1388, "Dropped").Click(IDOK);
  AnswerMessageBox(IDCANCEL, "add a top level rule");
  // Duplicate brings the components the rule held when its item was made,
  // not those added below it since.
  answer.Select(kTree, "Rule: ACME (from page 1)").Click(IDC_AR_DUPLICATE).Call([&](HWND) {
    EXPECT_EQ(TreeLines(dialog.m_tree),
              (std::vector<std::string>{"Rule: ACME (from page 1)", "  Add original filename",
                                        "  Rule: Inner (from page 1)", "Rule: ACME (from page 1)",
                                        "  Add original filename", "Add auto-incrementing letter"}));
  });
  // An area component: the sample that does not open is refused, nothing added.
  answer.Select(kTree, "Add auto-incrementing letter").Click(IDC_AR_ADD);
  AnswerDialog(IDD_SELECT_NAME_PART_RENAME).Check(IDC_ADD_KIND_1257).Click(IDOK);
  AnswerFileDialog({junk});
  answer.Call([&](HWND) {
    EXPECT_TRUE(Shown("Press OK button to select a sample PDF file for defining an area where to extract text."));
    EXPECT_TRUE(Shown("Cannot open selected PDF document.\nMake sure it is not password-protected."));
    EXPECT_EQ(TreeLines(dialog.m_tree).size(), 6u);
  });
  answer.Click(IDC_AR_ADD);
  AnswerDialog(IDD_SELECT_NAME_PART_RENAME).Check(IDC_ADD_KIND_1257).Click(IDOK);
  AnswerFileDialog({sample});
  AnswerDialog(IDD_TEXT_FROM_PAGE)
      .Call([&](HWND h) {
        EXPECT_NE(Text(h, IDC_TFP_MESSAGE).find("Halvermo automatically extracts text"), std::string::npos)
            << Text(h, IDC_TFP_MESSAGE);
      })
      .Click(IDOK);
  answer.Call([&](HWND) {
    auto lines = TreeLines(dialog.m_tree);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6].rfind("Add text from page 1", 0), 0u) << lines[6];
  });
  // Remove: the item before it becomes selected.
  answer.Click(IDC_AR_REMOVE).Call([&](HWND) {
    EXPECT_EQ(CStringA(dialog.m_tree.GetItemTextW(dialog.m_tree.GetSelectedItem())), "Add auto-incrementing letter");
    EXPECT_EQ(TreeLines(dialog.m_tree).size(), 6u);
  });
  answer.Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(PartLines(dialog.NameParts),
            (std::vector<std::string>{"Rule: ACME (from page 1)", "  Add original filename",
                                      "  Rule: Inner (from page 1)", "Rule: ACME (from page 1)",
                                      "  Add original filename", "Add auto-incrementing letter"}));
}

}  // namespace
