// The folder picker through the responder: existing, missing, root, linked,
// long and relative folders, and the folder-chain rule on its own.
#include "controls/PathDialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "win/Responder.h"

namespace {

// Drives the folder picker without a user: a test queues folder choices and message-box replies in
// the responder, Run opens the dialog, and the result, the chosen path, the disk and the log are
// then checked. Answers must be queued before the dialog opens, in the order it will ask for them,
// because an empty queue counts as cancelling. The queue and log are shared between tests, so
// SetUp clears them and TearDown requires that no answer is left over.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class PathDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    win::responder::Clear();
    ASSERT_EQ(mkdir((dir / "exists").c_str(), 0700), 0);
  }
  void TearDown() override { EXPECT_EQ(win::responder::PendingAnswers(), 0u); }

  // Builds a new dialog for each call, so no choice carries over from an earlier run. Returns 1
  // for a confirmed folder and -1 for a cancel; chosen is written in both cases.
  int Run(CStringW* chosen = nullptr) {
    CPathDialog dialog("Output Folder", "Choose the folder for the extracted files", nullptr);
    int result = dialog.DoModal();
    if (chosen) *chosen = dialog.GetPathName();
    return result;
  }

  std::string Log() {
    std::string all;
    for (const auto& line : win::responder::Log()) all += line + "\n";
    return all;
  }

  testsupport::TempDir dir;
};

TEST_F(PathDialogTest, ExistingFolderAndCancel) {
  win::responder::AnswerFolderDialog(dir / "exists");
  CStringW chosen;
  EXPECT_EQ(Run(&chosen), 1);
  EXPECT_EQ(ToUtf8(chosen.GetString()), std::string((dir / "exists").c_str()));
  EXPECT_EQ(Run(), -1) << "no answer: cancelled";
}

TEST_F(PathDialogTest, MissingFolderIsMadeOnYesAndKeptOpenOnNo) {
  // Three levels are missing, so making only the last one would fail.
  std::string missing = dir / "gone/deeper/still";
  win::responder::AnswerFolderDialog(missing);
  win::responder::AnswerMessageBox(IDYES, "does not exist");
  CStringW chosen;
  EXPECT_EQ(Run(&chosen), 1);
  EXPECT_EQ(ToUtf8(chosen.GetString()), std::string(missing.c_str()));
  EXPECT_TRUE(IsFolder(missing)) << "made with its parents";

  // Drops the first run's question, so the search below can match only the one about the declined
  // folder.
  win::responder::ClearLog();
  win::responder::AnswerFolderDialog(dir / "declined");
  win::responder::AnswerMessageBox(IDNO, "does not exist");
  // Used up by the same dialog after the No; without it the run would end as cancelled.
  win::responder::AnswerFolderDialog(dir / "exists");
  EXPECT_EQ(Run(&chosen), 1) << "No keeps the browser open for the next choice";
  EXPECT_EQ(ToUtf8(chosen.GetString()), std::string((dir / "exists").c_str()));
  EXPECT_FALSE(IsFolder(dir / "declined"));
  EXPECT_NE(
      Log().find("The folder:\n\n" + (dir / "declined") + "\n\ndoes not exist. Do you want the folder to be created?"),
      std::string::npos)
      << Log();
}

// A folder named beyond ASCII is made under its own name and given back
// whole, and the question names it.
TEST_F(PathDialogTest, FolderNamesBeyondAsciiRoundTrip) {
  // The second name holds a slash and so needs two new folders; the rocket lies outside the 16-bit
  // range and takes a surrogate pair in the wide path.
  for (const char* name : {"r\u00e9sum\u00e9", "\u65e5\u672c/\u8a9e", "launch \U0001F680"}) {
    const std::string missing = dir / name;
    win::responder::ClearLog();
    win::responder::AnswerFolderDialog(missing);
    win::responder::AnswerMessageBox(IDYES, "does not exist");
    CStringW chosen;
    EXPECT_EQ(Run(&chosen), 1) << name;
    EXPECT_EQ(std::u16string(chosen.GetString()), FromUtf8(missing));
    EXPECT_TRUE(IsFolder(missing)) << name;
    EXPECT_NE(Log().find("The folder:\n\n" + missing + "\n\ndoes not exist."), std::string::npos) << Log();
  }
}

TEST_F(PathDialogTest, RootLinkAndLongPath) {
  CStringW chosen;
  win::responder::AnswerFolderDialog("/");
  EXPECT_EQ(Run(&chosen), 1);
  EXPECT_EQ(ToUtf8(chosen.GetString()), std::string("/"));

  ASSERT_EQ(symlink((dir / "exists").c_str(), (dir / "link").c_str()), 0);
  win::responder::AnswerFolderDialog(dir / "link");
  EXPECT_EQ(Run(&chosen), 1);
  // Given a null buffer, realpath allocates the result, which is why it is freed below.
  char* real = realpath((dir / "exists").c_str(), nullptr);
  EXPECT_EQ(ToUtf8(chosen.GetString()), std::string(real)) << "the link's target";
  free(real);

  // Each round adds 22 characters and the loop stops at the first length of 300 or more, beyond
  // the classic MAX_PATH of 260, while every added folder name stays short enough for the file
  // system.
  std::string deep = dir.path();
  while (deep.size() < 300) deep += "/folder-of-a-long-path";
  win::responder::AnswerFolderDialog(deep);
  win::responder::AnswerMessageBox(IDYES, "does not exist");
  EXPECT_EQ(Run(&chosen), 1);
  EXPECT_GE(chosen.GetLength(), 300);
  EXPECT_TRUE(IsFolder(deep));
}

TEST_F(PathDialogTest, SelectionWithoutAFileSystemPathCannotBeConfirmed) {
  for (const char* selection : {"relative/folder", ""}) {
    win::responder::AnswerFolderDialog(selection);
    EXPECT_EQ(Run(), -1) << "OK disabled, then no answer left: " << selection;
  }
  // The refused choice leaves the dialog open, and the next answer is taken in the same run.
  win::responder::AnswerFolderDialog("relative");
  win::responder::AnswerFolderDialog(dir / "exists");
  EXPECT_EQ(Run(), 1);
}

TEST_F(PathDialogTest, FolderChainRule) {
  testsupport::WriteFile(dir / "file", "x");
  // Results: 0 for a usable path, 1 for one that is empty or not absolute, 2 when a folder can't
  // be made. The field made says whether the folder exists after the call, not whether the call
  // created it, so "/" has true even when only checking. Order matters: "a/b" is checked first and
  // must still be absent, then the next row creates it.
  struct Case {
    std::string path;
    bool checkOnly;
    int result;
    bool made;
  } cases[] = {{"", false, 1, false},
               {"relative/path", false, 1, false},
               {"/", true, 0, true},
               {"/", false, 0, true},
               {dir / "a/b", true, 0, false},
               {dir / "a/b/", false, 0, true},
               {dir / "file/below", false, 2, false},
               {dir / "exists", false, 0, true}};
  for (const Case& c : cases) {
    // A check alone gives 0 for the missing "a/b" too, so 0 doesn't prove that the folder exists.
    EXPECT_EQ(CPathDialog::MakeFolderChain(CStringW(FromUtf8(c.path)), c.checkOnly), c.result) << c.path;
    if (!c.path.empty()) {
      EXPECT_EQ(IsFolder(c.path), c.made) << c.path;
    }
  }
  win::responder::ClearLog();
  EXPECT_EQ(CPathDialog::ValidateFolderPath(u"relative"), 1);
  EXPECT_NE(Log().find("The folder:\n\nrelative\n\nis invalid. Please reenter."), std::string::npos) << Log();
  win::responder::ClearLog();
  win::responder::AnswerMessageBox(IDYES, "does not exist");
  // The Yes leads to an attempt that fails because "file" is a regular file, so a second message
  // follows the question and the 2 is passed on.
  EXPECT_EQ(CPathDialog::ValidateFolderPath(CStringW(FromUtf8(dir / "file/below"))), 2);
  EXPECT_NE(Log().find("can not be created. Please double check."), std::string::npos) << Log();
}

}  // namespace
