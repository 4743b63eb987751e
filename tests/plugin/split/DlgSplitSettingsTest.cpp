// The split settings dialog driven through the scripted responder: values
// in and out through cabinets and the registry profile, the output-document
// tree, validation, the sub-dialogs it opens, profiles and Clear Settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
#include "HostAPI.h"
#include "SplitDialogTestSupport.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "common/CabinetAccess.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "selection/PageRangeGrammar.h"
#include "split/DlgSplitSettings.h"
#include "split/PageRangeImport.h"
#include "split/SplitCommand.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;
using win::responder::AnswerMessageBox;

namespace {

// A command as text for comparing two whole: its settings cabinet as the
// settings file writes it, then each output document by what it carries
// (the tree writes every property of a document, set or not, so the maps
// themselves differ in their keys).
std::string CommandText(const CSplitCommand& command, const std::string& file) {
  // The cabinet is written out because its file text can be compared as a plain string. The files
  // stay in the test's folder, where a differing pair can be looked at.
  ASCab cab = ASCabNew();
  EXPECT_TRUE(command.SaveSettingsToCab(cab));
  EXPECT_TRUE(WriteCabToFile(ToWide(file.c_str()), cab));
  ASCabDestroy(cab);
  std::string text = "mode " + std::to_string(command.SplitMode) + "\n" + testsupport::ReadFile(file);
  for (int i = 0; i < command.OutputDocuments.GetSize(); ++i) {
    const CGroupOfPageRanges& g = command.OutputDocuments[i];
    CStringA title, author, subject, keywords, to, cc, bcc, mailSubject, body;
    g.GetPropTitle(title);
    g.GetPropAuthor(author);
    g.GetPropSubject(subject);
    g.GetPropKeywords(keywords);
    g.GetEmailTo(to);
    g.GetEmailCc(cc);
    g.GetEmailBcc(bcc);
    g.GetEmailSubject(mailSubject);
    g.GetEmailBody(body);
    text += "doc [" + std::string(CStringA(g.FilenameW)) + "] overwrite " +
            std::to_string(g.IsOverwritePropsEnabled()) + " " + std::string(title) + "|" + std::string(author) + "|" +
            std::string(subject) + "|" + std::string(keywords) + " mail " + std::to_string(g.IsEmailEnabled()) +
            std::to_string(g.IsEmailDialogEnabled()) + " " + std::string(to) + "|" + std::string(cc) + "|" +
            std::string(bcc) + "|" + std::string(mailSubject) + "|" + std::string(body) + "\n";
    for (int r = 0; r < g.Ranges.GetSize(); ++r) {
      ASCab range = ASCabNew();
      g.Ranges[r].SaveToCab(range);
      // One file name serves all ranges, as each file is read again before the next range
      // overwrites it.
      std::string rangeFile = file + ".range";
      WriteCabToFile(ToWide(rangeFile.c_str()), range);
      ASCabDestroy(range);
      text += "  range " + testsupport::ReadFile(rangeFile) + "\n";
    }
  }
  return text;
}

// Builds an output document from pairs of zero-based first page and page count: {0, 2} covers the
// first two pages, {5, 3} starts on the sixth. Calculate runs once the start, the count and the
// options are set. An empty name makes the dialog show an automatic one, such as "Document 1".
CGroupOfPageRanges Group(const char16_t* name, std::initializer_list<std::pair<int, int>> ranges) {
  CGroupOfPageRanges group;
  group.FilenameW = name;
  for (auto [start, count] : ranges) {
    CRangeOfPages range;
    range.StartPage = start;
    range.NumPages = count;
    range.Options = kRangeAllPages;
    range.Calculate();
    group.Ranges.Add(range);
  }
  return group;
}

using DlgSplitSettingsTest = SplitDialogTest;

// Only one profile key is written beforehand, so the other values shown are those of a first
// start. No document is handed over, which leaves the bookmark button disabled.
TEST_F(DlgSplitSettingsTest, OpensFromTheProfileWithItsDefaults) {
  win::WriteProfileInt("SplitSettings", "InsertFile", 1);
  CDlgSplitSettings dialog;
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Split Document Settings Ver. 6.7");
        EXPECT_TRUE(Checked(h, IDC_SS_MODE_MANUAL)) << "split mode 2 is the profile's default";
        EXPECT_EQ(Text(h, IDC_SS_BASE_NAME), "Doc");
        EXPECT_EQ(Text(h, IDC_SS_OUTPUT_FOLDER), dir / "Documents" + "/");
        EXPECT_TRUE(testsupport::FileExists(dir / "Documents")) << "the documents folder is made";
        EXPECT_EQ(ComboSelection(h, IDC_SS_PREFIX), Lang("IDS_PREFIX_FILENAME"));
        EXPECT_EQ(ComboItems(h, IDC_SS_PREFIX).size(), 17u);
        EXPECT_EQ(ComboItems(h, IDC_SS_SEPARATOR).size(), 8u);
        EXPECT_EQ(ComboSelection(h, IDC_SS_SEPARATOR), Lang("IDS_PAGE_MATCHING_TEXT"));
        EXPECT_FALSE(Enabled(h, IDOK)) << "manual mode with an empty tree";
        EXPECT_FALSE(Enabled(h, IDC_SS_PAGES_EACH));
        EXPECT_FALSE(Enabled(h, IDC_SS_SEPARATOR_OPTIONS));
        EXPECT_FALSE(Enabled(h, IDC_SS_SECURITY));
        EXPECT_FALSE(Enabled(h, IDC_SS_SCRIPT_LINK));
        EXPECT_TRUE(Enabled(h, IDC_SS_ADD_DOCUMENT));
        EXPECT_FALSE(Enabled(h, IDC_SS_RANGE_FROM_BOOKMARK)) << "no document";
        WritePng(h, dir, "split-settings.png");
      })
      .Click(IDC_SS_TUTORIALS_LINK)  // the tutorials link opens the page the menu item opens
      .Click(IDCANCEL);
  // The opener has to be in place before DoModal, since the queued click on the link is carried
  // out in there.
  testsupport::ScopedOpener opener(dir);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(opener.Opened(1), std::vector<std::string>{kSplitTutorialsAddress});
  EXPECT_TRUE(dialog.m_output.InsertCoverDocument);
  EXPECT_TRUE(dialog.m_output.AppendDocument) << "one key sets both";
  EXPECT_TRUE(dialog.m_output.DeleteNonLocalBookmarks == false) << "the profile's default, not the constructor's";
}

// Cancel drops the dialog but not its values: they go to the registry profile, and a second dialog
// starts from them. The inner block ends the life of the first dialog before the second is made,
// so nothing can pass directly from one object to the other.
TEST_F(DlgSplitSettingsTest, CancelKeepsTheLastStateForTheNextDialog) {
  {
    CDlgSplitSettings dialog;
    // The mode is chosen first because the page count field is disabled in manual mode, where a
    // first dialog starts.
    AnswerDialog(IDD_SPLIT_SETTINGS)
        .Click(IDC_SS_MODE_EQUAL)
        .SetText(IDC_SS_PAGES_EACH, "7")
        .SetText(IDC_SS_BASE_NAME, "Part?One")
        .Call([](HWND h) { EXPECT_EQ(Text(h, IDC_SS_BASE_NAME), "Part_One") << "cleaned at once"; })
        .Select(IDC_SS_PREFIX, Lang("IDS_PREFIX_DOCUMENT_TITLE"))
        .Check(IDC_SS_SECURE)
        .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_SS_SECURITY)); })
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  // Reading the profile directly shows that the values were stored by the cancelled dialog and not
  // by the next one.
  EXPECT_EQ(win::GetProfileInt("SplitSettings", "NumEqualPages", 0), 7u);
  EXPECT_EQ(std::string(win::GetProfileString("SplitSettings", "OutputBaseFilename", "")), "Part_One");
  CDlgSplitSettings next;
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_SS_MODE_EQUAL));
        EXPECT_EQ(Text(h, IDC_SS_PAGES_EACH), "7");
        EXPECT_EQ(Text(h, IDC_SS_BASE_NAME), "Part_One");
        EXPECT_EQ(ComboSelection(h, IDC_SS_PREFIX), Lang("IDS_PREFIX_DOCUMENT_TITLE"));
      })
      .Click(IDCANCEL);
  EXPECT_EQ(next.DoModal(), IDCANCEL);
  EXPECT_TRUE(GetSplitFeatureState().ManualOutputDocuments.IsEmpty()) << "Cancel builds no documents";
}

// The registry profile outlives the process: a second run of this test
// binary, pointed at the same folders, opens the dialog and finds the state
// the first one cancelled with.
TEST_F(DlgSplitSettingsTest, ANewProcessShowsTheCancelledState) {
  if (const char* folder = std::getenv("FOLINAR_SPLIT_SETTINGS_CHILD")) {
    // Has to happen before the dialog is made, so that it reads the profile under the folder of
    // the first process.
    setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    CDlgSplitSettings dialog;
    // Stays false if the step is never run, so a dialog that does not open fails the test as well.
    bool seen = false;
    AnswerDialog(IDD_SPLIT_SETTINGS)
        .Call([&](HWND h) {
          seen = Checked(h, IDC_SS_MODE_SEPARATORS) && Text(h, IDC_SS_BASE_NAME) == "Chapter" &&
                 Text(h, IDC_SS_PAGES_EACH) == "4" && ComboSelection(h, IDC_SS_SEPARATOR) == Lang("IDS_BLANK_PAGE");
        })
        .Click(IDCANCEL);
    dialog.DoModal();
    ASSERT_TRUE(seen);
    // Without this return the second process would go on with the first one's part and start
    // another process in turn.
    return;
  }
  CDlgSplitSettings dialog;
  // Equal mode is chosen just long enough to type the page count, which the separator mode
  // disables. The 4 must reach the profile although the final mode makes no use of it.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_MODE_EQUAL)
      .SetText(IDC_SS_PAGES_EACH, "4")
      .Click(IDC_SS_MODE_SEPARATORS)
      .Select(IDC_SS_SEPARATOR, Lang("IDS_BLANK_PAGE"))
      .SetText(IDC_SS_BASE_NAME, "Chapter")
      .Click(IDCANCEL);
  ASSERT_EQ(dialog.DoModal(), IDCANCEL);
  // /proc/self/exe names the running test binary, and the filter limits it to this test. A failed
  // assertion there comes back as a non-zero exit status, with its output shown below.
  auto child =
      testsupport::Run({"/proc/self/exe", "--gtest_filter=DlgSplitSettingsTest.ANewProcessShowsTheCancelledState"},
                       {"FOLINAR_SPLIT_SETTINGS_CHILD=" + dir.path()});
  EXPECT_EQ(child.status, 0) << child.out << child.err;
}

// A refused OK leaves the dialog open, which is why each script ends with Cancel. In the first
// part a single OK collects three alerts, in the order documents, folder, passwords; validation
// does not stop at the first problem.
TEST_F(DlgSplitSettingsTest, ValidationShowsEveryAlertInOrder) {
  // Manual mode, no documents, no folder, security without passwords.
  CDlgSplitSettings dialog;
  win::WriteProfileInt("SplitSettings", "SplitMode", 2);
  // OK is disabled while manual mode has an empty tree, so one step enables it by force; otherwise
  // the check for missing documents could not be reached by a click.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([&](HWND h) {
        // A dialog opens with the Documents folder filled in, so the member and the field are both
        // emptied to reach the folder check.
        dialog.m_naming.OutputFolder.Empty();
        SetDlgItemTextA(h, IDC_SS_OUTPUT_FOLDER, "");
      })
      .Check(IDC_SS_SECURE)
      .Call([](HWND h) { EnableWindow(GetDlgItem(h, IDOK), TRUE); })
      .Click(IDOK)
      .Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  std::vector<std::string> expected = {Lang("IDS_NO_OUTPUT_DOCUMENTS"), Lang("IDS_NO_OUTPUT_FOLDER_SPECIFIED"),
                                       Lang("IDS_NO_PASSWORDS_PROVIDED")};
  EXPECT_EQ(Alerts(), expected);

  // Separator mode: each kind's own check.
  struct Case {
    int type;
    const char* key;
  } cases[] = {{2, "IDS_NO_TEXT_PATTERN_SPECIFIED"},
               {4, "IDS_NO_TEXT_PATTERN_SPECIFIED"},
               {3, "IDS_SEARCH_AREA_IS_EMPTY"},
               {7, nullptr}};
  for (const Case& c : cases) {
    // Alerts pile up from one dialog to the next; the count of one expected below holds only for a
    // list emptied here.
    ClearShown();
    win::WriteProfileInt("SplitSettings", "SplitMode", 3);
    win::WriteProfileInt("SplitSettings", "SeparatorType", c.type);
    CDlgSplitSettings separator;
    AnswerDialog(IDD_SPLIT_SETTINGS)
        .Call([&](HWND h) {
          EXPECT_TRUE(Checked(h, IDC_SS_MODE_SEPARATORS));
          EXPECT_TRUE(Enabled(h, IDC_SS_SEPARATOR_OPTIONS)) << c.type;
          EXPECT_FALSE(Enabled(h, IDC_SS_PAGES_EACH));
        })
        .Click(IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(separator.DoModal(), IDCANCEL);
    ASSERT_EQ(Alerts().size(), 1u) << c.type;
    // A null key marks the one type whose alert text is looked up under the English words
    // themselves.
    EXPECT_EQ(Alerts()[0],
              c.key
                  ? Lang(c.key)
                  : std::string(ToNarrow(GetLangString("No search keywords specified", u"No search keywords specified"))
                                    .GetString()));
  }
}

// The options button opens a different editor for each kind of separator: type 3 leads to the page
// area, the changing pattern to the text pattern. Both editors write into the same
// TextChangeQuery, so the area from the first and the pattern from the second must stand side by
// side at the end.
TEST_F(DlgSplitSettingsTest, SeparatorOptionsEditTheTextChangeQuery) {
  win::WriteProfileInt("SplitSettings", "SplitMode", 3);
  win::WriteProfileInt("SplitSettings", "SeparatorType", 3);
  CDlgSplitSettings dialog;
  // The answers for the two editors are queued before DoModal and come into use when the main
  // dialog's script clicks the options button.
  AnswerDialog(IDD_TEXT_FROM_PAGE)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Select Page Area");
        EXPECT_TRUE(Enabled(h, IDC_TFP_COMBINE));
      })
      .Select(IDC_TFP_UNITS, "Points")
      .SetText(IDC_TFP_LEFT, "10")
      .SetText(IDC_TFP_RIGHT, "200")
      .SetText(IDC_TFP_TOP, "20")
      .SetText(IDC_TFP_BOTTOM, "60")
      .Check(IDC_TFP_COMBINE)
      .Click(IDOK);
  AnswerDialog(IDD_TEXT_SEARCH)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Define Text Pattern");
        EXPECT_TRUE(Visible(h, IDC_TS_COMBINE));
        EXPECT_FALSE(Enabled(h, IDC_TS_REGEX));
        SetRichEditText(GetDlgItem(h, IDC_TS_PATTERN_1388), u"Account \\d+");
      })
      .Click(IDOK);
  // The separator passes through the blank page, which has no options, and back again. This detour
  // must not lose the query edited before it.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_SEPARATOR_OPTIONS)
      .Select(IDC_SS_SEPARATOR, Lang("IDS_PAGE_CHANGING_PATTERN"))
      .Click(IDC_SS_SEPARATOR_OPTIONS)
      .Select(IDC_SS_SEPARATOR, Lang("IDS_BLANK_PAGE"))
      .Call([](HWND h) { EXPECT_FALSE(Enabled(h, IDC_SS_SEPARATOR_OPTIONS)); })
      .Select(IDC_SS_SEPARATOR, Lang("IDS_PAGE_CHANGING_PATTERN"))
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CTextQuery& q = dialog.m_output.TextChangeQuery;
  EXPECT_EQ(q.AreaLeft, Pt(10));
  EXPECT_EQ(q.AreaBottom, Pt(60));
  EXPECT_TRUE(q.CombineIntoOneDocumentBasedOnText);
  EXPECT_EQ(std::string(CStringA(q.Pattern)), "Account \\d+");
  // The expression box was disabled in the pattern editor, and the query still comes out with
  // regular expressions on.
  EXPECT_TRUE(q.UseRegExp);
  // The profile started the dialog with 3; choosing the changing pattern in the list made it 4.
  EXPECT_EQ(dialog.m_output.SeparatorType, 4);
}

// The output documents of an earlier run are kept together with the path of the PDF they were made
// for. They return to the tree only if that path equals the path of the document now open.
TEST_F(DlgSplitSettingsTest, TheTreeComesBackOnlyForTheSameDocument) {
  std::string path = dir / "Report.pdf";
  testsupport::MakePdf(path, 6);
  PDDoc doc = OpenPdf(path);
  ASSERT_NE(doc, nullptr);
  CAcrobatDoc wrapper(doc, true);
  CStringA shownPath;
  // The path is taken in the form the wrapper reports, as that form is what the stored source has
  // to match.
  ASSERT_TRUE(wrapper.GetFilePathA(shownPath));

  CSplitFeatureState& state = GetSplitFeatureState();
  state.ManualOutputDocuments.Add(Group(u"First", {{0, 2}}));
  state.ManualOutputDocuments.Add(Group(u"", {{2, 2}, {5, 3}}));  // the last range runs past page 6
  struct Case {
    CStringA source;
    bool restored;
  } cases[] = {{shownPath, true},
               {CStringA(std::string(shownPath).replace(shownPath.GetLength() - 10, 6, "REPORT").c_str()), false}};
  // The second path differs in case alone. "Report.pdf" has 10 characters, so replacing 6 of them
  // from length - 10 turns "Report" into "REPORT", and this is enough to keep the tree empty.
  for (const Case& c : cases) {
    ClearShown();
    // The documents added above stay in the state for both rounds. The first round's OK stores the
    // same two again, so the source path is what makes the second round differ.
    state.ManualOutputDocumentsSource = c.source;
    win::WriteProfileInt("SplitSettings", "SplitMode", 2);
    CDlgSplitSettings dialog;
    dialog.Document = &wrapper;
    dialog.DocumentPageCount = 6;
    auto& answer = AnswerDialog(IDD_SPLIT_SETTINGS).Call([&](HWND h) {
      // Two documents plus their three ranges make five items; a tree that was not restored has
      // none.
      EXPECT_EQ(dialog.m_tree.GetCount(), c.restored ? 5u : 0u) << c.source.GetString();
      EXPECT_EQ(Enabled(h, IDOK), c.restored);
      if (!c.restored) return;
      HTREEITEM first = dialog.m_tree.GetRootItem();
      EXPECT_EQ(std::string(dialog.m_tree.GetItemText(first)), "First");
      HTREEITEM second = dialog.m_tree.GetNextSiblingItem(first);
      EXPECT_EQ(std::string(dialog.m_tree.GetItemText(second)), "Document 1") << "an automatic name";
      int image = -1, selectedImage = -1;
      // This is the second range of the second document. It starts at index 5, the last of six
      // pages, and asks for three pages, so it gets the image for ranges out of bounds.
      HTREEITEM outside = dialog.m_tree.GetNextSiblingItem(dialog.m_tree.GetChildItem(second));
      dialog.m_tree.GetItemImage(outside, image, selectedImage);
      EXPECT_EQ(image, CDlgSplitSettings::ImageRangeOutside);
      dialog.m_tree.GetItemImage(dialog.m_tree.GetChildItem(first), image, selectedImage);
      EXPECT_EQ(image, CDlgSplitSettings::ImageRange);
      WritePng(h, dir, "split-settings-tree.png");
    });
    answer.Click(IDOK);
    // With an empty tree OK is disabled and its click does not end the dialog, so this round needs
    // a Cancel.
    if (!c.restored) answer.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.restored ? IDOK : IDCANCEL);
    if (c.restored) {
      EXPECT_EQ(Alerts(), std::vector<std::string>{Lang("IDS_WARNING_ONE_OR_MORE_PAGE_RANGE_IS_OUT_OF_BOUNDS")})
          << "a warning only";
      ASSERT_EQ(state.ManualOutputDocuments.GetSize(), 2);
      EXPECT_EQ(std::string(CStringA(state.ManualOutputDocuments[0].FilenameW)), "First");
      // "Document 1" is only what the tree displays; the stored document keeps its empty name and
      // can be numbered anew.
      EXPECT_TRUE(state.ManualOutputDocuments[1].FilenameW.IsEmpty());
      EXPECT_EQ(state.ManualOutputDocumentsSource, ToWide(shownPath));
    }
  }
  PDDocClose(doc);
}

// Takes one richly filled command into the dialog by way of a cabinet and compares it as text on
// three ways out: StoreSettings after OK, a cabinet saved by the closed dialog, and a profile file
// loaded into a new dialog. A setting added to the command needs a value here other than its
// default, or its loss on one of these ways would go unnoticed.
TEST_F(DlgSplitSettingsTest, CabinetsAndProfilesCarryEveryValue) {
  CSplitCommand expected;
  expected.SplitMode = 2;
  expected.OutputDocuments.Add(Group(u"Alpha", {{0, 2}, {4, 1}}));
  CGroupOfPageRanges beta = Group(u"", {{2, 2}});
  beta.SetOverwriteProps(true);
  beta.SetPropTitle("Quarterly");
  beta.SetEmailEnabled(true);
  beta.SetEmailTo("a@example.org");
  expected.OutputDocuments.Add(beta);
  CSplitOutputSettings& o = expected.OutputSettings;
  o.EqualPagesNumber = 3;
  o.StartBookmarkLevel = 2;
  o.EndBookmarkLevel = 3;
  o.SeparatorType = 4;
  // A first dialog starts with 10, so 25 cannot be mistaken for a default that was filled in.
  o.BlankImageThreshold = 25;
  o.SeparatorQuery.Pattern = u"Sep";
  o.SeparatorQuery.AllowDuplicateSplitPages = true;
  o.AllowDuplicateSplitPages = true;  // follows the separator query's flag
  o.TextChangeQuery.Pattern = u"Change \\d+";
  o.Linearize = o.RemovePageLabels = o.UpdateLinks = o.TransferBookmarks = true;
  o.CreateHTMLIndex = o.OpenOutputDocumentsInViewer = o.PreserveFileVersion = true;
  o.ExtractNPagesPerDocument = true;
  o.MaxPagesPerDocument = 12;
  o.PadToEvenNumberOfPages = o.DeletFirstPage = o.DeleteLastPage = true;
  // The constructor sets this flag to true, so false shows that the value itself was carried.
  o.DeleteNonLocalBookmarks = false;
  o.InsertCoverDocument = true;
  // No such file is created; the dialog accepts OK with the path as it stands.
  o.CoverDocumentPath = "/covers/front.pdf";
  o.ExecuteCode = true;
  o.JavaScriptCode = "this.info.Title='x';";
  o.ExecuteWHS = true;
  o.WSHCode = "echo done";
  o.WSHLanguage = "VBScript";
  o.ApplyPreprocessingScript = true;
  o.PreprocessingScript = u"app.alert(1);";
  o.UseDocumentSpecificSettings = true;
  CTextSearchRule rule;
  rule.RegExp = u"Invoice";
  rule.Description = u"/profiles/invoice.apr";
  o.DocumentSpecificRules.Add(rule);
  CFileNamingSettings& n = expected.FilenameSettings;
  n.OutputFolder = u"/out/";
  n.BaseFilename = u"Chapter";
  n.FileAutoPrefix = 13;
  n.UseInputFolder = true;
  CFileNamePart part;
  part.FileConstructionMode = NamePartCustomText;
  // The angle brackets show that text which looks like markup comes back unchanged from the file.
  part.CustomTextW = u"<title>";
  n.NameParts.Add(part);
  n.MaxLength = 80;
  n.TextCase = 2;
  n.UseRenamingRules = true;
  CFileRenameRule cleanup;
  cleanup.SetRuleIndex(1);
  n.RenameRules.Add(cleanup);
  expected.SecuritySettings.m_passwordProtect = true;
  expected.SecuritySettings.m_password = u"open";

  ASCab cab = ASCabNew();
  ASSERT_TRUE(expected.SaveToCab(cab));
  CDlgSplitSettings dialog;
  ASSERT_TRUE(dialog.LoadFromCab(cab));
  ASCabDestroy(cab);
  // A null cabinet is refused without disturbing what was loaded before, as the comparisons
  // further down rely on those values.
  EXPECT_FALSE(dialog.LoadFromCab(nullptr));
  EXPECT_TRUE(dialog.SettingsFromCabinet);

  std::string profile = dir / "all.apr";
  // This file answer is used up by the save button; the loading dialog below gets one of its own.
  AnswerFileDialog({profile});
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([&](HWND h) {
        // "Alpha" with its two ranges and the unnamed document with its one make five items.
        EXPECT_EQ(dialog.m_tree.GetCount(), 5u);
        EXPECT_TRUE(Checked(h, IDC_SS_MODE_MANUAL));
        EXPECT_EQ(Text(h, IDC_SS_BASE_NAME), "Chapter");
        EXPECT_TRUE(Checked(h, IDC_SS_SECURE));
        EXPECT_EQ(ListBoxItems(h, IDC_SS_NAME_COMPONENTS).size(), 1u);
        EXPECT_FALSE(Enabled(h, IDC_SS_BROWSE)) << "the input folder is used";
      })
      .Click(IDC_SS_SAVE_PROFILE)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(GetSplitFeatureState().LastSplitProfilePath, ToWide(CStringA(profile.c_str())));

  CSplitCommand stored;
  // StoreSettings hands over the settings and the mode but not the documents. OK leaves those in
  // the feature state, from where they are copied.
  stored.OutputDocuments.Copy(GetSplitFeatureState().ManualOutputDocuments);
  ASSERT_TRUE(
      dialog.StoreSettings(stored.OutputSettings, stored.SecuritySettings, stored.FilenameSettings, stored.SplitMode));
  EXPECT_EQ(CommandText(stored, dir / "stored.cfs"), CommandText(expected, dir / "expected.cfs"));

  ASCab saved = ASCabNew();
  // The dialog is closed by now, so its members must still hold all that is saved here.
  ASSERT_TRUE(dialog.SaveToCab(saved));
  CSplitCommand reread;
  ASSERT_TRUE(reread.LoadFromCab(saved));
  ASCabDestroy(saved);
  EXPECT_EQ(CommandText(reread, dir / "reread.cfs"), CommandText(expected, dir / "expected.cfs"));

  // The saved profile loads back whole into a fresh dialog.
  GetSplitFeatureState().ManualOutputDocuments.RemoveAll();
  // The documents in the feature state were removed just above, so the five tree items checked
  // below can come only from the profile file.
  CDlgSplitSettings loaded;
  AnswerFileDialog({profile});
  // Equal mode is chosen before loading so that manual mode afterwards is seen to come from the
  // file and not from an earlier state.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_MODE_EQUAL)
      .Click(IDC_SS_LOAD_PROFILE)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_SS_MODE_MANUAL));
        EXPECT_EQ(loaded.m_tree.GetCount(), 5u);
      })
      .Click(IDOK);
  ASSERT_EQ(loaded.DoModal(), IDOK);
  CSplitCommand fromProfile;
  fromProfile.OutputDocuments.Copy(GetSplitFeatureState().ManualOutputDocuments);
  loaded.StoreSettings(fromProfile.OutputSettings, fromProfile.SecuritySettings, fromProfile.FilenameSettings,
                       fromProfile.SplitMode);
  EXPECT_EQ(CommandText(fromProfile, dir / "profile.cfs"), CommandText(expected, dir / "expected.cfs"));
}

// Covers what Clear Settings resets, and then the security record: filled through its own dialog,
// and put back to its defaults when the box is switched off.
TEST_F(DlgSplitSettingsTest, ClearSettingsAndSecurity) {
  CDlgSplitSettings dialog;
  CFileNamePart part;
  dialog.m_naming.NameParts.Add(part);
  dialog.m_naming.BaseFilename = u"Kept";
  // Makes the dialog open with the members as set here; otherwise the values of the registry
  // profile would take their place.
  dialog.SettingsFromCabinet = true;
  dialog.m_splitMode = 2;
  // One document with one range gives two tree items, the count still expected after the first
  // question is answered with No.
  GetSplitFeatureState().ManualOutputDocuments.Add(Group(u"One", {{0, 1}}));
  // The same question comes twice and the answers are used in this order: No must leave
  // everything, Yes clears it.
  AnswerMessageBox(IDNO, "clear all current application settings");
  AnswerMessageBox(IDYES, "clear all current application settings");
  AnswerDialog(IDD_SECURITY_SETTINGS)
      .Check(IDC_SECURITY_REQUIRE_OPEN)
      .SetText(IDC_SECURITY_OPEN_PASSWORD, "secret")
      .SetText(IDC_SECURITY_OPEN_REPEAT, "secret")
      .Click(IDOK);
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_CLEAR_SETTINGS)
      .Call([&](HWND) { EXPECT_EQ(dialog.m_tree.GetCount(), 2u) << "No changes nothing"; })
      .Click(IDC_SS_CLEAR_SETTINGS)
      .Call([&](HWND h) {
        // Clearing ends in equal mode, whereas a first start from an empty profile shows manual
        // mode.
        EXPECT_TRUE(Checked(h, IDC_SS_MODE_EQUAL));
        EXPECT_EQ(Text(h, IDC_SS_MODE_EQUAL), "Equal size documents of");
        EXPECT_EQ(Text(h, IDC_SS_BASE_NAME), "Doc");
        EXPECT_EQ(dialog.m_tree.GetCount(), 0u);
        EXPECT_TRUE(ListBoxItems(h, IDC_SS_NAME_COMPONENTS).empty());
        EXPECT_EQ(Text(h, IDC_SS_OUTPUT_FOLDER), dir / "Documents" + "/");
      })
      .Check(IDC_SS_SECURE)
      .Click(IDC_SS_SECURITY)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The document added at the start is gone from the shared state too, not just from the tree, so
  // a later dialog cannot bring it back.
  EXPECT_TRUE(GetSplitFeatureState().ManualOutputDocuments.IsEmpty());
  EXPECT_TRUE(dialog.m_security.m_passwordProtect);
  EXPECT_EQ(ToNarrow(dialog.m_security.m_password).GetStdString(), "secret");

  // Switched off, the whole security record goes back to its defaults.
  CDlgSplitSettings off;
  CopySecuritySettings(off.m_security, dialog.m_security);
  // A permission is changed as well, so that the check reaches beyond the password: emptying the
  // password alone would leave this one false.
  off.m_security.m_canPrint = false;
  off.SettingsFromCabinet = true;
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Call([](HWND h) { EXPECT_TRUE(Checked(h, IDC_SS_SECURE)); })
      .Check(IDC_SS_SECURE, false)
      .Click(IDOK);
  ASSERT_EQ(off.DoModal(), IDOK);
  // A newly built record supplies the expected value, so the test need not repeat what the default
  // is.
  CSecuritySettings defaults;
  EXPECT_FALSE(off.m_security.m_passwordProtect);
  EXPECT_TRUE(off.m_security.m_password.IsEmpty());
  EXPECT_EQ(off.m_security.m_canPrint, defaults.m_canPrint);
}

// Opens each editor from the main dialog and checks that what was entered there arrives in the
// settings members. All answers are queued first and used as the clicks of the main script reach
// them.
TEST_F(DlgSplitSettingsTest, OutputOptionsAndScriptsComeBackIntoTheSettings) {
  CDlgSplitSettings dialog;
  // With this flag the constructor's values are kept, which is why deletion of non-local bookmarks
  // shows as on in the output options; the registry profile's default would be off.
  dialog.SettingsFromCabinet = true;
  AnswerDialog(IDD_OUTPUT_OPTIONS)
      .Call([](HWND h) { EXPECT_TRUE(Checked(h, IDC_OO_1325)) << "delete non-local bookmarks starts on"; })
      .Check(IDC_OO_1013)
      .SetText(IDC_OO_MAX_LENGTH, "50")
      .Click(IDOK);
  AnswerDialog(IDD_POST_PROCESSING).Check(IDC_PP_EXECUTE_SCRIPT).SetText(IDC_PP_SCRIPT_CODE, "ls").Click(IDOK);
  AnswerDialog(IDD_EDIT_SCRIPT)
      .Call([](HWND h) { SetRichEditText(GetDlgItem(h, IDC_ES_SCRIPT), u"x();"); })
      .Click(IDOK);
  AnswerDialog(IDD_DOCUMENT_RULES).Click(IDOK);
  // The script box is ticked before its link is clicked, because the link starts out disabled.
  // Equal mode is chosen last so that OK does not depend on the tree, which has no documents here.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_OUTPUT_OPTIONS)
      .Click(IDC_SS_POST_PROCESSING)
      .Check(IDC_SS_APPLY_SCRIPT)
      .Check(IDC_SS_USE_RULES)
      .Click(IDC_SS_SCRIPT_LINK)  // the links open their editors
      .Click(IDC_SS_RULES_LINK)
      .Click(IDC_SS_MODE_EQUAL)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // Nothing may be left over: an editor that never opened would leave its answer in the queue, and
  // its values could pass for defaults.
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_TRUE(dialog.m_output.RemovePageLabels);
  EXPECT_EQ(dialog.m_naming.MaxLength, 50);
  EXPECT_TRUE(dialog.m_output.ExecuteWHS);
  EXPECT_EQ(std::string(dialog.m_output.WSHCode), "ls");
  // No step chooses a language, so this is the value present without a choice.
  EXPECT_EQ(std::string(dialog.m_output.WSHLanguage), "VBScript");
  EXPECT_EQ(std::string(CStringA(dialog.m_output.PreprocessingScript)), "x();");
  EXPECT_TRUE(dialog.m_output.ApplyPreprocessingScript);
  EXPECT_TRUE(dialog.m_output.UseDocumentSpecificSettings);
}

}  // namespace

namespace {

// The import file of the format's own example, with a line that is not a
// page-range list between the two documents.
const char kImportFile[] =
    "// output documents of the quarterly report\n"
    "Title=Quarterly Report\n"
    "Author=Finance Team\n"
    "Document=A\n"
    "1-3, 7\n"
    "not a list of pages\n"
    "Document=B\n"
    "4-6, 8-10\n";

// The value of a "Key:" line of pdfinfo's output, without the padding.
std::string InfoValue(const std::string& info, const std::string& key) {
  // The line break put in front lets a key on the first line be found the same way as the others,
  // and keeps the search from matching in the middle of a line.
  std::string text = "\n" + info;
  size_t at = text.find("\n" + key + ":");
  if (at == std::string::npos) return "<none>";
  // The offset of the key's length plus 2 steps over the line break, the key and the colon:
  // "Pages:    4" gives "4". An empty value gives empty text, as the search for a non-blank stops
  // at the line break.
  size_t start = text.find_first_not_of(' ', at + key.size() + 2);
  size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Lists the PDF files of a folder by name. The folder is passed as the argument after the script
// and arrives there as $0, so blanks in it do no harm. ls sorts the names, which allows a
// comparison with a fixed list; a folder without PDFs gives an empty one, because ls then prints
// nothing to its normal output.
std::vector<std::string> PdfsIn(const std::string& folder) {
  auto r = testsupport::Run({"sh", "-c", "cd \"$0\" && ls *.pdf", folder});
  std::vector<std::string> names;
  std::string name;
  for (char ch : r.out) {
    if (ch == '\n') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += ch;
    }
  }
  return names;
}

// Follows a complete job: ranges imported from a text file, folder, name, password and output
// options set in the dialogs, the document split, and the results examined with outside tools. The
// command taken from the dialog is compared with one built by hand before the split, so a wrong
// setting can be told apart from a wrong split.
TEST_F(DlgSplitSettingsTest, AWholeSetupSplitsAsItSays) {
  std::string input = dir / "in.pdf";
  testsupport::MakePdf(input, 10);
  std::string list = dir / "ranges.txt";
  testsupport::WriteFile(list, kImportFile);
  std::string out = dir / "out";
  ASSERT_EQ(testsupport::Run({"mkdir", "-p", out}).status, 0);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.OpenDocument(CStringW(CStringA(input.c_str()))));

  CDlgSplitSettings dialog;
  dialog.Document = &doc;
  // Has to agree with the ten pages made above, as it is handed over separately from the document.
  dialog.DocumentPageCount = 10;
  AnswerFolderDialog(out);
  AnswerFileDialog({list});
  // The import button opens this dialog, and its Browse button takes the file answer queued just
  // before.
  AnswerDialog(IDD_SELECT_INPUT_TEXT_FILE).Click(IDC_BROWSE).Click(IDOK);
  AnswerDialog(IDD_SECURITY_SETTINGS)
      .Check(IDC_SECURITY_REQUIRE_OPEN)
      .SetText(IDC_SECURITY_OPEN_PASSWORD, "pw")
      .SetText(IDC_SECURITY_OPEN_REPEAT, "pw")
      .Click(IDOK);
  AnswerDialog(IDD_OUTPUT_OPTIONS).Check(IDC_OO_1013).Check(IDC_OO_1016).Click(IDOK);
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Click(IDC_SS_MODE_MANUAL)
      .Click(IDC_SS_BROWSE)
      .Select(IDC_SS_PREFIX, Lang("IDS_PREFIX_NONE"))
      .SetText(IDC_SS_BASE_NAME, "Report")
      .Click(IDC_SS_IMPORT)
      .Call([&](HWND h) {
        ASSERT_EQ(dialog.m_tree.GetCount(), 6u) << "two documents with two ranges each; the broken line adds nothing";
        HTREEITEM a = dialog.m_tree.GetRootItem();
        EXPECT_EQ(std::string(dialog.m_tree.GetItemText(a)), "A");
        EXPECT_EQ(std::string(dialog.m_tree.GetItemText(dialog.m_tree.GetNextSiblingItem(a))), "B");
        EXPECT_TRUE(Enabled(h, IDOK));
      })
      .Check(IDC_SS_SECURE)
      .Click(IDC_SS_SECURITY)
      .Click(IDC_SS_OUTPUT_OPTIONS)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);

  CSplitCommand command;
  command.OutputDocuments.Append(GetSplitFeatureState().ManualOutputDocuments);
  ASSERT_TRUE(dialog.StoreSettings(command.OutputSettings, command.SecuritySettings, command.FilenameSettings,
                                   command.SplitMode));

  // What the setup asks for, on top of the values a first dialog starts
  // with (the registry profile's defaults where it keeps a value).
  CSplitCommand expected;
  expected.SplitMode = 2;
  CSplitOutputSettings& o = expected.OutputSettings;
  o.BlankImageThreshold = 10;
  o.MaxPagesPerDocument = 1000;
  o.DeleteNonLocalBookmarks = false;
  // These two flags are what the boxes 1013 and 1016, ticked in the output options, have to
  // produce.
  o.RemovePageLabels = true;
  o.TransferBookmarks = true;
  CFileNamingSettings& n = expected.FilenameSettings;
  // The folder was picked without a slash at the end; the dialog adds one, so the expected value
  // needs it too.
  n.OutputFolder = CStringW(CStringA((out + "/").c_str()));
  n.BaseFilename = u"Report";
  n.FileAutoPrefix = 0;
  CSecuritySettings& s = expected.SecuritySettings;
  s.m_passwordProtect = true;
  s.m_password = u"pw";
  // Title and author stand ahead of the first "Document=" line of the import file, so both
  // documents are expected to carry them.
  for (const char* name : {"A", "B"}) {
    CGroupOfPageRanges group;
    COutputDocumentInfo info;
    info.Name = CStringW(CStringA(name));
    info.CustomName = true;
    info.OverwriteProperties = true;
    info.Title = "Quarterly Report";
    info.Author = "Finance Team";
    CRangeOfPagesList ranges;
    CStringArrayW errors;
    // The expected ranges come from the same parser and the same texts as in the list. The page
    // counts read from the finished files below are the independent check on them.
    ASSERT_TRUE(ParsePageRanges(ranges, *name == 'A' ? u"1-3, 7" : u"4-6, 8-10", u",", errors));
    GroupFromOutputDocumentInfo(info, ranges, group);
    expected.OutputDocuments.Add(group);
  }
  EXPECT_EQ(CommandText(command, dir / "command.cfs"), CommandText(expected, dir / "expected.cfs"));

  ASSERT_TRUE(command.SplitDocument(doc));
  std::vector<std::string> outputs = PdfsIn(out);
  // The base name, then the document's own name (no prefix chosen).
  ASSERT_EQ(outputs, (std::vector<std::string>{"ReportA.pdf", "ReportB.pdf"}));
  // Pages 1-3 and 7 make four, pages 4-6 and 8-10 make six.
  const struct {
    const char* file;
    const char* pages;
  } expectedPages[] = {{"ReportA.pdf", "4"}, {"ReportB.pdf", "6"}};
  for (const auto& e : expectedPages) {
    std::string path = out + "/" + e.file;
    auto check = testsupport::Run({"qpdf", "--check", "--password=pw", path});
    EXPECT_EQ(check.status, 0) << e.file << check.out << check.err;
    auto info = testsupport::Run({"pdfinfo", "-upw", "pw", path});
    EXPECT_EQ(InfoValue(info.out, "Title"), "Quarterly Report") << e.file;
    EXPECT_EQ(InfoValue(info.out, "Author"), "Finance Team") << e.file;
    EXPECT_EQ(InfoValue(info.out, "Pages"), e.pages) << e.file;
    // pdfinfo follows the "yes" with the permissions in brackets, so only the first three
    // characters are compared.
    EXPECT_EQ(InfoValue(info.out, "Encrypted").substr(0, 3), "yes") << e.file;
    // qpdf ends with 3 for an encrypted file that opens with the password given, and none is given
    // here.
    EXPECT_NE(testsupport::Run({"qpdf", "--requires-password", path}).status, 3) << "a password is asked for";
  }
  // The text of each page names its number, which shows that the right pages were taken and not
  // just the right count: 7 belongs to A, 4 to B.
  auto text = testsupport::Run({"pdftotext", "-upw", "pw", out + "/ReportA.pdf", "-"});
  EXPECT_NE(text.out.find("Page 7"), std::string::npos);
  EXPECT_EQ(text.out.find("Page 4"), std::string::npos);
}

}  // namespace
