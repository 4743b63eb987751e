// Looking at the split's dialogs while the responder drives them: control
// texts and states, list contents, alerts and messages shown, and a place
// for the PNG each dialog is written to.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostAPI.h"
#include "TestSupport.h"
#include "win/WinUser.h"

namespace splitdialogs {

std::string Text(HWND dialog, int id);
std::string RichText(HWND dialog, int id);
bool Checked(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
bool Visible(HWND dialog, int id);
std::vector<std::string> ListBoxItems(HWND dialog, int id);
std::vector<std::string> ComboItems(HWND dialog, int id);
std::string ComboSelection(HWND dialog, int id);
// Writes the dialog to "$FOLINAR_PNG_DIR/name" (or the temporary folder)
// and checks that the file was made.
void WritePng(HWND dialog, const testsupport::TempDir& dir, const std::string& name);
// True when a message box, question or alert with this text was shown.
bool Shown(const std::string& text);
// Host alerts and questions shown since the last clear, in order.
std::vector<std::string> Alerts();
void ClearShown();
// Prints what the responder saw and did when the running test has failed.
void PrintLogOnFailure();
// Loads the language tables shipped beside the module.
void LoadShippedTexts();
// Sends a notification (LBN_DBLCLK, EN_CHANGE...) of a control to its dialog.
void Notify(HWND dialog, int id, int code);
// The page of a property sheet holding the control: the page shown when
// two pages have a control of that id (the sheet itself when none has).
HWND PageOf(HWND sheet, int id);

// Points the registry profile and the documents folder at a temporary
// folder for the life of the object.
class ScopedUserFolders {
 public:
  explicit ScopedUserFolders(const testsupport::TempDir& dir);
  ~ScopedUserFolders();
  ScopedUserFolders(const ScopedUserFolders&) = delete;
  ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> m_saved;
  std::vector<std::string> m_unset;
};

constexpr ASFixed Pt(int points) { return ASFixed(points) << 16; }
PDDoc OpenPdf(const std::string& path);
// The language table's text of a key (empty when it has none).
std::string Lang(const char* key);

// A test of the split's dialogs: the plug-in loaded with its shipped
// texts, no answers or documents left from before, the split's process-wide
// state and the user's folders fresh; the responder's log is printed when
// the test fails.
class SplitDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  testsupport::TempDir dir;
  ScopedUserFolders folders{dir};
};

}  // namespace splitdialogs
