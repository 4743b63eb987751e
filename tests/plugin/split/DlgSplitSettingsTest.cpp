// The split settings dialog driven through the scripted responder: values
// in and out through cabinets and the registry profile, the output-document
// tree, validation, the sub-dialogs it opens, profiles and Clear Settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../PluginTestSupport.h"
#include "HostAPI.h"
#include "SplitDialogTestSupport.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "common/CabinetAccess.h"
#include "common/LanguageTable.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "split/DlgSplitSettings.h"
#include "selection/PageRangeGrammar.h"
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
  ASCab cab = ASCabNew();
  EXPECT_TRUE(command.SaveSettingsToCab(cab));
  EXPECT_TRUE(WriteCabToFile(file.c_str(), cab));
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
    text += "doc [" + std::string(CStringA(g.FilenameW)) + "] overwrite " + std::to_string(g.IsOverwritePropsEnabled()) +
            " " + std::string(title) + "|" + std::string(author) + "|" + std::string(subject) + "|" +
            std::string(keywords) + " mail " + std::to_string(g.IsEmailEnabled()) +
            std::to_string(g.IsEmailDialogEnabled()) + " " + std::string(to) + "|" + std::string(cc) + "|" +
            std::string(bcc) + "|" + std::string(mailSubject) + "|" + std::string(body) + "\n";
    for (int r = 0; r < g.Ranges.GetSize(); ++r) {
      ASCab range = ASCabNew();
      g.Ranges[r].SaveToCab(range);
      std::string rangeFile = file + ".range";
      WriteCabToFile(rangeFile.c_str(), range);
      ASCabDestroy(range);
      text += "  range " + testsupport::ReadFile(rangeFile) + "\n";
    }
  }
  return text;
}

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

TEST_F(DlgSplitSettingsTest, OpensFromTheProfileWithItsDefaults) {
  win::WriteProfileInt("SplitSettings", "InsertFile", 1);
  CDlgSplitSettings dialog;
  AnswerDialog(104)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Split Document Settings Ver. 6.7");
        EXPECT_TRUE(Checked(h, 1106)) << "split mode 2 is the profile's default";
        EXPECT_EQ(Text(h, 1019), "Doc");
        EXPECT_EQ(Text(h, 1010), dir / "Documents" + "/");
        EXPECT_TRUE(testsupport::FileExists(dir / "Documents")) << "the documents folder is made";
        EXPECT_EQ(ComboSelection(h, 1096), Lang("IDS_PREFIX_FILENAME"));
        EXPECT_EQ(ComboItems(h, 1096).size(), 17u);
        EXPECT_EQ(ComboItems(h, 1102).size(), 8u);
        EXPECT_EQ(ComboSelection(h, 1102), Lang("IDS_PAGE_MATCHING_TEXT"));
        EXPECT_FALSE(Enabled(h, IDOK)) << "manual mode with an empty tree";
        EXPECT_FALSE(Enabled(h, 1001));
        EXPECT_FALSE(Enabled(h, 1110));
        EXPECT_FALSE(Enabled(h, 1223));
        EXPECT_FALSE(Enabled(h, 1435));
        EXPECT_TRUE(Enabled(h, 1021));
        EXPECT_FALSE(Enabled(h, 1032)) << "no document";
        WritePng(h, dir, "split-settings.png");
      })
      .Click(1432)  // the tutorials link opens the page the menu item opens
      .Click(IDCANCEL);
  testsupport::ScopedOpener opener(dir);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(opener.Opened(1), std::vector<std::string>{kSplitTutorialsAddress});
  EXPECT_TRUE(dialog.m_output.InsertCoverDocument);
  EXPECT_TRUE(dialog.m_output.AppendDocument) << "one key sets both";
  EXPECT_TRUE(dialog.m_output.DeleteNonLocalBookmarks == false) << "the profile's default, not the constructor's";
}

TEST_F(DlgSplitSettingsTest, CancelKeepsTheLastStateForTheNextDialog) {
  {
    CDlgSplitSettings dialog;
    AnswerDialog(104)
        .Click(1103)
        .SetText(1001, "7")
        .SetText(1019, "Part?One")
        .Call([](HWND h) { EXPECT_EQ(Text(h, 1019), "Part_One") << "cleaned at once"; })
        .Select(1096, Lang("IDS_PREFIX_DOCUMENT_TITLE"))
        .Check(1017)
        .Call([](HWND h) { EXPECT_TRUE(Enabled(h, 1223)); })
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(win::GetProfileInt("SplitSettings", "NumEqualPages", 0), 7u);
  EXPECT_EQ(std::string(win::GetProfileString("SplitSettings", "OutputBaseFilename", "")), "Part_One");
  CDlgSplitSettings next;
  AnswerDialog(104)
      .Call([](HWND h) {
        EXPECT_TRUE(Checked(h, 1103));
        EXPECT_EQ(Text(h, 1001), "7");
        EXPECT_EQ(Text(h, 1019), "Part_One");
        EXPECT_EQ(ComboSelection(h, 1096), Lang("IDS_PREFIX_DOCUMENT_TITLE"));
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
    setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    CDlgSplitSettings dialog;
    bool seen = false;
    AnswerDialog(104)
        .Call([&](HWND h) {
          seen = Checked(h, 1105) && Text(h, 1019) == "Chapter" && Text(h, 1001) == "4" &&
                 ComboSelection(h, 1102) == Lang("IDS_BLANK_PAGE");
        })
        .Click(IDCANCEL);
    dialog.DoModal();
    ASSERT_TRUE(seen);
    return;
  }
  CDlgSplitSettings dialog;
  AnswerDialog(104)
      .Click(1103)
      .SetText(1001, "4")
      .Click(1105)
      .Select(1102, Lang("IDS_BLANK_PAGE"))
      .SetText(1019, "Chapter")
      .Click(IDCANCEL);
  ASSERT_EQ(dialog.DoModal(), IDCANCEL);
  auto child = testsupport::Run({"/proc/self/exe", "--gtest_filter=DlgSplitSettingsTest.ANewProcessShowsTheCancelledState"},
                                {"FOLINAR_SPLIT_SETTINGS_CHILD=" + dir.path()});
  EXPECT_EQ(child.status, 0) << child.out << child.err;
}

TEST_F(DlgSplitSettingsTest, ValidationShowsEveryAlertInOrder) {
  // Manual mode, no documents, no folder, security without passwords.
  CDlgSplitSettings dialog;
  win::WriteProfileInt("SplitSettings", "SplitMode", 2);
  AnswerDialog(104)
      .Call([&](HWND h) {
        dialog.m_naming.OutputFolder.Empty();
        SetDlgItemTextA(h, 1010, "");
      })
      .Check(1017)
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
  } cases[] = {{2, "IDS_NO_TEXT_PATTERN_SPECIFIED"}, {4, "IDS_NO_TEXT_PATTERN_SPECIFIED"},
               {3, "IDS_SEARCH_AREA_IS_EMPTY"}, {7, nullptr}};
  for (const Case& c : cases) {
    ClearShown();
    win::WriteProfileInt("SplitSettings", "SplitMode", 3);
    win::WriteProfileInt("SplitSettings", "SeparatorType", c.type);
    CDlgSplitSettings separator;
    AnswerDialog(104)
        .Call([&](HWND h) {
          EXPECT_TRUE(Checked(h, 1105));
          EXPECT_TRUE(Enabled(h, 1110)) << c.type;
          EXPECT_FALSE(Enabled(h, 1001));
        })
        .Click(IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(separator.DoModal(), IDCANCEL);
    ASSERT_EQ(Alerts().size(), 1u) << c.type;
    EXPECT_EQ(Alerts()[0], c.key ? Lang(c.key) : GetLangString("No search keywords specified", "No search keywords specified"));
  }
}

TEST_F(DlgSplitSettingsTest, SeparatorOptionsEditTheTextChangeQuery) {
  win::WriteProfileInt("SplitSettings", "SplitMode", 3);
  win::WriteProfileInt("SplitSettings", "SeparatorType", 3);
  CDlgSplitSettings dialog;
  AnswerDialog(139)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Select Page Area");
        EXPECT_TRUE(Enabled(h, 1299));
      })
      .Select(1114, "Points")
      .SetText(1116, "10")
      .SetText(1117, "200")
      .SetText(1118, "20")
      .SetText(1036, "60")
      .Check(1299)
      .Click(IDOK);
  AnswerDialog(164)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Define Text Pattern");
        EXPECT_TRUE(Visible(h, 1299));
        EXPECT_FALSE(Enabled(h, 1067));
        SetRichEditText(GetDlgItem(h, 1388), u"Account \\d+");
      })
      .Click(IDOK);
  AnswerDialog(104)
      .Click(1110)
      .Select(1102, Lang("IDS_PAGE_CHANGING_PATTERN"))
      .Click(1110)
      .Select(1102, Lang("IDS_BLANK_PAGE"))
      .Call([](HWND h) { EXPECT_FALSE(Enabled(h, 1110)); })
      .Select(1102, Lang("IDS_PAGE_CHANGING_PATTERN"))
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CTextQuery& q = dialog.m_output.TextChangeQuery;
  EXPECT_EQ(q.AreaLeft, Pt(10));
  EXPECT_EQ(q.AreaBottom, Pt(60));
  EXPECT_TRUE(q.CombineIntoOneDocumentBasedOnText);
  EXPECT_EQ(std::string(CStringA(q.Pattern)), "Account \\d+");
  EXPECT_TRUE(q.UseRegExp);
  EXPECT_EQ(dialog.m_output.SeparatorType, 4);
}

TEST_F(DlgSplitSettingsTest, TheTreeComesBackOnlyForTheSameDocument) {
  std::string path = dir / "Report.pdf";
  testsupport::MakePdf(path, 6);
  PDDoc doc = OpenPdf(path);
  ASSERT_NE(doc, nullptr);
  CAcrobatDoc wrapper(doc, true);
  CStringA shownPath;
  ASSERT_TRUE(wrapper.GetFilePathA(shownPath));

  CSplitFeatureState& state = GetSplitFeatureState();
  state.ManualOutputDocuments.Add(Group(u"First", {{0, 2}}));
  state.ManualOutputDocuments.Add(Group(u"", {{2, 2}, {5, 3}}));  // the last range runs past page 6
  struct Case {
    CStringA source;
    bool restored;
  } cases[] = {{shownPath, true}, {CStringA(std::string(shownPath).replace(shownPath.GetLength() - 10, 6, "REPORT").c_str()), false}};
  for (const Case& c : cases) {
    ClearShown();
    state.ManualOutputDocumentsSource = c.source;
    win::WriteProfileInt("SplitSettings", "SplitMode", 2);
    CDlgSplitSettings dialog;
    dialog.Document = &wrapper;
    dialog.DocumentPageCount = 6;
    auto& answer = AnswerDialog(104).Call([&](HWND h) {
      EXPECT_EQ(dialog.m_tree.GetCount(), c.restored ? 5u : 0u) << c.source.GetString();
      EXPECT_EQ(Enabled(h, IDOK), c.restored);
      if (!c.restored) return;
      HTREEITEM first = dialog.m_tree.GetRootItem();
      EXPECT_EQ(std::string(dialog.m_tree.GetItemText(first)), "First");
      HTREEITEM second = dialog.m_tree.GetNextSiblingItem(first);
      EXPECT_EQ(std::string(dialog.m_tree.GetItemText(second)), "Document 1") << "an automatic name";
      int image = -1, selectedImage = -1;
      HTREEITEM outside = dialog.m_tree.GetNextSiblingItem(dialog.m_tree.GetChildItem(second));
      dialog.m_tree.GetItemImage(outside, image, selectedImage);
      EXPECT_EQ(image, CDlgSplitSettings::ImageRangeOutside);
      dialog.m_tree.GetItemImage(dialog.m_tree.GetChildItem(first), image, selectedImage);
      EXPECT_EQ(image, CDlgSplitSettings::ImageRange);
      WritePng(h, dir, "split-settings-tree.png");
    });
    answer.Click(IDOK);
    if (!c.restored) answer.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.restored ? IDOK : IDCANCEL);
    if (c.restored) {
      EXPECT_EQ(Alerts(), std::vector<std::string>{Lang("IDS_WARNING_ONE_OR_MORE_PAGE_RANGE_IS_OUT_OF_BOUNDS")})
          << "a warning only";
      ASSERT_EQ(state.ManualOutputDocuments.GetSize(), 2);
      EXPECT_EQ(std::string(CStringA(state.ManualOutputDocuments[0].FilenameW)), "First");
      EXPECT_TRUE(state.ManualOutputDocuments[1].FilenameW.IsEmpty());
      EXPECT_EQ(state.ManualOutputDocumentsSource, shownPath);
    }
  }
  PDDocClose(doc);
}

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
  o.DeleteNonLocalBookmarks = false;
  o.InsertCoverDocument = true;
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
  part.CustomTextW = u"<title>";
  n.NameParts.Add(part);
  n.MaxLength = 80;
  n.TextCase = 2;
  n.UseRenamingRules = true;
  CFileRenameRule cleanup;
  cleanup.SetRuleIndex(1);
  n.RenameRules.Add(cleanup);
  expected.SecuritySettings.m_passwordProtect = true;
  expected.SecuritySettings.m_password = "open";

  ASCab cab = ASCabNew();
  ASSERT_TRUE(expected.SaveToCab(cab));
  CDlgSplitSettings dialog;
  ASSERT_TRUE(dialog.LoadFromCab(cab));
  ASCabDestroy(cab);
  EXPECT_FALSE(dialog.LoadFromCab(nullptr));
  EXPECT_TRUE(dialog.SettingsFromCabinet);

  std::string profile = dir / "all.apr";
  AnswerFileDialog({profile});
  AnswerDialog(104)
      .Call([&](HWND h) {
        EXPECT_EQ(dialog.m_tree.GetCount(), 5u);
        EXPECT_TRUE(Checked(h, 1106));
        EXPECT_EQ(Text(h, 1019), "Chapter");
        EXPECT_TRUE(Checked(h, 1017));
        EXPECT_EQ(ListBoxItems(h, 1251).size(), 1u);
        EXPECT_FALSE(Enabled(h, 1009)) << "the input folder is used";
      })
      .Click(1014)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(GetSplitFeatureState().LastSplitProfilePath, CStringA(profile.c_str()));

  CSplitCommand stored;
  stored.OutputDocuments.Copy(GetSplitFeatureState().ManualOutputDocuments);
  ASSERT_TRUE(dialog.StoreSettings(stored.OutputSettings, stored.SecuritySettings, stored.FilenameSettings,
                                   stored.SplitMode));
  EXPECT_EQ(CommandText(stored, dir / "stored.cfs"), CommandText(expected, dir / "expected.cfs"));

  ASCab saved = ASCabNew();
  ASSERT_TRUE(dialog.SaveToCab(saved));
  CSplitCommand reread;
  ASSERT_TRUE(reread.LoadFromCab(saved));
  ASCabDestroy(saved);
  EXPECT_EQ(CommandText(reread, dir / "reread.cfs"), CommandText(expected, dir / "expected.cfs"));

  // The saved profile loads back whole into a fresh dialog.
  GetSplitFeatureState().ManualOutputDocuments.RemoveAll();
  CDlgSplitSettings loaded;
  AnswerFileDialog({profile});
  AnswerDialog(104)
      .Click(1103)
      .Click(1015)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, 1106));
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

TEST_F(DlgSplitSettingsTest, ClearSettingsAndSecurity) {
  CDlgSplitSettings dialog;
  CFileNamePart part;
  dialog.m_naming.NameParts.Add(part);
  dialog.m_naming.BaseFilename = u"Kept";
  dialog.SettingsFromCabinet = true;
  dialog.m_splitMode = 2;
  GetSplitFeatureState().ManualOutputDocuments.Add(Group(u"One", {{0, 1}}));
  AnswerMessageBox(IDNO, "clear all current application settings");
  AnswerMessageBox(IDYES, "clear all current application settings");
  AnswerDialog(163).Check(1224).SetText(1018, "secret").SetText(4040, "secret").Click(IDOK);
  AnswerDialog(104)
      .Click(1298)
      .Call([&](HWND h) { EXPECT_EQ(dialog.m_tree.GetCount(), 2u) << "No changes nothing"; })
      .Click(1298)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, 1103));
        EXPECT_EQ(Text(h, 1103), "Equal size documents of");
        EXPECT_EQ(Text(h, 1019), "Doc");
        EXPECT_EQ(dialog.m_tree.GetCount(), 0u);
        EXPECT_TRUE(ListBoxItems(h, 1251).empty());
        EXPECT_EQ(Text(h, 1010), dir / "Documents" + "/");
      })
      .Check(1017)
      .Click(1223)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(GetSplitFeatureState().ManualOutputDocuments.IsEmpty());
  EXPECT_TRUE(dialog.m_security.m_passwordProtect);
  EXPECT_EQ(std::string(dialog.m_security.m_password), "secret");

  // Switched off, the whole security record goes back to its defaults.
  CDlgSplitSettings off;
  CopySecuritySettings(off.m_security, dialog.m_security);
  off.m_security.m_canPrint = false;
  off.SettingsFromCabinet = true;
  AnswerDialog(104).Call([](HWND h) { EXPECT_TRUE(Checked(h, 1017)); }).Check(1017, false).Click(IDOK);
  ASSERT_EQ(off.DoModal(), IDOK);
  CSecuritySettings defaults;
  EXPECT_FALSE(off.m_security.m_passwordProtect);
  EXPECT_TRUE(off.m_security.m_password.IsEmpty());
  EXPECT_EQ(off.m_security.m_canPrint, defaults.m_canPrint);
}

TEST_F(DlgSplitSettingsTest, OutputOptionsAndScriptsComeBackIntoTheSettings) {
  CDlgSplitSettings dialog;
  dialog.SettingsFromCabinet = true;
  AnswerDialog(177)
      .Call([](HWND h) { EXPECT_TRUE(Checked(h, 1325)) << "delete non-local bookmarks starts on"; })
      .Check(1013)
      .SetText(1322, "50")
      .Click(IDOK);
  AnswerDialog(178).Check(1153).SetText(1286, "ls").Click(IDOK);
  AnswerDialog(263).Call([](HWND h) { SetRichEditText(GetDlgItem(h, 1388), u"x();"); }).Click(IDOK);
  AnswerDialog(265).Click(IDOK);
  AnswerDialog(104)
      .Click(1278)
      .Click(1284)
      .Check(1430)
      .Check(1433)
      .Click(1435)  // the links open their editors
      .Click(1436)
      .Click(1103)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  EXPECT_TRUE(dialog.m_output.RemovePageLabels);
  EXPECT_EQ(dialog.m_naming.MaxLength, 50);
  EXPECT_TRUE(dialog.m_output.ExecuteWHS);
  EXPECT_EQ(std::string(dialog.m_output.WSHCode), "ls");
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
  std::string text = "\n" + info;
  size_t at = text.find("\n" + key + ":");
  if (at == std::string::npos) return "<none>";
  size_t start = text.find_first_not_of(' ', at + key.size() + 2);
  size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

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
  dialog.DocumentPageCount = 10;
  AnswerFolderDialog(out);
  AnswerFileDialog({list});
  AnswerDialog(191).Click(1009).Click(IDOK);
  AnswerDialog(163)
      .Check(1224)
      .SetText(1018, "pw")
      .SetText(4040, "pw")
      .Click(IDOK);
  AnswerDialog(177).Check(1013).Check(1016).Click(IDOK);
  AnswerDialog(104)
      .Click(1106)
      .Click(1009)
      .Select(1096, Lang("IDS_PREFIX_NONE"))
      .SetText(1019, "Report")
      .Click(1154)
      .Call([&](HWND h) {
        ASSERT_EQ(dialog.m_tree.GetCount(), 6u) << "two documents with two ranges each; the broken line adds nothing";
        HTREEITEM a = dialog.m_tree.GetRootItem();
        EXPECT_EQ(std::string(dialog.m_tree.GetItemText(a)), "A");
        EXPECT_EQ(std::string(dialog.m_tree.GetItemText(dialog.m_tree.GetNextSiblingItem(a))), "B");
        EXPECT_TRUE(Enabled(h, IDOK));
      })
      .Check(1017)
      .Click(1223)
      .Click(1278)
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
  o.RemovePageLabels = true;
  o.TransferBookmarks = true;
  CFileNamingSettings& n = expected.FilenameSettings;
  n.OutputFolder = CStringW(CStringA((out + "/").c_str()));
  n.BaseFilename = u"Report";
  n.FileAutoPrefix = 0;
  CSecuritySettings& s = expected.SecuritySettings;
  s.m_passwordProtect = true;
  s.m_password = "pw";
  for (const char* name : {"A", "B"}) {
    CGroupOfPageRanges group;
    COutputDocumentInfo info;
    info.Name = CStringW(CStringA(name));
    info.CustomName = true;
    info.OverwriteProperties = true;
    info.Title = "Quarterly Report";
    info.Author = "Finance Team";
    CRangeOfPagesList ranges;
    CStringArray errors;
    ASSERT_TRUE(ParsePageRanges(ranges, *name == 'A' ? "1-3, 7" : "4-6, 8-10", ",", errors));
    GroupFromOutputDocumentInfo(info, ranges, group);
    expected.OutputDocuments.Add(group);
  }
  EXPECT_EQ(CommandText(command, dir / "command.cfs"), CommandText(expected, dir / "expected.cfs"));

  ASSERT_TRUE(command.SplitDocument(doc));
  std::vector<std::string> outputs = PdfsIn(out);
  // The base name, then the document's own name (no prefix chosen).
  ASSERT_EQ(outputs, (std::vector<std::string>{"ReportA.pdf", "ReportB.pdf"}));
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
    EXPECT_EQ(InfoValue(info.out, "Encrypted").substr(0, 3), "yes") << e.file;
    EXPECT_NE(testsupport::Run({"qpdf", "--requires-password", path}).status, 3) << "a password is asked for";
  }
  auto text = testsupport::Run({"pdftotext", "-upw", "pw", out + "/ReportA.pdf", "-"});
  EXPECT_NE(text.out.find("Page 7"), std::string::npos);
  EXPECT_EQ(text.out.find("Page 4"), std::string::npos);
}

}  // namespace
