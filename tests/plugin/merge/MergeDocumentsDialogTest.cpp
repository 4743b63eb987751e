// The "Merge Documents" dialog through the scripted responder: its list of
// inputs on the job, refusals, enable rules, the profile section and merge
// profiles, the input-list text file, and a merge set up through the
// dialogs and checked with qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "MergeTestSupport.h"
#include "common/CabinetAccess.h"
#include "merge/DlgCombineDocuments.h"
#include "merge/MergeCommand.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using namespace mergetest;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;
using win::responder::AnswerMessageBox;

namespace {

CStringW W(const std::string& text) { return ToWide(CStringA(text.c_str())); }

int ListCount(HWND h) { return int(SendMessageW(GetDlgItem(h, 1141), LVM_GETITEMCOUNT, 0, 0)); }

std::string ListText(HWND h, int row, int column) {
  char buffer[1024] = {};
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  SendMessageA(GetDlgItem(h, 1141), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return buffer;
}

std::vector<std::string> Rows(HWND h) {
  std::vector<std::string> rows;
  for (int i = 0; i < ListCount(h); ++i) rows.push_back(ListText(h, i, 0) + " | " + ListText(h, i, 1));
  return rows;
}

int SelectedRow(HWND h) {
  for (int i = 0; i < ListCount(h); ++i)
    if (SendMessageW(GetDlgItem(h, 1141), LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) return i;
  return -1;
}

std::vector<std::string> Names(const MergeCommand& job) {
  std::vector<std::string> names;
  for (INT_PTR i = 0; i < job.Inputs.GetSize(); ++i) {
    std::string path = ToNarrow(job.Inputs[i].InputDocument).GetString();
    names.push_back(path.substr(path.find_last_of('/') + 1));
  }
  return names;
}

class MergeDocumentsDialogTest : public SplitDialogTest {
 protected:
  void SetUp() override {
    SplitDialogTest::SetUp();
    // Inputs shown again when the dialog opens, unless a test says not.
    win::WriteProfileInt("MergeSettings", "DoNotRememberFiles", 0);
  }
  std::string Pdf(const std::string& name, int pages, const std::string& prefix) {
    return MakeLabelled(dir / name, pages, prefix);
  }
  MergeCommand job;
};

TEST_F(MergeDocumentsDialogTest, OpensWithTheJobsInputsAndItsRules) {
  std::string a = Pdf("a.pdf", 6, "A");
  std::filesystem::create_directories(dir / "scans");
  job.AddInput(Input(a));
  CCombineEntry ranged = Input(a);
  ranged.StartPage = 1;
  ranged.LastPage = 4;
  job.AddInput(ranged);
  job.AddInput(Input(dir / "scans"));
  win::WriteProfileInt("MergeSettings", "MergeOperation", 1);
  win::WriteProfileInt("MergeSettings", "FlattenForms", 1);

  CDlgCombineDocuments dialog(nullptr, &job);
  AnswerDialog(143)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Merge Documents Settings Ver. 6.7");
        EXPECT_EQ(Rows(h), (std::vector<std::string>{"1 : a.pdf | All Pages", "2 : a.pdf | Pages 2 to 5",
                                                      "3 : Folder \"scans\" | All Pages"}));
        EXPECT_EQ(SelectedRow(h), 2);
        EXPECT_EQ(ComboItems(h, 1145), (std::vector<std::string>{"Append Pages", "Interleave Pages"}));
        EXPECT_EQ(ComboSelection(h, 1145), "Interleave Pages");
        EXPECT_TRUE(Enabled(h, 1220));
        EXPECT_TRUE(Checked(h, 1428));
        EXPECT_FALSE(Enabled(h, 1401));  // renaming is moot when fields are flattened
        EXPECT_TRUE(Enabled(h, 1151));
        EXPECT_FALSE(Enabled(h, 1152));
        EXPECT_FALSE(Enabled(h, 1150));
        WritePng(h, dir, "merge_documents.png");
      })
      .Select(1141, 0)
      .Call([](HWND h) {
        EXPECT_FALSE(Enabled(h, 1151));
        EXPECT_TRUE(Enabled(h, 1152));
        EXPECT_TRUE(Enabled(h, 1143));
      })
      .Select(1145, "Append Pages")
      .Check(1428, false)
      .Check(1176)
      .Call([](HWND h) {
        EXPECT_FALSE(Enabled(h, 1220));
        EXPECT_TRUE(Enabled(h, 1401));
        EXPECT_TRUE(Enabled(h, 1150));
      })
      .Click(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);

  // "DoNotRememberFiles" at its default: the list starts empty, and so do
  // the buttons that need an input.
  win::WriteProfileString("MergeSettings", "DoNotRememberFiles", nullptr);
  CDlgCombineDocuments fresh(nullptr, &job);
  AnswerDialog(143)
      .Call([](HWND h) {
        EXPECT_EQ(ListCount(h), 0);
        for (int id : {IDOK, 1155, 1143, 1144, 1153, 1025, 1026, 1027, 1151, 1152}) EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_TRUE(Enabled(h, 1142));
      })
      .Click(IDCANCEL);
  fresh.DoModal();
  EXPECT_EQ(job.Inputs.GetSize(), 0);
}

TEST_F(MergeDocumentsDialogTest, ListEditsWorkOnTheJobAndStayAfterCancel) {
  std::vector<std::string> files;
  for (const char* name : {"c.pdf", "d.pdf", "e.pdf", "B.pdf", "a.pdf"}) files.push_back(Pdf(name, 1, "X"));
  MergeCommand& global = GetGlobalMergeCommand();
  global.Inputs.RemoveAll();
  global.AddInput(Input(files[0]));
  global.AddInput(Input(files[1]));
  std::string unreadable = dir / "locked.pdf";
  testsupport::WriteFile(unreadable, "%PDF-1.4 nothing");

  CDlgCombineDocuments dialog;
  AnswerDialog(143)
      // Three files while the second input is selected: inputs 3, 4, 5.
      .Select(1141, 1)
      .Click(1142)
      .Call([](HWND h) {
        EXPECT_EQ(ListCount(h), 5);
        EXPECT_EQ(SelectedRow(h), 4);
        EXPECT_EQ(ListText(h, 2, 0), "3 : e.pdf");
        EXPECT_EQ(ListText(h, 4, 0), "5 : a.pdf");
      })
      .Click(1026)
      .Call([](HWND h) {
        // Code units: upper case before lower case.
        EXPECT_EQ(ListText(h, 0, 0), "1 : B.pdf");
        EXPECT_EQ(ListText(h, 1, 0), "2 : a.pdf");
      })
      .Click(1027)
      .Call([](HWND h) { EXPECT_EQ(ListText(h, 0, 0), "1 : e.pdf"); })
      .Select(1141, 1)
      .Click(1151)
      .Call([](HWND h) {
        EXPECT_EQ(ListText(h, 0, 0), "1 : d.pdf");
        EXPECT_EQ(SelectedRow(h), 0);
      })
      .Click(1152)
      .Click(1153)
      .Call([](HWND h) {
        EXPECT_EQ(ListText(h, 1, 0), "2 : d.pdf");
        EXPECT_EQ(ListText(h, 2, 0), "3 : d.pdf");
      })
      .Click(1143)
      .Click(IDCANCEL);
  AnswerFileDialog({files[2], unreadable, files[3], files[4]});
  AnswerDialog(215)
      .Call([&](HWND h) {
        std::string text = RichText(h, 1388);
        EXPECT_NE(text.find("do not allow merging of the following 1 document(s):"), std::string::npos) << text;
        EXPECT_NE(text.find("locked.pdf"), std::string::npos) << text;
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(Names(global), (std::vector<std::string>{"e.pdf", "d.pdf", "c.pdf", "a.pdf", "B.pdf"}));
  EXPECT_EQ(ToNarrow(global.Inputs[3].BookmarkTitle), CStringA("a.pdf"));

  // Remove all asks first: "no" keeps the list, "yes" empties it.
  CDlgCombineDocuments again;
  AnswerDialog(143).Click(1025).Call([](HWND h) { EXPECT_EQ(ListCount(h), 5); }).Click(1025).Click(IDCANCEL);
  AnswerMessageBox(IDNO, "remove all input files");
  AnswerMessageBox(IDYES, "remove all input files");
  again.DoModal();
  EXPECT_EQ(global.Inputs.GetSize(), 0);
}

TEST_F(MergeDocumentsDialogTest, RefusalsOnOk) {
  std::string a = Pdf("a.pdf", 2, "A");
  struct Case {
    const char* what;
    bool withInput, batch, saveToFile;
    int mode;
    const char* refusal;
  } cases[] = {
      {"no input", false, false, false, 0, "You need to select at least one document for merging."},
      {"no output name", true, false, true, 0, "Please specify output file name."},
      {"batch needs a name", true, true, false, 0, "Please specify output file name."},
      {"portfolio mode", true, false, false, 2, "Please select a merge operation to perform."},
  };
  for (const Case& c : cases) {
    ClearShown();
    MergeCommand local;
    if (c.withInput) local.AddInput(Input(a));
    win::WriteProfileInt("MergeSettings", "MergeOperation", c.mode);
    CDlgCombineDocuments dialog(nullptr, &local);
    dialog.BatchMode = c.batch;
    auto& answer = AnswerDialog(143);
    if (c.mode == 2) answer.Call([](HWND h) { EXPECT_EQ(ComboSelection(h, 1145), ""); });
    answer.Check(1176, c.saveToFile).SetText(1174, "");
    // OK is disabled without inputs; Save runs the same checks.
    answer.Click(c.withInput ? IDOK : 1148).Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
    EXPECT_TRUE(Shown(c.refusal)) << c.what;
    if (c.batch) {
      EXPECT_FALSE(local.OpenInViewer);
    }
  }
}

TEST_F(MergeDocumentsDialogTest, ProfilesAndSettingsLoadBackEqual) {
  std::string a = Pdf("a.pdf", 3, "A"), b = Pdf("b.pdf", 2, "B");
  std::string profile = dir / "mine.ams";
  std::string output = dir / "merged.pdf";
  job.AddInput(Input(a, "First"));
  job.AddInput(Input(b, "Second"));
  job.Properties.m_title = "Joined";
  CDlgCombineDocuments first(nullptr, &job);
  AnswerDialog(143)
      .Select(1145, "Interleave Pages")
      .Check(1173)
      .Check(1220, false)
      .Check(1428, false)
      .Check(1401)
      .Check(1176)
      .SetText(1174, output)
      .Click(1148)
      .Click(1148)
      .Click(IDCANCEL);
  AnswerFileDialog({profile});
  AnswerFileDialog({dir / "missing/folder/x.ams"});
  first.DoModal();
  ASSERT_TRUE(testsupport::FileExists(profile));
  EXPECT_TRUE(Shown("Merge settings could not be saved into the selected file."));

  // A fresh job, after the profile section was written anew: loading the
  // file gives the same job.
  win::WriteProfileInt("MergeSettings", "MergeOperation", 0);
  MergeCommand loaded;
  CDlgCombineDocuments second(nullptr, &loaded);
  AnswerDialog(143)
      .Call([](HWND h) { EXPECT_EQ(ComboSelection(h, 1145), "Append Pages"); })
      .Click(1149)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboSelection(h, 1145), "Interleave Pages");
        EXPECT_TRUE(Checked(h, 1173));
        EXPECT_FALSE(Checked(h, 1428));
        EXPECT_TRUE(Checked(h, 1176));
        EXPECT_EQ(Text(h, 1174), output);
        EXPECT_EQ(ListCount(h), 2);
      })
      .Click(1149)
      .Click(IDCANCEL);
  AnswerFileDialog({profile});
  testsupport::WriteFile(dir / "junk.ams", "junk");
  AnswerFileDialog({dir / "junk.ams"});
  second.DoModal();
  EXPECT_TRUE(Shown("Can't load merge settings from a file. File is invalid."));
  // Both jobs written the same way give the same bytes.
  std::string paths[2] = {dir / "written.ams", dir / "read.ams"};
  const MergeCommand* jobs[2] = {&job, &loaded};
  for (int i = 0; i < 2; ++i) {
    ASCab cab = ASCabNew();
    ASSERT_TRUE(jobs[i]->SaveToCab(cab));
    ASSERT_TRUE(WriteCabToFile(paths[i].c_str(), cab));
    ASCabDestroy(cab);
  }
  EXPECT_EQ(testsupport::ReadFile(paths[0]), testsupport::ReadFile(paths[1]));

  // The section was written on Cancel and is read by a fresh dialog.
  std::string ini = testsupport::ReadFile(win::ProfilePath());
  EXPECT_NE(ini.find("[MergeSettings]"), std::string::npos);
  MergeCommand restarted;
  CDlgCombineDocuments third(nullptr, &restarted);
  AnswerDialog(143).Click(IDCANCEL);
  third.DoModal();
  EXPECT_EQ(restarted.MergeMode, 1);
  EXPECT_TRUE(restarted.PadToEvenPages);
  EXPECT_FALSE(restarted.FlattenForms);
  EXPECT_TRUE(restarted.SaveToFile);
  EXPECT_EQ(restarted.OutputFilePath, W(output));
}

TEST_F(MergeDocumentsDialogTest, InputListExportAndImportThroughTheButtons) {
  std::string a = Pdf("a.pdf", 5, "A");
  std::filesystem::create_directories(dir / "scans");
  CCombineEntry ranged = Input(a, "Chapter A");
  ranged.StartPage = 1;
  ranged.LastPage = 3;
  job.AddInput(ranged);
  CCombineEntry folder = Input(dir / "scans");
  folder.IncludeSubfolders = true;
  job.AddInput(folder);
  std::string list = dir / "list.txt";
  CDlgCombineDocuments first(nullptr, &job);
  AnswerDialog(143).Click(1155).Click(IDCANCEL);
  AnswerFileDialog({list});
  first.DoModal();

  MergeCommand fresh;
  testsupport::WriteFile(dir / "bad.txt", "missing.pdf,1,2\n");
  CDlgCombineDocuments second(nullptr, &fresh);
  AnswerDialog(143)
      .Click(1154)
      .Call([](HWND h) {
        EXPECT_EQ(Rows(h), (std::vector<std::string>{"1 : a.pdf | Pages 2 to 4", "2 : Folder \"scans\" | All Pages"}));
      })
      .Click(1154)
      .Click(IDCANCEL);
  AnswerFileDialog({list});
  AnswerFileDialog({dir / "bad.txt"});
  AnswerDialog(148).Call([](HWND h) { EXPECT_NE(Text(h, 1187).find("bad.txt"), std::string::npos); }).Click(IDOK);
  second.DoModal();
  EXPECT_TRUE(Shown("No new documents have been added."));
  ASSERT_EQ(fresh.Inputs.GetSize(), 2);
  EXPECT_EQ(fresh.Inputs[0].BookmarkTitle, CStringW(u"Chapter A"));
  EXPECT_TRUE(fresh.Inputs[1].IncludeSubfolders);
}

TEST_F(MergeDocumentsDialogTest, MergeSetUpThroughTheDialogs) {
  std::string a = Pdf("a.pdf", 4, "A"), b = Pdf("b.pdf", 2, "B");
  std::filesystem::create_directories(dir / "folder");
  Pdf("folder/f1.pdf", 1, "F");
  Pdf("folder/f2.pdf", 2, "G");
  std::string before = testsupport::ReadFile(a) + testsupport::ReadFile(b);
  std::string output = dir / "out.pdf";

  CDlgCombineDocuments dialog(nullptr, &job);
  AnswerDialog(143)
      .Click(1142)
      .Click(1142)
      .Click(1146)
      .Select(1141, 1)
      .Click(1144)
      .Click(1442)
      .Select(1145, "Append Pages")
      .Check(1176)
      .SetText(1174, output)
      .Click(IDOK);
  // a.pdf: pages 2 to 3 with its title; b.pdf: all, bookmarked "Part B".
  AnswerFileDialog({a});
  AnswerDialog(144).Check(1152, false).SetText(1033, "2").SetText(1034, "3").SetText(1184, "Part A").Click(IDOK);
  AnswerFileDialog({b});
  AnswerDialog(144).Click(IDOK);
  AnswerFolderDialog(dir / "folder");
  AnswerDialog(146).Check(1178).Click(IDOK);
  AnswerDialog(144).SetText(1184, "Part B").Click(IDOK);
  AnswerDialog(271).Check(1443).SetText(1448, "Contents").Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(job.Inputs.GetSize(), 3);
  EXPECT_TRUE(job.CreateTOC);
  EXPECT_EQ(job.TOCBookmark, CStringW(u"Contents"));

  ASSERT_TRUE(job.Run(false)) << Join(job.Messages);
  QpdfChecks(output);
  std::string order = Order(output);
  EXPECT_NE(order.find("A2 A3 B1 B2 F1 G1 G2"), std::string::npos) << order;
  std::string outline = Outline(output);
  EXPECT_NE(outline.find("Contents@1"), std::string::npos) << outline;
  EXPECT_NE(outline.find("Part A@"), std::string::npos) << outline;
  EXPECT_NE(outline.find("Part B@"), std::string::npos) << outline;
  EXPECT_EQ(testsupport::ReadFile(a) + testsupport::ReadFile(b), before);
}

TEST_F(MergeDocumentsDialogTest, EachInputKindOpensItsOwnSettings) {
  std::string a = Pdf("a.pdf", 4, "A");
  testsupport::WriteFile(dir / "letter.docx", "words");
  std::filesystem::create_directories(dir / "scans");
  job.AddInput(Input(dir / "letter.docx"));
  job.AddInput(Input(dir / "scans"));
  job.AddInput(Input(a));
  job.Properties.m_author = "Ann";
  job.BookmarksFitType = 1;
  CDlgCombineDocuments dialog(nullptr, &job);
  AnswerDialog(143)
      .Call([](HWND h) {
        NMTTDISPINFOA tip{};
        tip.hdr = NMHDR{GetDlgItem(h, 1025), 1025, UINT(TTN_NEEDTEXT)};
        SendMessageA(h, WM_NOTIFY, 1025, reinterpret_cast<LPARAM>(&tip));
        ASSERT_NE(tip.lpszText, nullptr);
        EXPECT_STREQ(tip.lpszText, "Remove all input files");
      })
      .Select(1145, "Interleave Pages")
      .Select(1141, 0)
      .Click(1144)  // a Word document has no page range here
      .Select(1141, 1)
      .Click(1144)
      .Select(1141, 2)
      .Call([](HWND h) {
        NMHDR activate{GetDlgItem(h, 1141), 1141, UINT(LVN_ITEMACTIVATE)};
        SendMessageA(h, WM_NOTIFY, 1141, reinterpret_cast<LPARAM>(&activate));
      })
      .Click(1028)
      .Click(1146)
      .Click(1443)
      .Check(1176)
      .SetText(1174, "")
      .Click(1150)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 1174), dir / "chosen.pdf"); })
      .Click(IDCANCEL);
  AnswerDialog(273).Click(IDCANCEL);
  AnswerFileDialog({dir / "chosen.pdf"});
  AnswerDialog(146).Check(1179).Click(IDOK);
  AnswerDialog(144)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, 1262)); })
      .SetText(1262, "2")
      .Click(IDOK);
  AnswerDialog(152)
      .Call([](HWND h) {
        EXPECT_EQ(Text(h, 1195), "Ann");
        EXPECT_EQ(ComboSelection(h, 1235), "Fit Page");
      })
      .SetText(1194, "Book")
      .Select(1235, "Actual Size")
      .Click(IDOK);
  // A folder whose settings are cancelled is not added.
  AnswerFolderDialog(dir / "scans");
  AnswerDialog(146).Click(IDCANCEL);
  dialog.DoModal();
  ASSERT_EQ(job.Inputs.GetSize(), 3);
  EXPECT_TRUE(job.Inputs[1].IncludeSubfolders);
  EXPECT_EQ(job.Inputs[2].NumPagesPerInsert, 2);
  EXPECT_EQ(job.Properties.m_title, CStringA("Book"));
  EXPECT_EQ(job.BookmarksFitType, 4);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

}  // namespace
