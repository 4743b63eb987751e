// The error and plain report dialogs, the input-file picker and the
// security settings dialog, driven through the scripted responder and
// written to PNG files (kept in $FOLINAR_PNG_DIR when it is set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "reports/DlgAddFiles.h"
#include "reports/DlgSecuritySettings.h"
#include "reports/ReportDialogs.h"
#include "win/CommCtrl.h"
#include "win/RenderWindow.h"
#include "win/Responder.h"
#include "win/WinUser.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using win::responder::AnswerDialog;

namespace {

// With FOLINAR_PNG_DIR set, the picture outlives the test; otherwise it goes into the test's own
// TempDir. Tests that shared a file name would overwrite each other in the kept directory, so each
// dialog here has its own name.
std::string PngPath(const TempDir& dir, const char* name) {
  const char* keep = std::getenv("FOLINAR_PNG_DIR");
  return keep ? std::string(keep) + "/" + name : dir / name;
}

// Gives the text as UTF-8, so tests can compare it with plain narrow literals.
std::string Text(HWND dialog, int id) { return win::GetWindowTextUtf8(GetDlgItem(dialog, id)); }

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }

int ListCount(HWND dialog, int id) { return int(SendMessageW(GetDlgItem(dialog, id), LVM_GETITEMCOUNT, 0, 0)); }

// Asks with the narrow message, whose answer the tests compare as UTF-8 bytes. The row travels in
// wParam and the column in iSubItem. The buffer starts zeroed, so a list that fills in nothing
// yields an empty string, and a cell longer than 1023 bytes comes back cut.
std::string ListText(HWND dialog, int id, int row, int column) {
  char buffer[1024] = {};
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  SendMessageA(GetDlgItem(dialog, id), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// Returns the row indexes in ascending order, so a test can compare the result with a literal
// vector. No selection gives an empty vector.
std::vector<int> SelectedRows(HWND dialog, int id) {
  std::vector<int> rows;
  HWND list = GetDlgItem(dialog, id);
  for (int i = 0; i < ListCount(dialog, id); ++i)
    if (SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) rows.push_back(i);
  return rows;
}

// Selects a row as a mouse click would. Setting the state by message involves no click, so the
// NM_CLICK notification is sent to the dialog by hand afterwards; the state has to be set first,
// so that a handler asking for the selection finds the new row.
void SelectRow(HWND dialog, int id, int row) {
  HWND list = GetDlgItem(dialog, id);
  LVITEMA item{};
  // stateMask names the bits to change, so the row's focus and other state bits stay as they are.
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  NMHDR click{list, UINT_PTR(id), UINT(NM_CLICK)};
  SendMessageW(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&click));
}

// Looks for the text anywhere within a log entry, so callers can pass just the telling part of a
// message.
bool LogHas(const std::string& text) {
  for (const auto& line : win::responder::Log())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The plugin must be loaded before a test builds a dialog, and a failed load in SetUp keeps the
// test body from running. The responder is shared by the whole process, so it is emptied both
// before and after a test; answers left over from one test would otherwise be taken by the next.
// Each test gets a fresh fixture and with it a fresh directory.
class ReportDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    win::responder::Clear();
  }
  void TearDown() override { win::responder::Clear(); }
  TempDir dir;
};

TEST_F(ReportDialogsTest, ErrorReportListsProblems) {
  CDlgErrorReport dialog;
  // The last argument tells an error (true) from a warning (false) and decides the icon checked
  // below. The number before it ends up in column 2 of the list, and the path in column 1.
  dialog.m_problems.Add(CProblemDescription(u"File not found or is unusable. Please check file permissions.",
                                            u"/data/in/missing \u00e9.pdf", 3, true));
  dialog.m_problems.Add(CProblemDescription(u"Start page is out of range.", u"/data/in/short.pdf", 12, false));
  // The script is queued before DoModal and runs inside it, one step after another. The callbacks
  // capture by reference, so what they use must live until DoModal returns.
  AnswerDialog(IDD_ERROR_REPORT)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Error Report");
        EXPECT_EQ(Text(h, IDC_ERROR_REPORT_HEADING),
                  "The following errors and warnings have been encountered during the processing.");
        // A failed ASSERT in a callback leaves only that callback. It guards the row reads that
        // follow, and the script still goes on to click OK, so the dialog closes.
        ASSERT_EQ(ListCount(h, IDC_ERROR_REPORT_LIST), 2);
        // The path was given as UTF-16; its U+00E9 comes back here as the two bytes C3 A9.
        EXPECT_EQ(ListText(h, IDC_ERROR_REPORT_LIST, 0, 1), "/data/in/missing \xc3\xa9.pdf");
        EXPECT_EQ(ListText(h, IDC_ERROR_REPORT_LIST, 1, 2), "12");
        LVITEMA item{};
        // LVM_GETITEM takes the row from iItem, not from wParam as the text message in ListText
        // does. The same structure serves both queries; only iItem changes between them.
        item.mask = LVIF_IMAGE;
        item.iItem = 1;
        SendMessageW(GetDlgItem(h, IDC_ERROR_REPORT_LIST), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(item.iImage, 0) << "a warning";
        item.iItem = 0;
        SendMessageW(GetDlgItem(h, IDC_ERROR_REPORT_LIST), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(item.iImage, 1) << "an error";
        // Both icons are the module's pictures, not placeholders.
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(
            SendMessageW(GetDlgItem(h, IDC_ERROR_REPORT_LIST), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
        EXPECT_EQ(ImageList_GetImageCount(images), 2);
        int cx = 0, cy = 0;
        EXPECT_TRUE(ImageList_GetIconSize(images, &cx, &cy));
        EXPECT_EQ(cx, 16);
        for (int id : {149, 150})
          EXPECT_TRUE(LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_SHARED)) << id;
        EXPECT_TRUE(win::RenderWindowToPng(h, PngPath(dir, "error-report.png").c_str()));
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);

  // A report without problems still opens, shows an empty list and closes with OK.
  CDlgErrorReport empty;
  AnswerDialog(IDD_ERROR_REPORT).Call([&](HWND h) { EXPECT_EQ(ListCount(h, IDC_ERROR_REPORT_LIST), 0); }).Click(IDOK);
  EXPECT_EQ(empty.DoModal(), IDOK);
}

TEST_F(ReportDialogsTest, PlainReportShowsAndSavesWithCrLf) {
  CDlgPlainReport dialog;
  // The text mixes CR LF breaks, an empty line, accented letters and a character outside the
  // 16-bit range. That last one is a surrogate pair in memory and has to become the four bytes F0
  // 9F 98 80 in the saved file.
  dialog.m_text = u"Merged 3 files.\r\nSkipped: \u00e9t\u00e9.pdf\r\n\r\nDone \U0001F600";
  std::string saved = dir / "Folinar report.txt";
  // One answer is queued for each of the two Save clicks. Both name the same file, so the second
  // save finds the first one's output and has to ask before overwriting, which the message box
  // answer settles with Yes.
  win::responder::AnswerFileDialog({saved});
  win::responder::AnswerFileDialog({saved});
  win::responder::AnswerMessageBox(IDYES, "already exists");
  AnswerDialog(IDD_PLAIN_REPORT)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Processing Report");
        CStringW shown;
        GetRichEditText(GetDlgItem(h, IDC_PLAIN_REPORT_TEXT), shown);
        // The control hands its text back without CR LF pairs, while the file saved below must
        // contain them. Saving therefore cannot simply write out what the control returns.
        EXPECT_EQ(shown.Find(u"\r\n"), -1);
        EXPECT_NE(shown.Find(u"Skipped: \u00e9t\u00e9.pdf"), -1);
        EXPECT_TRUE(win::RenderWindowToPng(h, PngPath(dir, "plain-report.png").c_str()));
      })
      .Click(IDC_PLAIN_REPORT_SAVE)
      .Call([&](HWND) {
        // This step sits between the two Save clicks, so it reads what the first save wrote: a
        // UTF-8 byte-order mark, then the text with its CR LF breaks, the empty line included.
        EXPECT_EQ(ReadFile(saved),
                  "\xEF\xBB\xBFMerged 3 files.\r\nSkipped: \xC3\xA9t\xC3\xA9.pdf\r\n\r\nDone \xF0\x9F\x98\x80");
      })
      .Click(IDC_PLAIN_REPORT_SAVE)
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(LogHas("already exists"));
  // Nothing left over means that both file dialogs and the overwrite question really appeared.
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

// Two file choices and three folder choices go in, and duplicates must drop out. The test relies
// on a file system that tells "Other.pdf" from "other.pdf".
TEST_F(ReportDialogsTest, AddFilesCollectsFilesAndFolders) {
  // A folder whose name holds ">" with PDF files of upper-case extension.
  std::string folder = dir / "in>x";
  ASSERT_EQ(testsupport::Run({"mkdir", "-p", folder + "/sub"}).status, 0);
  testsupport::MakePdf(folder + "/one.PDF", 1);
  testsupport::MakePdf(folder + "/sub/two.PDF", 1);
  // This file is chosen directly and also lies in the chosen folder, so the final list has to name
  // it only once.
  std::string direct = folder + "/one.PDF";
  std::string other = dir / "Other.pdf";
  std::string otherCase = dir / "other.pdf";
  testsupport::MakePdf(other, 1);
  testsupport::MakePdf(otherCase, 1);
  std::string empty = dir / "empty";
  ASSERT_EQ(testsupport::Run({"mkdir", "-p", empty}).status, 0);

  // Answers of one kind are used in the order queued, so these lines must follow the order of the
  // clicks in the script below.
  win::responder::AnswerFileDialog({direct, other});
  win::responder::AnswerFileDialog({other, otherCase});  // the same file again, and another by case
  win::responder::AnswerFolderDialog(folder);
  win::responder::AnswerFolderDialog(folder);  // the same folder again
  win::responder::AnswerFolderDialog(empty);
  win::responder::AnswerMessageBox(IDNO, "clear input file list");

  CDlgAddFiles dialog;
  dialog.m_hintText = u"Choose the documents to split.";
  AnswerDialog(IDD_ADD_FILES)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Select Input Files");
        EXPECT_EQ(Text(h, IDC_ADD_FILES_HINT), "Choose the documents to split.");
        EXPECT_EQ(Text(h, IDC_ADD_FILES_COUNT), "0 items(s) have been selected for processing.");
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(
            SendMessageW(GetDlgItem(h, IDC_ADD_FILES_LIST), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
        // The list has its image list before the first row is added.
        EXPECT_EQ(ImageList_GetImageCount(images), 1);
        EXPECT_FALSE(Enabled(h, IDOK));
        EXPECT_FALSE(Enabled(h, IDC_ADD_FILES_REMOVE_ALL));
        EXPECT_FALSE(Enabled(h, IDC_ADD_FILES_REMOVE));
      })
      .Click(IDC_ADD_FILES_FILES)
      .Click(IDC_ADD_FILES_FILES)
      .Click(IDC_ADD_FILES_FOLDER)
      .Click(IDC_ADD_FILES_FOLDER)
      .Click(IDC_ADD_FILES_FOLDER)
      .Call([&](HWND h) {
        // Three files and two folders: the first choice adds direct and other, the second adds
        // only otherCase, the repeated folder adds nothing, and the empty folder still gets a row.
        ASSERT_EQ(ListCount(h, IDC_ADD_FILES_LIST), 5);
        EXPECT_EQ(ListText(h, IDC_ADD_FILES_LIST, 0, 0), direct);
        EXPECT_EQ(ListText(h, IDC_ADD_FILES_LIST, 2, 0), otherCase) << "names differing in case are different files";
        // The count covers subfolders and upper-case extensions. It is the folder's own total, so
        // one.PDF is counted although row 0 already lists it.
        EXPECT_EQ(ListText(h, IDC_ADD_FILES_LIST, 3, 0), "FOLDER: <" + folder + "> (2 files)");
        EXPECT_EQ(ListText(h, IDC_ADD_FILES_LIST, 4, 0), "FOLDER: <" + empty + "> (0 files)");
        EXPECT_EQ(Text(h, IDC_ADD_FILES_COUNT), "5 items(s) have been selected for processing.");
        EXPECT_TRUE(Enabled(h, IDOK));
        EXPECT_TRUE(Enabled(h, IDC_ADD_FILES_REMOVE_ALL));
        EXPECT_TRUE(SelectedRows(h, IDC_ADD_FILES_LIST).empty())
            << "nothing selected, nothing selected after a refresh";
        EXPECT_FALSE(Enabled(h, IDC_ADD_FILES_REMOVE));
        EXPECT_TRUE(win::RenderWindowToPng(h, PngPath(dir, "add-files.png").c_str()));
        // Removing the last row selects the row that is now last.
        SelectRow(h, IDC_ADD_FILES_LIST, 4);
        // The Remove button follows the selection: it was disabled while no row was selected.
        EXPECT_TRUE(Enabled(h, IDC_ADD_FILES_REMOVE));
      })
      .Click(IDC_ADD_FILES_REMOVE)
      .Call([&](HWND h) {
        // Row 4, the empty folder, is gone. Index 4 no longer exists, so the selection falls back
        // to 3, the new last row.
        ASSERT_EQ(ListCount(h, IDC_ADD_FILES_LIST), 4);
        EXPECT_EQ(SelectedRows(h, IDC_ADD_FILES_LIST), std::vector<int>{3});
      })
      .Click(IDC_ADD_FILES_REMOVE_ALL)  // answered No: the list stays
      .Call([&](HWND h) { EXPECT_EQ(ListCount(h, IDC_ADD_FILES_LIST), 4); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // After OK the entries are plain file paths, not the rows shown. The folder row is replaced by
  // its files: one.PDF was already listed as direct, so only sub/two.PDF is added, and the refused
  // "Remove All" has changed nothing.
  std::vector<std::string> result;
  for (INT_PTR i = 0; i < dialog.m_entries.GetSize(); ++i) result.push_back(ToUtf8(dialog.m_entries[i].GetStdString()));
  // The folder's files as the file search names them.
  EXPECT_EQ(result, (std::vector<std::string>{direct, other, otherCase, folder + "/sub/two.PDF"}));

  // "Remove All" answered Yes empties the list and disables OK.
  win::responder::AnswerFileDialog({other});
  win::responder::AnswerMessageBox(IDYES, "clear input file list");
  CDlgAddFiles cleared;
  AnswerDialog(IDD_ADD_FILES).Click(IDC_ADD_FILES_FILES).Click(IDC_ADD_FILES_REMOVE_ALL).Call([&](HWND h) {
    EXPECT_EQ(ListCount(h, IDC_ADD_FILES_LIST), 0);
    EXPECT_FALSE(Enabled(h, IDOK));
    EXPECT_FALSE(Enabled(h, IDC_ADD_FILES_REMOVE_ALL));
  });
  // No step in this script closes the dialog, so once the steps are used up it ends as cancelled.
  EXPECT_EQ(cleared.DoModal(), IDCANCEL);
}

// Goes from controls to record: a case fills in the controls, OK is pressed, and then either the
// message of a refusal or the resulting settings are checked.
TEST_F(ReportDialogsTest, SecuritySettingsChoices) {
  // The order of the fields matters, since the cases fill them by position. Refused cases leave it
  // as {}, which is never compared.
  struct Expect {
    bool protect;
    const char* password;
    const char* permPassword;
    bool allowAll, canPrint, hiRes, canCopy, canEdit, canEditNotes, canFillForms, canAssemble, canTemplates, canExtract;
  };
  // message and result go together: a null message means that OK is accepted and the settings are
  // compared, while a text means that OK is refused and the dialog ends with IDCANCEL.
  struct Case {
    const char* name;
    std::function<void(win::DialogAnswer&)> answer;
    int result;
    const char* message;  // shown when the dialog refuses OK
    Expect expect;
  } cases[] = {
      {"nothing checked",
       [](win::DialogAnswer& a) { a.Check(IDC_SECURITY_REQUIRE_OPEN, false).Check(IDC_SECURITY_RESTRICT, false); },
       IDOK,
       nullptr,
       {false, "", "", true, true, true, true, true, true, true, true, true, true}},
      {"blank open password",
       [](win::DialogAnswer& a) {
         // Spaces alone count as no password, even though both fields agree.
         a.Check(IDC_SECURITY_REQUIRE_OPEN)
             .SetText(IDC_SECURITY_OPEN_PASSWORD, "   ")
             .SetText(IDC_SECURITY_OPEN_REPEAT, "   ");
       },
       IDCANCEL,
       "Please specify a document \"open\" password.",
       {}},
      {"open passwords differ",
       [](win::DialogAnswer& a) {
         a.Check(IDC_SECURITY_REQUIRE_OPEN)
             .SetText(IDC_SECURITY_OPEN_PASSWORD, "one")
             .SetText(IDC_SECURITY_OPEN_REPEAT, "two");
       },
       IDCANCEL,
       "Document \"open\" passwords do not match. Please verify and try again.",
       {}},
      {"trailing blank",
       [](win::DialogAnswer& a) {
         // The two fields differ by one trailing space and still match: "secret " is trimmed
         // before the comparison, and "secret" is what gets stored.
         a.Check(IDC_SECURITY_REQUIRE_OPEN)
             .SetText(IDC_SECURITY_OPEN_PASSWORD, "secret ")
             .SetText(IDC_SECURITY_OPEN_REPEAT, "secret");
       },
       IDOK,
       nullptr,
       {true, "secret", "", true, true, true, true, true, true, true, true, true, true}},
      {"permissions passwords differ",
       [](win::DialogAnswer& a) {
         a.Check(IDC_SECURITY_RESTRICT)
             .SetText(IDC_SECURITY_PERM_PASSWORD, "own")
             .SetText(IDC_SECURITY_PERM_REPEAT, "owner");
       },
       IDCANCEL,
       "Document \"access permissions\" passwords do not match. Please verify and try again.",
       {}},
      {"blank permissions password",
       [](win::DialogAnswer& a) { a.Check(IDC_SECURITY_RESTRICT); },
       IDCANCEL,
       "Please specify a document \"access permissions\" password.",
       {}},
      {"nothing allowed",
       [](win::DialogAnswer& a) {
         // Entry 0 of the printing box forbids printing, and entry 1 of the changes box clears all
         // five change flags. The high-resolution flag stays true even without printing, and
         // extracting pages stays allowed.
         a.Check(IDC_SECURITY_RESTRICT)
             .SetText(IDC_SECURITY_PERM_PASSWORD, "owner")
             .SetText(IDC_SECURITY_PERM_REPEAT, "owner")
             .Select(IDC_SECURITY_PRINTING, 0)
             .Select(IDC_SECURITY_CHANGES, 1)
             .Check(IDC_SECURITY_COPY, false);
       },
       IDOK,
       nullptr,
       {true, "", "owner", false, false, true, false, false, false, false, false, false, true}},
      {"forms only, low resolution",
       [](win::DialogAnswer& a) {
         // Printing entry 1 means printing without high resolution; changes entry 2 leaves form
         // filling as the only change allowed.
         a.Check(IDC_SECURITY_RESTRICT)
             .SetText(IDC_SECURITY_PERM_PASSWORD, "owner")
             .SetText(IDC_SECURITY_PERM_REPEAT, "owner")
             .Select(IDC_SECURITY_PRINTING, 1)
             .Select(IDC_SECURITY_CHANGES, 2)
             .Check(IDC_SECURITY_COPY);
       },
       IDOK,
       nullptr,
       {true, "", "owner", false, true, false, true, false, false, true, false, false, true}},
      {"all changes but no printing",
       [](win::DialogAnswer& a) {
         // Changes entry 0 sets all five change flags, but a single refused right, here printing,
         // is enough to keep allowAll false.
         a.Check(IDC_SECURITY_RESTRICT)
             .SetText(IDC_SECURITY_PERM_PASSWORD, "owner")
             .SetText(IDC_SECURITY_PERM_REPEAT, "owner")
             .Select(IDC_SECURITY_PRINTING, 0)
             .Select(IDC_SECURITY_CHANGES, 0)
             .Check(IDC_SECURITY_COPY);
       },
       IDOK,
       nullptr,
       {true, "", "owner", false, false, true, true, true, true, true, true, true, true}},
      {"all changes, high resolution, copying",
       [](win::DialogAnswer& a) {
         // With printing entry 2, changes entry 0 and copying, nothing is withheld, so allowAll is
         // true although the restrict box is checked. The protect flag is still set because there
         // are passwords.
         a.Check(IDC_SECURITY_REQUIRE_OPEN)
             .SetText(IDC_SECURITY_OPEN_PASSWORD, "open")
             .SetText(IDC_SECURITY_OPEN_REPEAT, "open")
             .Check(IDC_SECURITY_RESTRICT)
             .SetText(IDC_SECURITY_PERM_PASSWORD, "owner")
             .SetText(IDC_SECURITY_PERM_REPEAT, "owner")
             .Select(IDC_SECURITY_PRINTING, 2)
             .Select(IDC_SECURITY_CHANGES, 0)
             .Check(IDC_SECURITY_COPY);
       },
       IDOK,
       nullptr,
       {true, "open", "owner", true, true, true, true, true, true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty responder, so steps left unused by a refused dialog do not
    // reach the next one.
    win::responder::Clear();
    CDlgSecuritySettings dialog;
    // The answer is held by reference, so the case's steps and the final OK are added to the
    // script already queued. All of it has to be in place before DoModal.
    win::DialogAnswer& answer = AnswerDialog(IDD_SECURITY_SETTINGS);
    c.answer(answer);
    answer.Click(IDOK);
    // After a refusal the dialog stays open with no steps left, which is why those cases expect
    // IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
    if (c.message) {
      EXPECT_TRUE(LogHas(c.message)) << c.name;
      continue;
    }
    const CSecuritySettings& s = dialog.m_settings;
    const Expect& e = c.expect;
    EXPECT_EQ(s.m_passwordProtect, e.protect) << c.name;
    EXPECT_EQ(ToNarrow(s.m_password).GetStdString(), e.password) << c.name;
    EXPECT_EQ(ToNarrow(s.m_permPassword).GetStdString(), e.permPassword) << c.name;
    EXPECT_EQ(s.m_allowAll, e.allowAll) << c.name;
    EXPECT_EQ(s.m_canPrint, e.canPrint) << c.name;
    EXPECT_EQ(s.m_hiResPrinting, e.hiRes) << c.name;
    EXPECT_EQ(s.m_canCopy, e.canCopy) << c.name;
    EXPECT_EQ(s.m_canEdit, e.canEdit) << c.name;
    EXPECT_EQ(s.m_canEditNotes, e.canEditNotes) << c.name;
    EXPECT_EQ(s.m_canFillForms, e.canFillForms) << c.name;
    EXPECT_EQ(s.m_canAssemble, e.canAssemble) << c.name;
    EXPECT_EQ(s.m_canCreateTemplates, e.canTemplates) << c.name;
    EXPECT_EQ(s.m_canExtractPages, e.canExtract) << c.name;
  }
}

// Goes the other way, from record to controls, then checks which controls depend on the restrict
// box and where Help leads.
TEST_F(ReportDialogsTest, SecuritySettingsOpensFromTheRecord) {
  CDlgSecuritySettings dialog;
  EXPECT_TRUE(dialog.m_settings.m_allowAll) << "the record starts at its defaults";
  dialog.m_settings.m_password = u"open";
  dialog.m_settings.m_permPassword = u"owner";
  dialog.m_settings.m_allowAll = false;
  // Printing allowed but not in high resolution must select the low-resolution entry, and form
  // filling the entry for forms and signing.
  dialog.m_settings.m_canPrint = true;
  dialog.m_settings.m_hiResPrinting = false;
  dialog.m_settings.m_canFillForms = true;
  dialog.m_settings.m_canCopy = false;
  AnswerDialog(IDD_SECURITY_SETTINGS)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Security Settings");
        EXPECT_EQ(IsDlgButtonChecked(h, IDC_SECURITY_REQUIRE_OPEN), UINT(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(h, IDC_SECURITY_RESTRICT), UINT(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(h, IDC_SECURITY_COPY), UINT(BST_UNCHECKED));
        EXPECT_EQ(Text(h, IDC_SECURITY_PRINTING), "Low Resolution (150 dpi)");
        EXPECT_EQ(Text(h, IDC_SECURITY_CHANGES), "Filling Forms and Signing Only");
        EXPECT_TRUE(Enabled(h, IDC_SECURITY_PERM_PASSWORD));
        EXPECT_TRUE(win::RenderWindowToPng(h, PngPath(dir, "security-settings.png").c_str()));
      })
      .Check(IDC_SECURITY_RESTRICT, false)
      .Call([&](HWND h) {
        // Clearing the restrict box disables both permissions password fields and the two
        // drop-down boxes. Copying stays enabled, and the open password has a check box of its
        // own.
        EXPECT_FALSE(Enabled(h, IDC_SECURITY_PERM_PASSWORD));
        EXPECT_FALSE(Enabled(h, IDC_SECURITY_PERM_REPEAT));
        EXPECT_FALSE(Enabled(h, IDC_SECURITY_CHANGES));
        EXPECT_FALSE(Enabled(h, IDC_SECURITY_PRINTING));
        EXPECT_TRUE(Enabled(h, IDC_SECURITY_COPY));
        EXPECT_TRUE(Enabled(h, IDC_SECURITY_OPEN_PASSWORD));
      })
      .Click(IDC_SECURITY_HELP)
      .Click(IDCANCEL);
  // "Help..." opens the manual at this dialog's topic, as every other Help button does.
  const std::string manual = dir / "manual.html";
  testsupport::WriteFile(manual, "<html></html>");
  CQuirnelApp& app = GetQuirnelApp();
  // The application object outlives this test, so its help path is kept here and put back after
  // DoModal. The checks in between are EXPECTs, which do not leave the test early, so the path is
  // restored even when they fail.
  const std::string kept = app.GetHelpFilePath();
  app.SetHelpFilePath(manual.c_str());
  // Has to exist before DoModal, because the Help click happens inside it, and has to live until
  // its record is read below.
  testsupport::ScopedOpener opener(dir);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  app.SetHelpFilePath(kept.c_str());
  EXPECT_EQ(opener.Opened(1), std::vector<std::string>{"file://" + manual + "#SecuritySettings"});
}

}  // namespace
