// Pop-up menus on the headless layer: menu resources, tracking answered by
// the responder in code and from the answers file, and the command sent to
// the owner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "mfc/Menu.h"
#include "win/Dialogs.h"
#include "win/Responder.h"
#include "win/WinUser.h"

namespace {

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    win::responder::Clear();
    oldFolder = win::DialogTemplateFolder();
    root = std::filesystem::temp_directory_path() / ("folinar-menu-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "menus");
    std::filesystem::create_directories(root / "dialogs");
    win::SetDialogTemplateFolder((root / "dialogs").string());
    std::ofstream(root / "menus" / "129.json") << R"({ "id": 129, "items": [
      { "text": "Document", "items": [
        { "id": 40007, "text": "&Properties..." },
        { "separator": true },
        { "id": 40003, "text": "Remove Selected Document", "grayed": true },
        { "text": "More", "items": [ { "id": 40010, "text": "Deep" } ] } ] } ] })";
    std::ofstream(root / "menus" / "131.json") << R"({ "id": 131, "items": [ { "text": "x" } ] })";
  }
  void TearDown() override {
    EXPECT_EQ(win::responder::PendingAnswers(), 0u);
    win::responder::Clear();
    win::SetDialogTemplateFolder(oldFolder);
    std::filesystem::remove_all(root);
  }
  std::string oldFolder;
  std::filesystem::path root;
};

// A window that records the commands it gets.
LRESULT CALLBACK RecordCommands(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(LOWORD(wp)));
  return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(Menus, ResourceMenuTrackedByAnswers) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(129));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemCount(), 4);
  EXPECT_EQ(popup->GetMenuItemID(0), 40007u);
  EXPECT_EQ(popup->GetMenuItemID(3), UINT(-1));  // a submenu
  char text[64] = {};
  EXPECT_EQ(GetMenuStringA(*popup, 40010, text, sizeof text, MF_BYCOMMAND), 4);
  EXPECT_STREQ(text, "Deep");

  // Table of answers and the command each gives (0: no choice).
  struct Case {
    const char* answers;
    UINT chosen;
  } cases[] = {
      {R"({"menus": ["properties..."]})", 40007},         // text, '&' and case ignored
      {R"({"menus": [40010]})", 40010},                   // by id, inside a submenu
      {R"({"menus": ["More/Deep"]})", 40010},             // by path
      {R"({"menus": [null]})", 0},                        // dismissed
      {R"({"menus": ["Remove Selected Document"]})", 0},  // disabled
      {R"({"menus": [40099]})", 0},                       // not in the menu
      {R"({})", 0},                                       // no answer
  };
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(win::responder::LoadAnswersJson(c.answers, &error)) << error;
    EXPECT_EQ(UINT(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 20, nullptr)), c.chosen) << c.answers;
    EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  }
  // Enabling the item makes the same answer work.
  popup->EnableMenuItem(40003, MF_BYCOMMAND | MF_ENABLED);
  win::responder::AnswerMenu(40003);
  EXPECT_EQ(UINT(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr)), 40003u);

  // Without TPM_RETURNCMD the owner gets the command.
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordCommands;
  wc.lpszClassName = u"MenuOwnerTest";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"MenuOwnerTest", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  win::responder::AnswerMenu("Properties...");
  EXPECT_TRUE(::TrackPopupMenu(*popup, TPM_RIGHTBUTTON, 5, 5, 0, owner, nullptr));
  EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_USERDATA), 40007);
  DestroyWindow(owner);
  // The log lists the menu and the choice.
  bool logged = false;
  for (const auto& line : win::responder::Log())
    logged = logged || (line.find("Remove Selected Document (disabled)") != std::string::npos &&
                        line.find("-> &Properties...") != std::string::npos);
  EXPECT_TRUE(logged);
}

TEST_F(Menus, BadResourcesAndAnswersAreRefused) {
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(130)), nullptr);  // no file
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(131)), nullptr);  // a command without an id
  HMENU built = CreatePopupMenu();
  EXPECT_FALSE(AppendMenuA(built, MF_POPUP, reinterpret_cast<UINT_PTR>(built), "self"));
  EXPECT_TRUE(DestroyMenu(built));
  EXPECT_FALSE(IsMenu(built));
  for (const char* bad : {R"({"menus": "x"})", R"({"menus": [true]})", R"({"menus": [""]})"}) {
    std::string why;
    EXPECT_FALSE(win::responder::LoadAnswersJson(bad, &why)) << bad;
    EXPECT_NE(why.find("menus"), std::string::npos) << why;
  }
}

}  // namespace
