// The results dialog: the list of output files by name, further lines, the
// buttons shown only with something to open, the report choice, and the
// shell's "open" reached for the folder and the error log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "DialogIds.h"
#include "SplitDialogTestSupport.h"
#include "TestSupport.h"
#include "split/DlgSplitResults.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;

namespace {

using DlgSplitResultsTest = SplitDialogTest;

// Checks the results dialog: the rows of its list, the controls shown for what there is to open,
// and what reaches the system's opener. RecordingOpener places its own xdg-open at the front of
// PATH and must exist before a button is clicked. The first test follows both opening buttons
// through the opener's log; the second has nothing to open and reads back the report choice. Rows
// are fetched by messages to the list control, so a window handle within a scripted step is
// enough.
std::vector<std::string> ListRows(HWND dialog, int id) {
  std::vector<std::string> rows;
  HWND list = GetDlgItem(dialog, id);
  int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char buffer[512] = {};
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    rows.emplace_back(buffer);
  }
  return rows;
}

// Puts an xdg-open that records what it is asked to open first on PATH.
class RecordingOpener {
 public:
  // Members are initialised in the order of their declaration, so m_log is ready when OpenerFolder
  // writes its name into the script. PATH stays changed for as long as this object lives.
  explicit RecordingOpener(const testsupport::TempDir& dir)
      : m_log(dir / "opened.txt"), m_path("PATH", OpenerFolder(dir, m_log) + ":" + CurrentPath()) {}
  // What was opened, waiting for the detached opener to write.
  std::string Opened(const std::string& expected) const {
    // The outcome of the wait is not used: after a timeout the text found so far is returned, and
    // the caller's comparison shows the difference.
    testsupport::WaitUntil([&] { return Read() == expected; });
    return Read();
  }

 private:
  // The log does not exist until something is opened, which counts as empty text.
  std::string Read() const { return testsupport::FileExists(m_log) ? testsupport::ReadFile(m_log) : ""; }
  // The folder of an xdg-open that appends its first argument to log.
  static std::string OpenerFolder(const testsupport::TempDir& dir, const std::string& log) {
    std::string bin = dir / "opener-bin";
    mkdir(bin.c_str(), 0755);
    testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + log + "\n");
    // The lookup along PATH needs a file that may be executed.
    chmod((bin + "/xdg-open").c_str(), 0755);
    return bin;
  }
  static std::string CurrentPath() {
    // getenv gives null for an unset variable, from which a std::string must not be built.
    const char* path = getenv("PATH");
    return path ? path : "";
  }
  std::string m_log;
  testsupport::ScopedEnv m_path;
};

TEST_F(DlgSplitResultsTest, ListsFilesAndOpensFolderAndErrors) {
  RecordingOpener opener(dir);
  std::string folder = dir / "out";
  mkdir(folder.c_str(), 0755);
  std::string errors = dir / "out/errors.log";
  testsupport::WriteFile(errors, "page 3: damaged\n");
  CDlgSplitResults results;
  // The list takes its rows from these paths without needing the files, as neither PDF is created
  // here. Rows show the bare name, so the two entries look alike, and the further lines follow the
  // files.
  results.m_outputFiles.Add(CStringW((dir / "out/Part 1.pdf").c_str()));
  results.m_outputFiles.Add(CStringW((dir / "other/Part 1.pdf").c_str()));  // same name, other folder
  results.m_lines.Add(CStringW(u"Skipped: Chapter 4"));
  results.m_summary = "Operation completed successfully.\nNumber of documents created: 2";
  results.m_outputFolder = CStringA(folder.c_str());
  results.m_errorLogPath = CStringA(errors.c_str());
  results.m_reportChoiceOffered = false;
  AnswerDialog(IDD_SPLIT_RESULTS)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Folinar Results");
        EXPECT_EQ(ListRows(h, IDC_RESULTS_LIST),
                  (std::vector<std::string>{"Part 1.pdf", "Part 1.pdf", "Skipped: Chapter 4"}));
        EXPECT_EQ(Text(h, IDC_RESULTS_SUMMARY), "Operation completed successfully.\nNumber of documents created: 2");
        EXPECT_TRUE(Visible(h, IDC_RESULTS_OPEN_FOLDER));
        EXPECT_TRUE(Visible(h, IDC_RESULTS_VIEW_ERRORS));
        EXPECT_FALSE(Enabled(h, IDC_RESULTS_OPEN_REPORT)) << "the split does not offer the report";
        WritePng(h, dir, "split-results.png");
      })
      .Click(IDC_RESULTS_VIEW_ERRORS)
      .Call([&](HWND h) {
        EXPECT_TRUE(IsWindowVisible(h)) << "View Errors keeps the dialog";
        EXPECT_EQ(opener.Opened(errors + "\n"), errors + "\n");
      })
      .Click(IDC_RESULTS_OPEN_FOLDER);
  EXPECT_EQ(results.DoModal(), IDOK) << "Open Output Folder closes with OK";
  // The script appends to its log, so the folder comes after the error log opened earlier.
  EXPECT_EQ(opener.Opened(errors + "\n" + folder + "\n"), errors + "\n" + folder + "\n");
}

// The output folder and the error log path are left empty, which hides both buttons. The report
// box starts unticked, so without a tick the member comes back false.
TEST_F(DlgSplitResultsTest, NothingToOpenHidesTheButtonsAndTheReportChoiceIsReadBack) {
  struct Case {
    bool offered;
    bool tick;
    bool openReport;
  } cases[] = {{true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    CDlgSplitResults results;
    results.m_reportChoiceOffered = c.offered;
    auto& answer = AnswerDialog(IDD_SPLIT_RESULTS).Call([&](HWND h) {
      EXPECT_FALSE(Visible(h, IDC_RESULTS_OPEN_FOLDER));
      EXPECT_FALSE(Visible(h, IDC_RESULTS_VIEW_ERRORS));
      EXPECT_TRUE(Enabled(h, IDC_RESULTS_OPEN_REPORT));
      EXPECT_TRUE(ListRows(h, IDC_RESULTS_LIST).empty());
    });
    if (c.tick) answer.Check(IDC_RESULTS_OPEN_REPORT);
    answer.Click(IDOK);
    EXPECT_EQ(results.DoModal(), IDOK);
    EXPECT_EQ(results.m_openReport, c.openReport);
  }
}

}  // namespace
