// The help: one manual whose name follows the module's, opened at its
// contents or at a topic's section through the shell; a missing manual is
// said, naming it.
#include <gtest/gtest.h>

#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/HelpFile.h"
#include "common/QuirnelApp.h"
#include "win/Responder.h"

namespace {

bool Logged(const std::string& text) {
  for (const auto& line : win::responder::Log())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(HelpFileTest, TheManualIsNamedAfterTheModuleFileOnly) {
  struct Case {
    const char* module;
    const char* help;
  } cases[] = {
      {"/opt/folinar/Folinar.api", "/opt/folinar/Folinar.html"},
      {"/opt/x.api/Folinar.api", "/opt/x.api/Folinar.html"},
      {"/opt/x.api/Folinar.so", "/opt/x.api/Folinar.so"},
      {"/opt/folinar/Folinar.API", "/opt/folinar/Folinar.html"},
      {"/opt/folinar/Folinar.apis", "/opt/folinar/Folinar.apis"},
      {"/opt/folinar/.api", "/opt/folinar/.api"},
      {"C:\\Plug_ins\\Folinar.api", "C:\\Plug_ins\\Folinar.html"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(CQuirnelApp::HelpFileForModule(c.module)), c.help) << c.module;
}

TEST(HelpFileTest, ContentsAndTopicsOpenTheManualAtTheirPlace) {
  ASSERT_TRUE(LoadPluginInProcess());
  testsupport::TempDir dir;
  testsupport::ScopedOpener opener(dir);
  std::string manual = dir / "Folinar manual.html";
  testsupport::WriteFile(manual, "<html></html>");
  CQuirnelApp& app = GetQuirnelApp();
  std::string kept = app.GetHelpFilePath();
  app.SetHelpFilePath(manual.c_str());

  // The opener runs detached: the second is started only once the first
  // has written, so their lines come in this order.
  EXPECT_TRUE(OpenHelpTopic(""));
  ASSERT_EQ(opener.Opened(1).size(), 1u);
  EXPECT_TRUE(OpenHelpTopic("UsingPatterns.htm"));
  auto opened = opener.Opened(2);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], manual);
  EXPECT_EQ(opened[1], "file://" + dir.path() + "/Folinar%20manual.html#UsingPatterns");

  std::string missing = dir / "gone.html";
  app.SetHelpFilePath(missing.c_str());
  win::responder::ClearLog();
  EXPECT_FALSE(OpenHelpTopic("UsingPatterns.htm"));
  EXPECT_TRUE(Logged("Cannot open the help file " + missing)) << "the alert names the file";
  app.SetHelpFilePath(kept.c_str());
}

}  // namespace
