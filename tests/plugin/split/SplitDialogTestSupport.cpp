/*
 * Helpers through which the split's dialog tests look at and drive a dialog while it is open, and
 * the fixture that gives each test a fresh start. The readers turn control texts, states and lists
 * into plain values, and Notify plays the part of a control. What was shown to the user is
 * gathered from two logs, the responder's and the host's, which are searched and cleared together.
 * The fixture relies on ScopedUserFolders, which redirects environment variables and has the
 * application object work out its folders again, both on entry and on exit.
 */
#include "SplitDialogTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "../PluginTestSupport.h"
#include "av/HostApp.h"
#include "base/CString.h"
#include "common/LanguageTable.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "split/SplitCommand.h"
#include "win/RenderWindow.h"
#include "win/Responder.h"

namespace splitdialogs {

std::string Text(HWND dialog, int id) { return win::GetWindowTextUtf8(GetDlgItem(dialog, id)); }

std::string RichText(HWND dialog, int id) {
  CStringW text;
  GetRichEditText(GetDlgItem(dialog, id), text);
  return std::string(CStringA(text).GetString());
}

// Only BST_CHECKED counts, so a three-state box in its undetermined state reads as not checked.
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

std::vector<std::string> ListBoxItems(HWND dialog, int id) {
  std::vector<std::string> items;
  HWND list = GetDlgItem(dialog, id);
  int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // LB_GETCOUNT reports an error as -1, which runs the loop no times and returns an empty list.
  for (int i = 0; i < count; ++i) {
    char buffer[1024] = {};
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
    items.emplace_back(buffer);
  }
  return items;
}

std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::vector<std::string> items;
  HWND combo = GetDlgItem(dialog, id);
  int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char buffer[1024] = {};
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
    items.emplace_back(buffer);
  }
  return items;
}

std::string ComboSelection(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  int selected = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is selected. The caller gets an empty string, the same as
  // for a selected blank entry.
  if (selected < 0) return std::string();
  char buffer[1024] = {};
  SendMessageA(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

void WritePng(HWND dialog, const testsupport::TempDir& dir, const std::string& name) {
  // With the variable set, the pictures outlive the test in one shared folder, so two dialogs
  // written under the same name overwrite each other.
  const char* keep = std::getenv("FOLINAR_PNG_DIR");
  std::string path = keep ? std::string(keep) + "/" + name : dir / name;
  EXPECT_TRUE(win::RenderWindowToPng(dialog, path.c_str())) << name;
  EXPECT_TRUE(testsupport::FileExists(path)) << name;
}

bool Shown(const std::string& text) {
  for (const auto& line : win::responder::Log())
    if (line.find(text) != std::string::npos) return true;
  for (const auto& alert : host::AlertsShown())
    if (alert.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> Alerts() { return host::AlertsShown(); }

void ClearShown() {
  // Both logs have to go, because Shown looks in both and would otherwise find texts from an
  // earlier step.
  win::responder::ClearLog();
  host::ClearAlertsShown();
}

void PrintLogOnFailure() {
  if (!::testing::Test::HasFailure()) return;
  for (const auto& line : win::responder::Log()) std::fprintf(stderr, "responder: %s\n", line.c_str());
}

void LoadShippedTexts() {
  CStringArrayW missing;
  LoadLanguageFiles(ToWide(CStringA(FOLINAR_BIN_DIR) + "/"), missing);
}

void Notify(HWND dialog, int id, int code) {
  // As with a real control, the id goes in the low word, the code in the high word and the
  // control's handle in lParam. SendMessage returns after the dialog has handled it, so the effect
  // can be checked at once.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

ScopedUserFolders::ScopedUserFolders(const testsupport::TempDir& dir) {
  const std::pair<const char*, std::string> folders[] = {{"XDG_CONFIG_HOME", dir / "config"},
                                                         {"XDG_DOCUMENTS_DIR", dir / "Documents"}};
  for (const auto& [name, value] : folders) {
    // The old value is copied into a string before setenv, which may invalidate the pointer. Names
    // that had no value are kept apart, so that the destructor removes them instead of leaving
    // them set but empty.
    if (const char* old = std::getenv(name)) m_saved.emplace_back(name, old);
    else m_unset.emplace_back(name);
    setenv(name, value.c_str(), 1);
  }
  // The application object fixes its folders at start; a test's own
  // folders take their place for the test.
  GetQuirnelApp().SetUpPaths();
}

ScopedUserFolders::~ScopedUserFolders() {
  for (const auto& [name, value] : m_saved) setenv(name.c_str(), value.c_str(), 1);
  for (const auto& name : m_unset) unsetenv(name.c_str());
  GetQuirnelApp().SetUpPaths();
}

PDDoc OpenPdf(const std::string& path) {
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
  PDDoc doc = PDDocOpen(p, nullptr, nullptr, true);
  // The path is needed only for the opening and is released here, while the document is the
  // caller's to close.
  ASFileSysReleasePath(nullptr, p);
  return doc;
}

std::string Lang(const char* key) { return ToNarrow(GetLangString(key, u"")).GetString(); }

// The page of the sheet holding the control: the page shown when two
// pages have a control of that id.
HWND PageOf(HWND sheet, int id) {
  HWND found = nullptr;
  for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!GetDlgItem(c, id)) continue;
    if (IsWindowVisible(c)) return c;
    // The first hidden page is only remembered, as a visible one may still follow. With the
    // control on hidden page A and visible page B the result is B, and with both hidden it is A.
    if (!found) found = c;
  }
  return found ? found : sheet;
}

void SplitDialogTest::SetUp() {
  ASSERT_TRUE(LoadPluginInProcess());
  win::responder::Clear();
  ClearShown();
  LoadShippedTexts();
  GetSplitFeatureState().Clear();
  host::CloseAllDocuments();
}

void SplitDialogTest::TearDown() {
  // This comes first, while the responder's log still exists; the Clear at the end would leave
  // nothing to print.
  PrintLogOnFailure();
  ClearLanguageTable();  // other tests expect the texts' empty fallbacks
  host::CloseAllDocuments();
  GetSplitFeatureState().Clear();
  win::responder::Clear();
}

}  // namespace splitdialogs
