// Dialogs of the class library driven through the scripted responder:
// message maps, data exchange, reflection, modal runs that never wait,
// message boxes, file dialogs and the answers-file format.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "win/Responder.h"

namespace {

// These numbers repeat the ids written in kTemplate and must change together with them: 9001 is
// the template CDlgTestSettings loads, 1001 to 1006 are its controls.
constexpr int kDlg = 9001;
constexpr int kName = 1001, kCopies = 1002, kSecure = 1003, kPaper = 1004, kList = 1005, kAsk = 1006;

// Controls 1002, 1004, 1005 and 1006 carry no name, so answers must call them by number. Names,
// ids and their order here also show up in the error text that
// UnusableAnswerIsReportedAndTheDialogCancelled expects, so adding a name or moving a control
// breaks that test.
const char* kTemplate = R"({
  "id": 9001, "name": "IDD_TEST_SETTINGS", "caption": "Test Settings", "rect": [0, 0, 220, 160],
  "controls": [
    {"id": 1001, "name": "IDC_NAME", "class": "Edit", "style": ["WS_TABSTOP", "ES_AUTOHSCROLL"], "rect": [7, 7, 120, 14]},
    {"id": 1002, "class": "Edit", "style": ["WS_TABSTOP"], "rect": [7, 25, 40, 14]},
    {"id": 1003, "name": "IDC_SECURE", "class": "Button", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "text": "Secure", "rect": [7, 43, 80, 10]},
    {"id": 1004, "class": "ComboBox", "style": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [7, 57, 80, 60]},
    {"id": 1005, "class": "listview", "style": ["LVS_REPORT", "WS_BORDER"], "rect": [100, 25, 110, 60]},
    {"id": 1006, "class": "Button", "text": "Ask...", "rect": [100, 90, 50, 14]},
    {"id": 1, "name": "IDOK", "class": "Button", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "text": "OK", "rect": [106, 139, 50, 14]},
    {"id": 2, "name": "IDCANCEL", "class": "Button", "style": ["WS_TABSTOP"], "text": "Cancel", "rect": [163, 139, 50, 14]}
  ]})";

// A list control that handles its own selection changes (reflection) and
// lets the parent see clicks too.
class CSelfList : public CListCtrl {
 public:
  // Both counters only grow. A test compares them with the parent's own counters to tell who
  // received a notice.
  int changes = 0;
  int clicks = 0;

 protected:
  afx_msg void OnItemChanged(NMHDR*, LRESULT*) { ++changes; }
  afx_msg BOOL OnClick(NMHDR*, LRESULT*) {
    ++clicks;
    return FALSE;  // the parent hears of it as well
  }
  DECLARE_MESSAGE_MAP()
};

// The two kinds of entry differ in who else hears the notice. The plain reflect entry counts as
// handled, so the parent's LVN_ITEMCHANGED entry is not run; with the _EX entry the handler's
// result decides, and FALSE from OnClick lets the parent's NM_CLICK entry run too.
BEGIN_MESSAGE_MAP(CSelfList, CListCtrl)
ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, &CSelfList::OnItemChanged)
ON_NOTIFY_REFLECT_EX(NM_CLICK, &CSelfList::OnClick)
END_MESSAGE_MAP()

class CDlgTestSettings : public CDialog {
 public:
  CDlgTestSettings() : CDialog(kDlg) {}
  // The starting values must pass the checks in DoDataExchange (at most 10 characters, 1 to 99
  // copies), because some tests press OK without touching the fields.
  CStringA m_name = "draft";
  int m_copies = 1;
  int m_secure = 0;
  int m_paper = 0;
  int nameChanges = 0;
  int parentItemChanges = 0;
  int parentClicks = 0;
  // Button chosen in the question OnAsk puts; 0 until that handler has run.
  int answer = 0;
  // When true, OnCancel does nothing, so Cancel alone cannot end the modal run.
  bool refuseCancel = false;
  // Gets its window from DDX_Control in the exchange and lets go of it again when the dialog is
  // destroyed.
  CSelfList m_list;

 protected:
  // Runs in both directions: members to controls when the dialog opens, controls to members on OK.
  // Each DDV check directly follows the DDX call of its own control, since a failed check refers
  // to the control exchanged last.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kName, m_name);
    DDV_MaxChars(dx, m_name, 10);
    DDX_Text(dx, kCopies, m_copies);
    DDV_MinMaxInt(dx, m_copies, 1, 99);
    DDX_Check(dx, kSecure, m_secure);
    DDX_CBIndex(dx, kPaper, m_paper);
    DDX_Control(dx, kList, m_list);
  }
  // The order matters. The combo box needs its strings before the base call, because the exchange
  // made there selects entry m_paper, and the list needs the base call first, because only the
  // exchange ties m_list to a window.
  BOOL OnInitDialog() override {
    CComboBox* paper = reinterpret_cast<CComboBox*>(GetDlgItem(kPaper));
    for (const char* p : {"A4", "Letter", "Legal"}) paper->AddString(p);
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, "File", LVCFMT_LEFT, 100);
    m_list.InsertItem(0, "a.pdf");
    m_list.InsertItem(1, "b.pdf");
    nameChanges = 0;  // the exchange above set the text
    return TRUE;
  }
  // Skipping the base call leaves the dialog open, which is how a dialog that refuses Cancel is
  // played.
  void OnCancel() override {
    if (!refuseCancel) CDialog::OnCancel();
  }
  afx_msg void OnNameChange() { ++nameChanges; }
  // Opens a second modal question while the dialog's own answer is still being carried out, so the
  // message box answer is taken in the middle of the dialog's actions.
  afx_msg void OnAsk() { answer = AfxMessageBox("Do you want to clear input file list?", MB_YESNO | MB_ICONQUESTION); }
  afx_msg void OnListChanged(NMHDR*, LRESULT*) { ++parentItemChanges; }
  afx_msg void OnListClick(NMHDR*, LRESULT*) { ++parentClicks; }
  DECLARE_MESSAGE_MAP()
};

// The entry for LVN_ITEMCHANGED is expected to stay idle: CSelfList handles that notice itself,
// and parentItemChanges must remain 0.
BEGIN_MESSAGE_MAP(CDlgTestSettings, CDialog)
ON_EN_CHANGE(kName, &CDlgTestSettings::OnNameChange)
ON_BN_CLICKED(kAsk, &CDlgTestSettings::OnAsk)
ON_NOTIFY(LVN_ITEMCHANGED, kList, &CDlgTestSettings::OnListChanged)
ON_NOTIFY(NM_CLICK, kList, &CDlgTestSettings::OnListClick)
END_MESSAGE_MAP()

bool Logged(const std::string& part) {
  // True if any log line contains the text. Lines written earlier in the same test count as well,
  // so a test that expects something to be absent has to clear the log first.
  const auto& log = win::responder::Log();
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Gives each test the settings template and an empty answer queue, and fails a test that leaves an
// answer unused. Tests therefore queue exactly as many answers as their dialogs and boxes take.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(win::RegisterDialogTemplateJson(kTemplate, &error)) << error;
    win::responder::Clear();
  }
  void TearDown() override {
    // Counted before Clear empties the queue, or leftovers would go unnoticed.
    EXPECT_EQ(win::responder::PendingAnswers(), 0u) << "answers left unused";
    win::responder::Clear();
    win::PumpMessages(nullptr, 100000);
  }
};

TEST_F(Dialogs, AnsweredDialogExchangesItsData) {
  // The answer is queued before DoModal, which takes it and performs the actions in the order
  // written. Click(IDOK) comes last because it ends the dialog.
  win::responder::AnswerDialog("IDD_TEST_SETTINGS")
      .SetText("IDC_NAME", "Invoice")
      .SetText(kCopies, "3")
      .Check("IDC_SECURE")
      .Select(kPaper, "Legal")
      .Select(kList, 1)
      .Click(IDOK);
  CDlgTestSettings dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_name, "Invoice");
  EXPECT_EQ(dlg.m_copies, 3);
  EXPECT_EQ(dlg.m_secure, 1);
  // "Legal" was added third, after "A4" and "Letter", so its index is 2.
  EXPECT_EQ(dlg.m_paper, 2);
  // Only the scripted SetText counts; the change made by filling in "draft" was reset in
  // OnInitDialog.
  EXPECT_EQ(dlg.nameChanges, 1);
  // The list handled its own selection notices; clicks went to both.
  EXPECT_GT(dlg.m_list.changes, 0);
  EXPECT_EQ(dlg.parentItemChanges, 0);
  // Selecting row 1 through the answer also acts as a single click, which OnClick counts and
  // passes on to the parent.
  EXPECT_EQ(dlg.m_list.clicks, 1);
  EXPECT_EQ(dlg.parentClicks, 1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);  // the window is gone, the object let go of it
  EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);
}

TEST_F(Dialogs, InvalidEntryKeepsTheDialogOpen) {
  // 300 is outside 1 to 99, so OK shows the range message and the dialog stays open. With no
  // action left, the responder then cancels it, hence IDCANCEL and both log lines.
  win::responder::AnswerDialog(kDlg).SetText(kCopies, "300").Click(IDOK);
  CDlgTestSettings dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(Logged("Please enter an integer between 1 and 99."));
  EXPECT_TRUE(Logged("has no answer left: cancelled"));
}

TEST_F(Dialogs, UnansweredDialogIsCancelledAndNeverWaits) {
  CDlgTestSettings dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(Logged("dialog 9001 (IDD_TEST_SETTINGS) \"Test Settings\" shown (no answer queued)"));

  // Even a dialog that refuses Cancel is ended.
  CDlgTestSettings stubborn;
  stubborn.refuseCancel = true;
  // OnCancel returns without ending the dialog, so the responder has to end it itself; the result
  // is still IDCANCEL.
  EXPECT_EQ(stubborn.DoModal(), IDCANCEL);
  EXPECT_TRUE(Logged("stayed open on Cancel: ended with IDCANCEL"));
}

TEST_F(Dialogs, UnusableAnswerIsReportedAndTheDialogCancelled) {
  // The unknown control makes the first action unusable, and the Click(IDOK) behind it is dropped.
  // The dialog is thus cancelled instead of being accepted with only part of its answer applied.
  win::responder::AnswerDialog(kDlg).SetText(4242, "x").Click(IDOK);
  CDlgTestSettings dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The message lists what the dialog has, so the answer can be mended.
  EXPECT_TRUE(
      Logged("answer 1 not usable: the dialog has no control 4242; its controls are IDC_NAME (1001), 1002, "
             "IDC_SECURE (1003), 1004, 1005, 1006, IDOK (1), IDCANCEL (2); the 1 answer(s) after it are "
             "dropped"));
}

TEST_F(Dialogs, QuestionsInsideADialogTakeTheirAnswers) {
  win::responder::AnswerMessageBox(IDOK, "never shown");  // not offered by a yes/no box
  // An answer is used only if the box offers its button and its text matches. The Yes/No box
  // passes over the IDOK entry queued first and takes this one, since its question contains "clear
  // input".
  win::responder::AnswerMessageBox(IDYES, "clear input");
  win::responder::AnswerDialog(kDlg).Click(kAsk).Click(IDOK);
  CDlgTestSettings dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.answer, IDYES);
  // Without an answer a question is answered No; an OK box needs none.
  EXPECT_EQ(AfxMessageBox("Delete all?", MB_YESNO), IDNO);
  // With no usable answer the box takes its Cancel button if it has one; the Yes/No box above has
  // none and falls back to No.
  EXPECT_EQ(AfxMessageBox("Stop?", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(AfxMessageBox("Done."), IDOK);
  EXPECT_TRUE(Logged("Delete all? -> IDNO (no answer: cancelled)"));
  // "never shown" stays queued until a box with OK matches it.
  EXPECT_EQ(AfxMessageBox("this was never shown before", MB_OKCANCEL), IDOK);
}

// Cancel on a dialog made with Create hides the window but does not destroy it. The handle stays
// valid until DestroyWindow, which also resets m_hWnd.
TEST_F(Dialogs, ModelessCancelOnlyHides) {
  CDlgTestSettings dlg;
  ASSERT_TRUE(dlg.Create(kDlg));
  dlg.ShowWindow(SW_SHOW);
  ASSERT_TRUE(win::UserClick(::GetDlgItem(dlg.m_hWnd, IDCANCEL)));
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
  EXPECT_FALSE(dlg.IsWindowVisible());
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(Dialogs, SaveDialogAsksBeforeReplacing) {
  testsupport::TempDir dir;
  std::string existing = dir / "report.txt";
  testsupport::WriteFile(existing, "old");
  // The answers are used in turn: the existing file is chosen, the replace question is answered
  // No, and the dialog asks for a name again and takes "other". That name becomes other.txt, which
  // does not exist, so no second question follows.
  win::responder::AnswerFileDialog({existing});
  win::responder::AnswerMessageBox(IDNO, "already exists");
  win::responder::AnswerFileDialog({dir / "other"});
  CFileDialog save(FALSE, "txt", u"report.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "Text Document (*.txt)|*.txt|All Files (*.*)|*.*||");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(ToUtf8(save.GetPathName().GetString()), dir / "other.txt");  // default extension added
  EXPECT_EQ(ToUtf8(save.GetFileExt().GetString()), "txt");
  EXPECT_TRUE(Logged("report.txt already exists."));
  // The dialog only picks a name; it must not touch the file.
  EXPECT_EQ(testsupport::ReadFile(existing), "old");

  CFileDialog open(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  EXPECT_EQ(open.DoModal(), IDCANCEL);  // no answer
}

// Names beyond ASCII keep every character from the answer to GetPathName
// (wide) and to the caller's buffer (UTF-8), and the initial name reaches
// the buffer whole; an existing such file is found for the replace prompt.
TEST_F(Dialogs, FileDialogNamesBeyondAsciiRoundTrip) {
  // The names differ in length between UTF-16 and UTF-8, so a size counted in the wrong unit would
  // cut them: the first has 6 units and 8 bytes, the second 3 and 9, and the last 9 and 11, its
  // final character being a surrogate pair.
  for (const std::u16string name : {u"r\u00e9sum\u00e9", u"\u65e5\u672c\u8a9e", u"launch \U0001F680"}) {
    testsupport::TempDir dir;
    const std::string path = dir / (ToUtf8(name) + ".txt");
    testsupport::WriteFile(path, "old");
    // The answer leaves out the extension. The default "txt" completes it to the file just
    // written, which is what brings up the replace question.
    win::responder::AnswerFileDialog({dir / ToUtf8(name)});
    win::responder::AnswerMessageBox(IDYES, "already exists");
    const std::u16string initial = name + u".txt";
    CFileDialog save(FALSE, "txt", initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    // Before the run the buffer holds the initial name alone; after it, the full path checked at
    // the end of the loop.
    EXPECT_STREQ(save.m_ofn.lpstrFile, ToUtf8(initial).c_str());
    ASSERT_EQ(save.DoModal(), IDOK) << ToUtf8(name);
    EXPECT_TRUE(Logged(ToUtf8(initial) + " already exists.")) << ToUtf8(name);
    EXPECT_EQ(std::u16string(save.GetPathName().GetString()), FromUtf8(path));
    EXPECT_EQ(std::u16string(save.GetFileName().GetString()), initial);
    EXPECT_EQ(std::u16string(save.GetFileTitle().GetString()), name);
    EXPECT_STREQ(save.m_ofn.lpstrFile, path.c_str());
  }
}

TEST_F(Dialogs, AnswersFileQueuesEverythingOrNothing) {
  testsupport::TempDir dir;
  std::string good = dir / "answers.json";
  testsupport::WriteFile(good, R"({
    "dialogs": [ {"dialog": "IDD_TEST_SETTINGS",
                  "actions": [ {"set": "IDC_NAME", "text": "Ünïcode"}, {"check": 1003, "state": false},
                               {"select": 1004, "index": 1}, {"click": "IDOK"} ]} ],
    "messages": [ "IDYES", {"answer": "no", "contains": "replace"} ],
    "files": [ ["/tmp/a.pdf", "/tmp/b.pdf"] ],
    "folders": [ "/tmp/out" ]
  })");
  std::string error;
  ASSERT_TRUE(win::responder::LoadAnswersFile(good, &error)) << error;
  // One dialog, two messages, one file choice and one folder make 5. A dialog's actions are not
  // counted singly, and the two paths in "files" are one choice.
  EXPECT_EQ(win::responder::PendingAnswers(), 5u);
  CDlgTestSettings dlg;
  // Starts checked, so the 0 expected below can only come from the answer's "state": false.
  dlg.m_secure = 1;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_name, "Ünïcode");
  EXPECT_EQ(dlg.m_secure, 0);
  EXPECT_EQ(dlg.m_paper, 1);
  EXPECT_EQ(AfxMessageBox("Do you want to replace it?", MB_YESNO), IDYES);  // first usable answer
  // No is also what an unanswered Yes/No box returns, so this line alone does not show that the
  // queued answer was used. The counts of 0 in the loop below do, which also means "replace" has
  // to match "Replace?" regardless of case.
  EXPECT_EQ(AfxMessageBox("Replace?", MB_YESNO), IDNO);
  CFileDialog open(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT);
  ASSERT_EQ(open.DoModal(), IDOK);
  POSITION pos = open.GetStartPosition();
  EXPECT_EQ(ToUtf8(open.GetNextPathName(pos).GetString()), "/tmp/a.pdf");
  EXPECT_EQ(ToUtf8(open.GetNextPathName(pos).GetString()), "/tmp/b.pdf");
  // The position becomes null once the last of the two names has been handed out.
  EXPECT_EQ(pos, nullptr);
  BROWSEINFOA bi;
  char display[MAX_PATH] = {};
  // Receives only the folder's last part, "out"; the full path comes from the returned item list.
  bi.pszDisplayName = display;
  PIDLIST_ABSOLUTE folder = SHBrowseForFolderA(&bi);
  ASSERT_NE(folder, nullptr);
  char path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDListA(folder, path));
  EXPECT_STREQ(path, "/tmp/out");
  EXPECT_STREQ(display, "out");
  // The caller owns the item list and must free it.
  CoTaskMemFree(folder);

  // Each text breaks one rule of the answers format, and the message is a part of the error it
  // must give.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"[1]", "not a JSON object"},
      {R"({"dialog": []})", "unknown section \"dialog\""},
      {R"({"messages": ["IDMAYBE"]})", "unknown button \"IDMAYBE\""},
      {R"({"dialogs": [{"dialog": 9001, "actions": [{"press": 1}]}]})", "unknown action"},
      {R"({"dialogs": [{"dialog": 9001, "actions": [{"set": 1001}]}]})", "\"set\" needs a \"text\""},
      {R"({"dialogs": [{"dialog": 9001, "actions": [{"set": 1001, "row": 2, "text": "x"}]}]})",
       "needs a \"row\" and a \"column\""},
      {R"({"messages": ["IDYES"], "files": [3]})", "each entry of \"files\""},
  };
  for (const auto& b : bad) {
    std::string why;
    // The last case matters most: its "messages" section is valid and comes before the bad "files"
    // entry, yet its IDYES must not be queued either.
    EXPECT_FALSE(win::responder::LoadAnswersJson(b.text, &why)) << b.text;
    EXPECT_NE(why.find(b.message), std::string::npos) << why;
    EXPECT_EQ(win::responder::PendingAnswers(), 0u) << b.text;  // nothing from a bad file
  }
}

TEST_F(Dialogs, PropertySheetPagesExchangeOnOk) {
  std::string error;
  ASSERT_TRUE(win::RegisterDialogTemplateJson(R"({"id": 9002, "caption": "General", "rect": [0,0,150,60],
      "controls": [{"id": 1101, "class": "Edit", "style": ["WS_TABSTOP"], "rect": [7,7,100,14]}]})",
                                              &error))
      << error;
  ASSERT_TRUE(win::RegisterDialogTemplateJson(R"({"id": 9003, "caption": "Security", "rect": [0,0,150,80],
      "controls": [{"id": 1102, "class": "Button", "style": ["BS_AUTOCHECKBOX"], "text": "Encrypt", "rect": [7,7,100,10]}]})",
                                              &error))
      << error;
  // The pages are declared before the sheet and so outlive it, which is needed because AddPage
  // keeps pointers to them.
  struct Page1 : CPropertyPage {
    Page1() : CPropertyPage(9002) {}
    CStringA title = "x";
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1101, title); }
  } general;
  struct Page2 : CPropertyPage {
    Page2() : CPropertyPage(9003) {}
    int encrypt = 0;
    void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 1102, encrypt); }
  } security;
  CPropertySheet sheet("Output Options");
  sheet.AddPage(&general);
  sheet.AddPage(&security);
  // The sheet has no template name, so its caption identifies it. Page one is active at first and
  // its field can be set directly; the Security tab has to be selected before control 1102 on it
  // is used.
  win::responder::AnswerDialog("Output Options")
      .SetText(1101, "Quarterly")
      .Select(AFX_IDC_TAB_CONTROL, "Security")
      .Check(1102)
      .Click(IDOK);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // The General page is no longer the active one when OK is clicked, but its field is still
  // collected.
  EXPECT_EQ(general.title, "Quarterly");
  EXPECT_EQ(security.encrypt, 1);
}

// An answer calls a control by the name the dialog's own templates give it:
// another dialog may give the same name another number, a sheet names its
// tab control, and a control the dialog's code makes is named by its
// template's "madeByCode".
TEST_F(Dialogs, AnswersCallControlsByTheNamesOfTheirOwnDialog) {
  std::string error;
  // Control 1150 is not created from the template. "madeByCode" only gives it a name that answers
  // can use; the page makes the window itself.
  ASSERT_TRUE(win::RegisterDialogTemplateJson(R"({"id": 9005, "name": "IDD_TEST_GENERAL", "caption": "General",
      "rect": [0,0,150,60], "controls": [{"id": 1101, "name": "IDC_TITLE", "class": "Edit", "style": ["WS_TABSTOP"],
      "rect": [7,7,100,14]}], "madeByCode": [{"id": 1150, "name": "IDC_NOTE"}]})",
                                              &error))
      << error;
  ASSERT_TRUE(win::RegisterDialogTemplateJson(R"({"id": 9006, "name": "IDD_TEST_SECURITY", "caption": "Security",
      "rect": [0,0,150,80], "controls": [{"id": 1102, "name": "IDC_ENCRYPT", "class": "Button",
      "style": ["BS_AUTOCHECKBOX"], "text": "Encrypt", "rect": [7,7,100,10]}]})",
                                              &error))
      << error;
  // Read last, so a lookup over every template takes its number for IDC_TITLE.
  ASSERT_TRUE(win::RegisterDialogTemplateJson(R"({"id": 9007, "name": "IDD_TEST_OTHER", "rect": [0,0,150,60],
      "controls": [{"id": 1201, "name": "IDC_TITLE", "class": "Edit", "rect": [7,7,100,14]}]})",
                                              &error))
      << error;
  struct General : CPropertyPage {
    General() : CPropertyPage(9005) {}
    CStringA title, note;
    BOOL OnInitDialog() override {
      // The base call comes first and runs the opening exchange. The edit is then created as a
      // child of the page, and for a child window the menu argument carries the control id, here
      // 1150.
      CPropertyPage::OnInitDialog();
      ::CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 7, 30, 100, 14, m_hWnd,
                        reinterpret_cast<HMENU>(UINT_PTR(1150)), nullptr, nullptr);
      return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override {
      DDX_Text(dx, 1101, title);
      // Read only when saving: during the opening exchange the edit 1150 does not exist yet.
      if (dx->m_bSaveAndValidate) GetDlgItemText(1150, note);
    }
  } general;
  struct Security : CPropertyPage {
    Security() : CPropertyPage(9006) {}
    int encrypt = 0;
    void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 1102, encrypt); }
  } security;
  CPropertySheet sheet("Named Options");
  sheet.AddPage(&general);
  sheet.AddPage(&security);
  // IDC_TITLE has to mean 1101 here. Taken as 1201 from the template registered last, it would
  // name a control this sheet does not have, and the answer would be unusable.
  ASSERT_TRUE(win::responder::LoadAnswersJson(R"({"dialogs": [{"dialog": "Named Options", "actions": [
      {"set": "IDC_TITLE", "text": "Quarterly"}, {"set": "IDC_NOTE", "text": "typed"},
      {"select": "AFX_IDC_TAB_CONTROL", "text": "Security"}, {"check": "IDC_ENCRYPT"}, {"click": "IDOK"}]}]})",
                                              &error))
      << error;
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(general.title, "Quarterly");
  EXPECT_EQ(general.note, "typed");
  EXPECT_EQ(security.encrypt, 1);

  // A name the dialog lacks is reported with the names it has.
  win::responder::AnswerDialog("Named Options").Click("IDC_NONE");
  CPropertySheet again("Named Options");
  General general2;
  // Only the General page is added this time, so the names in the expected message are the sheet's
  // own controls and that page's two; IDC_ENCRYPT is absent.
  again.AddPage(&general2);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_TRUE(
      Logged("no control is named \"IDC_NONE\"; its controls are AFX_IDC_TAB_CONTROL (12320), "
             "ID_APPLY_NOW (12321), IDCANCEL (2), IDOK (1), IDC_TITLE (1101), IDC_NOTE (1150)"));

  // The three faults are an object where a list belongs, an entry without a name, and an id given
  // as a string.
  for (const char* bad : {R"({"id": 9008, "madeByCode": {}})", R"({"id": 9008, "madeByCode": [{"id": 1}]})",
                          R"({"id": 9008, "madeByCode": [{"id": "1", "name": "IDC_X"}]})"}) {
    win::DialogTemplate t;
    EXPECT_FALSE(win::ParseDialogTemplate(bad, &t, &error)) << bad;
    EXPECT_NE(error.find("madeByCode"), std::string::npos) << error;
  }
  // Removed so that later tests in this process do not meet two numbers for IDC_TITLE.
  for (int id : {9005, 9006, 9007}) win::UnregisterDialogTemplate(id);
}

// Nobody sees this host's screen: a dialog that reports (a list of results,
// a read-only text) has what it shows written to the log, so a script sees
// what a person would read. A dialog that asks (fields to type in, lists to
// choose from) is not repeated.
TEST_F(Dialogs, WhatAReportingDialogShowsIsLogged) {
  std::string error;
  ASSERT_TRUE(win::RegisterDialogTemplateJson(R"({"id": 9004, "name": "IDD_TEST_RESULTS", "caption": "Results",
      "rect": [0,0,200,120], "controls": [
      {"id": 1201, "class": "Static", "text": "Operation completed successfully.", "rect": [7,7,180,10]},
      {"id": 1202, "class": "listview", "style": ["LVS_REPORT", "WS_BORDER"], "rect": [7,20,180,60]},
      {"id": 1203, "class": "richedit", "style": ["ES_MULTILINE", "ES_READONLY"], "text": "line one\r\nline two", "rect": [7,82,180,20]},
      {"id": 1, "name": "IDOK", "class": "Button", "text": "OK", "rect": [140,104,50,14]}]})",
                                              &error))
      << error;
  struct Results : CDialog {
    Results() : CDialog(9004) {}
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      CListCtrl* list = reinterpret_cast<CListCtrl*>(GetDlgItem(1202));
      list->InsertColumn(0, "File", LVCFMT_LEFT, 100);
      list->InsertColumn(1, "Pages", LVCFMT_LEFT, 50);
      list->InsertItem(0, "part-1.pdf");
      list->SetItemText(0, 1, "2");
      list->InsertItem(1, "part-2.pdf");
      list->SetItemText(1, 1, "4");
      return TRUE;
    }
  } results;
  win::responder::AnswerDialog(9004).Click(IDOK);
  EXPECT_EQ(results.DoModal(), IDOK);
  const auto& log = win::responder::Log();
  auto at = std::find(log.begin(), log.end(), "dialog 9004 (IDD_TEST_RESULTS) \"Results\" shows:");
  // Also guards against a missing heading: find then returns end, the distance is 0, and the test
  // stops before the range below is formed. The 7 is the heading plus six lines.
  ASSERT_GE(log.end() - at, 7);
  std::vector<std::string> shown(at + 1, at + 7);
  // A list row becomes one line with its columns joined by tabs, the column titles first, and a
  // text with a line break becomes two lines. The OK button's text is not among them.
  EXPECT_EQ(shown, (std::vector<std::string>{"  Operation completed successfully.", "  File\tPages", "  part-1.pdf\t2",
                                             "  part-2.pdf\t4", "  line one", "  line two"}));

  // The settings dialog has fields and a list to choose from: not repeated.
  win::responder::ClearLog();
  CDlgTestSettings settings;
  // No answer is queued, so the dialog is shown and cancelled. Its list does hold a.pdf, so the
  // check below would notice if the contents were logged.
  settings.DoModal();
  EXPECT_FALSE(Logged("shows:"));
  EXPECT_FALSE(Logged("a.pdf"));
}

}  // namespace
