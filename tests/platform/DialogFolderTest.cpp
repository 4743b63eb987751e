// The template folder: a run parses only the templates it asks for, and its
// answers (templates by id and by name, ids of names, the log of files that
// repeat an id or do not parse) are those of reading every file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "win/Dialogs.h"
#include "win/Responder.h"

namespace {

struct Answers {
  std::string byId300, byId301;
  bool foundA, foundB, found302, found303, found304;
  int idA, idB, idShared, idOnlyInA, idBroken, idNumber;
  std::vector<std::string> log;
};

// Writes the folder; `plainHead` false heads one file with its name before
// its id, which the index cannot read.
Answers Ask(const std::filesystem::path& folder, bool plainHead, bool namesFirst) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  auto write = [&](const char* file, const char* text) { std::ofstream(folder / file) << text; };
  write("a.json", R"({ "id": 300, "name": "IDD_A", "caption": "A", "rect": [0, 0, 50, 20],
    "controls": [ { "id": 1001, "name": "IDC_SHARED", "class": "Button", "rect": [1, 1, 9, 9] },
                  { "id": 1003, "name": "IDC_ONLY_A", "class": "Button", "rect": [1, 1, 9, 9] } ] })");
  write("b.json", plainHead ? R"({ "id": 301, "name": "IDD_B", "caption": "B", "rect": [0, 0, 50, 20],
    "controls": [ { "id": 1002, "name": "IDC_SHARED", "class": "Button", "rect": [1, 1, 9, 9] } ] })"
                            : R"({ "name": "IDD_B", "id": 301, "caption": "B", "rect": [0, 0, 50, 20],
    "controls": [ { "id": 1002, "name": "IDC_SHARED", "class": "Button", "rect": [1, 1, 9, 9] } ] })");
  // Repeats a.json's id: the later file wins.
  write("c.json", R"({ "id": 300, "name": "IDD_C", "caption": "C", "rect": [0, 0, 50, 20] })");
  write("d.json", R"({ "id": 302, "name": "IDD_BROKEN", "rect": [0, 0, 50, )");
  // The head names an id its body then overrides.
  write("e.json", R"({ "id": 303, "name": "IDD_E", "id": 304, "rect": [0, 0, 50, 20] })");
  win::responder::ClearLog();
  win::SetDialogTemplateFolder(folder.string());
  Answers a{};
  if (namesFirst) a.idShared = win::ResourceIdFromName("IDC_SHARED");
  const win::DialogTemplate* t300 = win::FindDialogTemplate(300);
  const win::DialogTemplate* t301 = win::FindDialogTemplate(301);
  a.byId300 = t300 ? t300->name : "-";
  a.byId301 = t301 ? t301->name : "-";
  a.foundA = win::FindDialogTemplate("IDD_A") != nullptr;
  a.foundB = win::FindDialogTemplate("IDD_B") != nullptr;
  a.found302 = win::FindDialogTemplate(302) != nullptr;
  a.found303 = win::FindDialogTemplate(303) != nullptr;
  a.found304 = win::FindDialogTemplate(304) != nullptr;
  a.idA = win::ResourceIdFromName("IDD_A");
  a.idB = win::ResourceIdFromName("IDD_B");
  a.idBroken = win::ResourceIdFromName("IDD_BROKEN");
  a.idNumber = win::ResourceIdFromName("77");
  a.idOnlyInA = win::ResourceIdFromName("IDC_ONLY_A");
  if (!namesFirst) a.idShared = win::ResourceIdFromName("IDC_SHARED");
  a.log = win::responder::Log();
  std::sort(a.log.begin(), a.log.end());
  for (auto& line : a.log) line = line.substr(0, line.find(':'));
  return a;
}

TEST(DialogFolder, AnswersAreThoseOfReadingEveryFile) {
  std::string old = win::DialogTemplateFolder();
  auto folder = std::filesystem::temp_directory_path() / ("folinar-dialog-folder-" + std::to_string(::getpid()));
  struct Case {
    bool plainHead, namesFirst;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plain head " << c.plainHead << ", names first " << c.namesFirst);
    Answers a = Ask(folder, c.plainHead, c.namesFirst);
    EXPECT_EQ(a.byId300, "IDD_C");
    EXPECT_EQ(a.byId301, "IDD_B");
    EXPECT_FALSE(a.foundA);  // its id is c.json's now
    EXPECT_TRUE(a.foundB);
    EXPECT_FALSE(a.found302);
    EXPECT_FALSE(a.found303);
    EXPECT_TRUE(a.found304);
    EXPECT_EQ(a.idA, 300);
    EXPECT_EQ(a.idB, 301);
    EXPECT_EQ(a.idShared, 1002);
    EXPECT_EQ(a.idOnlyInA, 1003);
    EXPECT_EQ(a.idBroken, -1);
    EXPECT_EQ(a.idNumber, 77);
    std::string f = folder.string();
    EXPECT_EQ(a.log, (std::vector<std::string>{"dialog template " + f + "/c.json repeats the id 300",
                                               "dialog template " + f + "/d.json is not usable"}));
  }
  win::SetDialogTemplateFolder(old);
  std::filesystem::remove_all(folder);
}

}  // namespace
