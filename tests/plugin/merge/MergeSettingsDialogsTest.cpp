// The small merge dialogs driven through the scripted responder: one
// input's settings, a folder input with its page range, the output
// properties, the insert-pages options with the run behind them, and the
// linked-files options with the merge behind them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "MergeTestSupport.h"
#include "document/AcrobatDoc.h"
#include "merge/DlgMergeSettings.h"
#include "win/Responder.h"

using namespace splitdialogs;
using namespace mergetest;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;

namespace {

// Drives the merge dialogs without a user. A test queues its answers first, with AnswerDialog for
// the controls and AnswerFileDialog or AnswerFolderDialog for the pickers, then calls DoModal or
// the command that opens the dialog, and the queued steps run during that call. Results are read
// afterwards from the dialog's members, from the messages Shown finds, or from the written PDF.
// Entries count pages from 0 while the dialogs show them from 1, so expected values often differ
// by one from the typed text.
CStringW W(const std::string& path) { return ToWide(CStringA(path.c_str())); }

class MergeSettingsDialogsTest : public SplitDialogTest {
 protected:
  // The labels let a test read the page order back from an output: Pdf("a.pdf", 3, "A") has pages
  // saying A1, A2 and A3. The returned string is the full path.
  std::string Pdf(const std::string& name, int pages, const std::string& prefix = "P") {
    return MakeLabelled(dir / name, pages, prefix);
  }
  // Both page numbers count from 0 and the last one is included, so 0 and 4 mean the first five
  // pages. A last page of -1 means up to the end, whatever the length of the file.
  CCombineEntry Entry(const std::string& path, int start, int last) {
    CCombineEntry entry;
    entry.InputDocument = W(path);
    entry.StartPage = start;
    entry.LastPage = last;
    entry.NumPagesPerInsert = 1;
    return entry;
  }
};

TEST_F(MergeSettingsDialogsTest, InputDocumentSettingsOpensFromTheEntry) {
  std::string ten = Pdf("ten.pdf", 10);
  // The first and last texts are the stored numbers plus one. The range 0 to 9 covers the whole
  // ten-page file, so it opens with all pages ticked just as 0 to -1 does. In the last row -1 is
  // shown as "0", because the start is not the first page and the box stays clear.
  struct Case {
    int start, last;
    const char* title;
    bool all, bookmark;
    std::string first, lastShown;
  } cases[] = {
      {0, 4, "Part", false, true, "1", "5"},
      {0, -1, "", true, false, "1", "10"},
      {0, 9, "", true, false, "1", "10"},
      {2, -1, "", false, false, "3", "0"},
  };
  for (const Case& c : cases) {
    CDlgCombineDocumentSettings dialog;
    dialog.m_entry = Entry(ten, c.start, c.last);
    dialog.m_entry.BookmarkTitle = W(c.title);
    // Queued before DoModal, which does not return until the dialog is closed. The lambda may
    // capture the loop's locals by reference because it runs inside that call.
    AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS)
        .Call([&](HWND h) {
          EXPECT_EQ(Checked(h, IDC_IDS_ALL), c.all) << c.start << " " << c.last;
          EXPECT_EQ(Checked(h, IDC_IDS_BOOKMARK_ON), c.bookmark);
          EXPECT_EQ(Text(h, IDC_IDS_START), c.first);
          EXPECT_EQ(Text(h, IDC_IDS_LAST), c.lastShown);
          EXPECT_EQ(Text(h, IDC_IDS_TOTAL), "(Total number of pages: 10)");
          // All pages and a typed range exclude each other, so the start edit is open just when
          // the box is clear. The title edit follows the bookmark box in the same way.
          EXPECT_EQ(Enabled(h, IDC_IDS_START), !c.all);
          EXPECT_EQ(Enabled(h, IDC_IDS_TITLE), c.bookmark);
          EXPECT_FALSE(Enabled(h, IDC_IDS_PER_INSERT));  // not interleaving
          if (c.last == 4) WritePng(h, dir, "merge_input_document_settings.png");
        })
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST_F(MergeSettingsDialogsTest, InputDocumentSettingsRefusesAndStores) {
  std::string ten = Pdf("ten.pdf", 10);
  // Each row has one wrong value and the rest acceptable, so the expected message can be tied to
  // that value. "12" is past the ten pages of the file, and "21" is one above the highest indent.
  struct Case {
    const char* what;
    std::string first, last;
    bool all;
    std::string indent;
    const char* refusal;
  } refusals[] = {
      {"past the end", "1", "12", false, "0", "Last page number is greater than total number of pages."},
      {"page 0", "0", "5", false, "0", "Starting page number should equal or greater than 1."},
      {"backwards", "6", "3", false, "0", "Starting page number is greater than last page number."},
      {"indent", "1", "3", false, "21", "Bookmark indent is outside of the valid range (0...20)."},
  };
  for (const Case& c : refusals) {
    // Forgets the messages of the row before, so that an earlier refusal cannot satisfy this row's
    // check.
    ClearShown();
    CDlgCombineDocumentSettings dialog;
    dialog.m_entry = Entry(ten, 0, 4);
    dialog.m_entry.BookmarkTitle = u"T";
    // A refused OK leaves the dialog open, so the Cancel click after it is what ends DoModal. If
    // OK were accepted, DoModal would return IDOK and the check below would fail.
    AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS)
        .Check(IDC_IDS_ALL, c.all)
        .SetText(IDC_IDS_START, c.first)
        .SetText(IDC_IDS_LAST, c.last)
        .SetText(IDC_IDS_INDENT, c.indent)
        .Click(IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
    EXPECT_TRUE(Shown(c.refusal)) << c.what;
    // A refusal must leave the entry alone. In the backwards row the typed "3" would have been
    // stored as 2 instead of the original 4.
    EXPECT_EQ(dialog.m_entry.LastPage, 4) << c.what;
  }

  // Backwards numbers with all pages ticked are no refusal; clearing the
  // bookmark box removes the title and the indent; interleaving takes the
  // pages per insert.
  CDlgCombineDocumentSettings dialog;
  dialog.m_entry = Entry(ten, 0, 4);
  dialog.m_entry.BookmarkTitle = u"Title";
  dialog.m_entry.Indent = 3;
  // Opens the pages-per-insert edit, which the first test finds disabled without this flag.
  dialog.InterleaveMode = true;
  // The page texts are typed before all pages is ticked, since ticking it disables their edits.
  // The numbers 6 and 3 then stay in the edits and must be ignored on OK.
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_IDS_PER_INSERT)); })
      .SetText(IDC_IDS_START, "6")
      .SetText(IDC_IDS_LAST, "3")
      .Check(IDC_IDS_ALL)
      .Check(IDC_IDS_BOOKMARK_ON, false)
      .Check(IDC_IDS_REVERSE)
      .Select(IDC_IDS_SUBSET, "Even Pages Only")
      .SetText(IDC_IDS_PER_INSERT, "2")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // All pages is stored as 0 and -1, not as 0 and 9, so the entry does not depend on the length of
  // the file.
  EXPECT_EQ(dialog.m_entry.StartPage, 0);
  EXPECT_EQ(dialog.m_entry.LastPage, -1);
  EXPECT_TRUE(dialog.m_entry.BookmarkTitle.IsEmpty());
  EXPECT_EQ(dialog.m_entry.Indent, 0);
  EXPECT_TRUE(dialog.m_entry.ReversePageOrder);
  // The subset is stored as a number, and "Even Pages Only" is 2.
  EXPECT_EQ(dialog.m_entry.PageSubset, 2);
  EXPECT_EQ(dialog.m_entry.NumPagesPerInsert, 2);

  // The opposite direction: an entry for all pages is narrowed to a range. The typed 3 and 7 are
  // each lowered by one and stored as 2 and 6.
  CDlgCombineDocumentSettings range;
  range.m_entry = Entry(ten, 0, -1);
  AnswerDialog(IDD_INPUT_DOCUMENT_SETTINGS)
      .Check(IDC_IDS_ALL, false)
      .SetText(IDC_IDS_START, "3")
      .SetText(IDC_IDS_LAST, "7")
      .Click(IDOK);
  ASSERT_EQ(range.DoModal(), IDOK);
  EXPECT_EQ(range.m_entry.StartPage, 2);
  EXPECT_EQ(range.m_entry.LastPage, 6);
}

// No dialog answer is queued here, because DoModal is expected to return IDCANCEL by itself before
// a window opens. A Word file and a folder are turned away silently, while a damaged PDF also
// gives a message.
TEST_F(MergeSettingsDialogsTest, InputDocumentSettingsDoesNotOpenForOtherInputs) {
  testsupport::WriteFile(dir / "letter.docx", "not a pdf");
  testsupport::WriteFile(dir / "broken.pdf", "%PDF-1.4\ngarbage");
  for (std::string path :
       {std::string(dir / "letter.docx"), std::string(dir.path()), std::string(dir / "broken.pdf")}) {
    ClearShown();
    CDlgCombineDocumentSettings dialog;
    dialog.m_entry = Entry(path, 0, -1);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << path;
    EXPECT_EQ(dialog.TotalPages, 0);
    // Compared with Shown in both directions, so a message for the Word file or the folder fails
    // the test just as a missing one for the damaged PDF does.
    bool broken = path.find("broken") != std::string::npos;
    EXPECT_EQ(Shown("does not exists or can't be accessed."), broken) << path;
  }
}

TEST_F(MergeSettingsDialogsTest, PageRangeDialogChecksAndKeepsTheStoredRange) {
  // A null refusal means that OK is accepted. Refused rows want the same range they started with,
  // and accepted rows want the typed numbers less one: "2" and "5" give 1 and 4. In the row to the
  // end, the last page text "1" is ignored and -1 is stored, so it does not count as backwards.
  // With both texts "0" the message is the one about the starting page.
  struct Case {
    const char* what;
    int start, last;
    bool all, toEnd;
    std::string first, lastText;
    const char* refusal;
    int wantStart, wantLast;
  } cases[] = {
      {"all wins over backwards", 0, -1, true, false, "5", "3", nullptr, 0, -1},
      {"backwards", 0, 4, false, false, "5", "3", "Starting page number is greater than last page number.", 0, 4},
      {"page 0", 0, 4, false, false, "0", "3", "Starting page number should be equal or greater than 1.", 0, 4},
      {"last 0", 0, 4, false, false, "0", "0", "Starting page number should be equal or greater than 1.", 0, 4},
      {"range", 0, -1, false, false, "2", "5", nullptr, 1, 4},
      {"to the end", 0, 4, false, true, "3", "1", nullptr, 2, -1},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgMergePages dialog;
    // The path is empty because this dialog edits just the two page numbers; unlike the input
    // settings dialog, it opens without a readable document.
    dialog.m_entry = Entry("", c.start, c.last);
    // Texts first: the ticks disable their edits.
    auto& answer = AnswerDialog(IDD_MERGE_PAGES)
                       .Check(IDC_MP_ALL, false)
                       .Check(IDC_MP_TO_END, false)
                       .SetText(IDC_MP_FIRST, c.first);
    // The last page is typed while its edit is still open, then the two ticks are set to the row's
    // values. All pages comes after to the end, so it has the final say over the range.
    answer.SetText(IDC_MP_LAST, c.lastText).Check(IDC_MP_TO_END, c.toEnd).Check(IDC_MP_ALL, c.all).Click(IDOK);
    // Needed for refused rows alone: an accepted OK has already closed the dialog, so there is
    // nothing left to cancel.
    if (c.refusal) answer.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.refusal ? IDCANCEL : IDOK) << c.what;
    if (c.refusal) {
      EXPECT_TRUE(Shown(c.refusal)) << c.what;
    }
    EXPECT_EQ(dialog.m_entry.StartPage, c.wantStart) << c.what;
    EXPECT_EQ(dialog.m_entry.LastPage, c.wantLast) << c.what;
  }

  // A stored range opens as itself, so OK alone keeps it.
  struct Stored {
    // The three forms a stored range can take: 1 to 4 opens with neither box ticked, 2 to -1 with
    // to the end ticked, and 0 to -1 with both ticked. The last page edit is open just in the
    // first form.
    int start, last;
    bool all, toEnd;
    bool lastEnabled;
  } stored[] = {{1, 4, false, false, true}, {2, -1, false, true, false}, {0, -1, true, true, false}};
  for (const Stored& s : stored) {
    CDlgMergePages dialog;
    dialog.m_entry = Entry("", s.start, s.last);
    AnswerDialog(IDD_MERGE_PAGES)
        .Call([&](HWND h) {
          EXPECT_EQ(Checked(h, IDC_MP_ALL), s.all) << s.start;
          EXPECT_EQ(Checked(h, IDC_MP_TO_END), s.toEnd) << s.start;
          EXPECT_EQ(Enabled(h, IDC_MP_LAST), s.lastEnabled) << s.start;
          EXPECT_EQ(Enabled(h, IDC_MP_FIRST), !s.all);
          if (s.start == 1) WritePng(h, dir, "merge_pages.png");
        })
        .Click(IDOK);
    // OK without edits must give back the same numbers. This catches a slip in either direction of
    // the conversion, such as a -1 that comes back as a fixed page.
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_entry.StartPage, s.start);
    EXPECT_EQ(dialog.m_entry.LastPage, s.last);
  }
}

TEST_F(MergeSettingsDialogsTest, FolderSettingsExchangeAndPageRange) {
  CDlgInputFolderInformation dialog;
  dialog.m_entry = Entry(dir.path(), 0, -1);
  // Sorting and sub-folders start off so that the sort order and the sub-folder bookmarks open
  // disabled; ticking the two boxes later must enable them while the dialog is open.
  dialog.m_entry.SortFilesInFolder = false;
  dialog.m_entry.IncludeSubfolders = false;
  AnswerDialog(IDD_INPUT_FOLDER_SETTINGS)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_IFS_PATH), dir.path());
        EXPECT_FALSE(Enabled(h, IDC_IFS_SORT_ORDER));
        EXPECT_FALSE(Enabled(h, IDC_IFS_SUBFOLDER_BOOKMARKS));
        EXPECT_TRUE(Checked(h, IDC_IFS_TRANSFER));
        WritePng(h, dir, "merge_input_folder_settings.png");
      })
      .Check(IDC_IFS_SORT)
      .Check(IDC_IFS_SUBFOLDERS)
      .Call([](HWND h) {
        EXPECT_TRUE(Enabled(h, IDC_IFS_SORT_ORDER));
        EXPECT_TRUE(Enabled(h, IDC_IFS_SUBFOLDER_BOOKMARKS));
      })
      .Select(IDC_IFS_SORT_ORDER, "Descending")
      .Check(IDC_IFS_SUBFOLDER_BOOKMARKS, false)
      .Check(IDC_IFS_PDF_ONLY)
      .Check(IDC_IFS_POINT_FIRST, false)
      .Check(IDC_IFS_TRANSFER, false)
      .Check(IDC_IFS_EXTENSION, false)
      .Click(IDC_IFS_PAGE_RANGE)
      .Click(IDOK);
  // The answer for the nested page range dialog has to be queued before the outer DoModal, because
  // the Page Range click opens it while the outer dialog is still running.
  AnswerDialog(IDD_MERGE_PAGES)
      .Check(IDC_MP_ALL, false)
      .Check(IDC_MP_TO_END, false)
      .SetText(IDC_MP_FIRST, "2")
      .SetText(IDC_MP_LAST, "3")
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CCombineEntry& e = dialog.m_entry;
  EXPECT_EQ(e.InputDocument, W(dir.path()));  // the path is not read back
  EXPECT_TRUE(e.SortFilesInFolder);
  // The sort order is stored as a number, and "Descending" is 1.
  EXPECT_EQ(e.SortOrder, 1);
  EXPECT_TRUE(e.IncludeSubfolders);
  EXPECT_FALSE(e.HierarchicalFolderBookmarks);
  EXPECT_TRUE(e.UsePDFOnly);
  EXPECT_FALSE(e.PointFolderBookmarkToFirstFile);
  EXPECT_FALSE(e.TransferBookmarks);
  EXPECT_FALSE(e.UseFileExtensionInBookmarkName);
  // The nested dialog's "2" and "3" reach the folder entry as 1 and 2, so its result is carried
  // over once the outer dialog is accepted.
  EXPECT_EQ(e.StartPage, 1);
  EXPECT_EQ(e.LastPage, 2);
}

TEST_F(MergeSettingsDialogsTest, OutputPropertiesAndLinkedFileOptions) {
  CDlgMergeDocumentProperties properties;
  properties.m_title = u"Old";
  // The zoom is a number behind the combo's texts: 3 opens as "Fit Visible", and choosing "Fit
  // Width" below gives 2.
  properties.m_zoom = 3;
  AnswerDialog(IDD_OUTPUT_DOCUMENT_PROPERTIES)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_ODP_TITLE), "Old");
        EXPECT_EQ(ComboSelection(h, IDC_ODP_ZOOM), "Fit Visible");
        EXPECT_EQ(ComboItems(h, IDC_ODP_ZOOM).size(), 5u);
        WritePng(h, dir, "merge_output_properties.png");
      })
      .SetText(IDC_ODP_TITLE, "Report")
      .SetText(IDC_ODP_AUTHOR, "Ann")
      .Select(IDC_ODP_ZOOM, "Fit Width")
      .Click(IDOK);
  ASSERT_EQ(properties.DoModal(), IDOK);
  EXPECT_EQ(properties.m_title, CStringW(u"Report"));
  EXPECT_EQ(properties.m_author, CStringW(u"Ann"));
  EXPECT_EQ(properties.m_zoom, 2);
}

TEST_F(MergeSettingsDialogsTest, InsertPagesOptionsShowTheStoredChoicesAndRefuse) {
  std::string source = Pdf("cover.pdf", 2, "S");
  // Values that differ from a new dialog's state, such as KeepNames off, so that the checks show
  // the stored settings are loaded. The page is counted from 0, and 2 is shown as "3".
  InsertPagesSettings stored;
  stored.KeepNames = false;
  stored.Suffix = u"_v2";
  stored.InsertPosition = 2;
  stored.Page = 2;
  stored.SameFolder = true;
  CStringArrayW sources;
  sources.Add(W(source));
  CDlgInsertPagesFromFile dialog;
  dialog.SetSettings(stored, sources);
  AnswerDialog(IDD_INSERT_PAGES_FROM_FILE)
      .Call([&](HWND h) {
        // The stored "add to names" choice, not "keep names".
        EXPECT_FALSE(Checked(h, IDC_IPF_KEEP_NAMES));
        EXPECT_TRUE(Checked(h, IDC_IPF_ADD_TO_NAMES));
        EXPECT_TRUE(Enabled(h, IDC_IPF_SUFFIX));
        EXPECT_EQ(Text(h, IDC_IPF_SUFFIX), "_v2");
        EXPECT_EQ(Text(h, IDC_IPF_PAGE), "3");
        EXPECT_TRUE(Enabled(h, IDC_IPF_PAGE));
        // Storing next to the originals needs no output folder, so its browse button is off. The
        // bookmark text is closed as well, as no bookmark has been asked for.
        EXPECT_FALSE(Enabled(h, IDC_IPF_FOLDER_BROWSE));
        EXPECT_FALSE(Enabled(h, IDC_IPF_BOOKMARK_TEXT));
        EXPECT_EQ(ComboSelection(h, IDC_IPF_MODE), "At specific page location");
        // The count comes from opening the chosen source, which has two pages.
        EXPECT_EQ(Text(h, IDC_IPF_PAGE_COUNT), "Number of pages to insert: 2");
        EXPECT_EQ(RichText(h, IDC_IPF_SOURCE), "cover.pdf");
        EXPECT_EQ(RichText(h, IDC_IPF_FOLDER), "Press Browse button to select output folder...");
        WritePng(h, dir, "insert_pages_from_file.png");
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  InsertPagesSettings back;
  CStringArrayW backSources;
  // Closes the round trip: OK without edits must return what SetSettings was given, including the
  // shown "3" turned back into 2.
  dialog.GetSettings(back, backSources);
  EXPECT_FALSE(back.KeepNames);
  EXPECT_EQ(back.Suffix, CStringW(u"_v2"));
  EXPECT_EQ(back.InsertPosition, 2);
  EXPECT_EQ(back.Page, 2);
  ASSERT_EQ(backSources.GetSize(), 1);

  // Each row leaves out or spoils one thing. The row without a folder turns off storing in the
  // same folder but picks no other, and the "0" of the last row is below the first page, which is
  // 1 here.
  struct Case {
    const char* what;
    bool withSource, sameFolder;
    std::string page;
    const char* refusal;
  } cases[] = {
      {"no source", false, true, "1", "Please select PDF file to insert pages from."},
      {"no folder", true, false, "1", "Please select a common output folder where to store merged files."},
      {"page 0", true, true, "0", "Page number should be greater than 0."},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgInsertPagesFromFile refused;
    if (c.withSource) refused.SourceFiles.Add(W(source));
    AnswerDialog(IDD_INSERT_PAGES_FROM_FILE)
        .Call([&](HWND h) {
          EXPECT_TRUE(Checked(h, IDC_IPF_KEEP_NAMES));  // a new dialog keeps names
          if (!c.withSource) {
            EXPECT_EQ(Text(h, IDC_IPF_PAGE_COUNT), "");
          }
        })
        .Check(IDC_IPF_SAME_FOLDER, c.sameFolder)
        .Select(IDC_IPF_MODE, "At specific page location")
        .SetText(IDC_IPF_PAGE, c.page)
        .Click(IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(refused.DoModal(), IDCANCEL) << c.what;
    EXPECT_TRUE(Shown(c.refusal)) << c.what;
  }

  // A source that is no PDF shows the question marks.
  testsupport::WriteFile(dir / "bad.pdf", "nothing");
  CDlgInsertPagesFromFile unreadable;
  unreadable.SourceFiles.Add(W(dir / "bad.pdf"));
  AnswerDialog(IDD_INSERT_PAGES_FROM_FILE)
      .Call([](HWND h) {
        EXPECT_EQ(Text(h, IDC_IPF_PAGE_COUNT), "Number of pages to insert: ?");
        EXPECT_EQ(RichText(h, IDC_IPF_SOURCE), "Press [Browse...] button to select a file:");
      })
      .Click(IDCANCEL);
  unreadable.DoModal();
}

// The whole command runs through its dialogs: choose the documents, choose the source and options,
// then insert and write a new file for each document.
TEST_F(MergeSettingsDialogsTest, InsertPagesIntoSeveralDocumentsThroughTheDialogs) {
  std::string source = Pdf("insert.pdf", 2, "S");
  std::string a = Pdf("a.pdf", 3, "A"), b = Pdf("b.pdf", 4, "B");
  // The bytes of the three inputs joined together, taken before the run, so that one comparison at
  // the end shows whether any of them was changed.
  std::string before = testsupport::ReadFile(a) + testsupport::ReadFile(b) + testsupport::ReadFile(source);
  std::string out = dir / "out";
  std::filesystem::create_directories(out);
  // These settings and sources outlive a call, so they are reset to keep choices left by earlier
  // code out of this run.
  GetInsertPagesSettings() = InsertPagesSettings();
  GetInsertPagesSources().RemoveAll();

  // File dialogs are answered in the order they were queued. The first answer gives the two
  // documents to the add-files dialog, and the second, queued further down, gives the source to
  // the options dialog.
  AnswerDialog(IDD_ADD_FILES).Click(IDC_ADD_FILES_FILES).Click(IDOK);
  AnswerFileDialog({a, b});
  AnswerDialog(IDD_INSERT_PAGES_FROM_FILE)
      .Click(IDC_IPF_SOURCE_BROWSE)
      .Click(IDC_IPF_FOLDER_BROWSE)
      .Check(IDC_IPF_ADD_TO_NAMES)
      .SetText(IDC_IPF_SUFFIX, "_ins")
      .Select(IDC_IPF_MODE, "At specific page location")
      .SetText(IDC_IPF_PAGE, "1")
      .Check(IDC_IPF_ADD_BOOKMARK)
      .SetText(IDC_IPF_BOOKMARK_TEXT, "Inserted")
      .Click(IDOK);
  AnswerFileDialog({source});
  AnswerFolderDialog(out);
  InsertPagesIntoMultipleDocuments(nullptr);

  // On failure the messages that were shown are printed, which tells more than the bare result.
  EXPECT_TRUE(Shown("2 files out of 2 have been successfully processed.")) << testing::PrintToString(Alerts());
  // Page "1" means after the first page, so both source pages come between A1 and A2. The suffix
  // turns a.pdf into a_ins.pdf in the chosen folder.
  for (const auto& [name, order] : std::vector<std::pair<std::string, std::string>>{
           {"a_ins.pdf", "A1 S1 S2 A2 A3"}, {"b_ins.pdf", "B1 S1 S2 B2 B3 B4"}}) {
    std::string result = out + "/" + name;
    ASSERT_TRUE(testsupport::FileExists(result)) << name;
    QpdfChecks(result);
    EXPECT_EQ(Order(result), order);
    // Read with qpdf, so the bookmark is confirmed by a program other than the one that wrote it.
    auto json = testsupport::Run({"qpdf", "--json", "--json-key=outlines", result});
    EXPECT_NE(json.out.find("\"title\": \"Inserted\""), std::string::npos) << json.out;
  }
  EXPECT_EQ(testsupport::ReadFile(a) + testsupport::ReadFile(b) + testsupport::ReadFile(source), before);
  // The choices stay for the next time.
  EXPECT_FALSE(GetInsertPagesSettings().KeepNames);
  // The typed page "1" is kept as 0.
  EXPECT_EQ(GetInsertPagesSettings().Page, 0);
  EXPECT_EQ(GetInsertPagesSources().GetSize(), 1);

  // Cancelled in the options: nothing runs.
  ClearShown();
  // The documents are chosen again, so the run gets as far as the options dialog before it is
  // cancelled there.
  AnswerDialog(IDD_ADD_FILES).Click(IDC_ADD_FILES_FILES).Click(IDOK);
  AnswerFileDialog({a});
  AnswerDialog(IDD_INSERT_PAGES_FROM_FILE).Click(IDCANCEL);
  InsertPagesIntoMultipleDocuments(nullptr);
  EXPECT_FALSE(Shown("have been successfully processed"));
}

TEST_F(MergeSettingsDialogsTest, LinkedFilesAreMergedThroughTheDialog) {
  // Must lie beside main.pdf, because the link in that file names just "a.pdf".
  Pdf("a.pdf", 2, "A");
  std::string main = dir / "main.pdf";
  // Writes one page that says M1 and carries a link to a.pdf. The word on the page is what Order
  // reads back later.
  std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "c.drawString(72, 700, 'M1')\n"
      "c.linkURL('a.pdf', (72, 600, 200, 620), relative=0)\n"
      "c.showPage()\n"
      "c.save()\n";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", script, main}).status, 0);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(ToWide(CStringA(main.c_str()))));

  AnswerDialog(IDD_MERGE_LINKED_FILES)
      .Call([&](HWND h) {
        EXPECT_FALSE(Checked(h, IDC_MLF_PDF_ONLY));
        EXPECT_TRUE(Checked(h, IDC_MLF_ADJUST));
        EXPECT_TRUE(Checked(h, IDC_MLF_BOOKMARK));
        WritePng(h, dir, "merge_linked_files.png");
      })
      .Check(IDC_MLF_PDF_ONLY)
      .Check(IDC_MLF_BOOKMARK, false)
      .Click(IDOK);
  // The report opens after the merge but within the same call, so its answer is queued up front.
  // The main file has one page, so the linked file begins at page 2.
  AnswerDialog(IDD_PLAIN_REPORT)
      .Call([](HWND h) { EXPECT_NE(RichText(h, IDC_PLAIN_REPORT_TEXT).find("a.pdf (at page 2)"), std::string::npos); })
      .Click(IDOK);
  ASSERT_TRUE(MergeLinkedFilesWithDialog(doc));
  EXPECT_TRUE(GetLinkedFilesMergeInfo().pdfOnly);
  EXPECT_FALSE(GetLinkedFilesMergeInfo().addBookmarks);
  std::string out = dir / "out.pdf";
  ASSERT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
  QpdfChecks(out);
  // The linked file's two pages follow the page that links to them.
  EXPECT_EQ(Order(out), "M1 A1 A2");

  // Cancel merges nothing.
  AnswerDialog(IDD_MERGE_LINKED_FILES).Check(IDC_MLF_PDF_ONLY, false).Click(IDCANCEL);
  EXPECT_FALSE(MergeLinkedFilesWithDialog(doc));
  EXPECT_TRUE(GetLinkedFilesMergeInfo().pdfOnly);
  // One page of its own plus the two merged before; a second merge would have raised the count.
  EXPECT_EQ(doc.GetPageCount(), 3);
}

}  // namespace
