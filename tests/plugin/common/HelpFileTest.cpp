// The help service: topics are files beside the module; a missing topic or
// a name that would leave the help folder opens nothing and says so.
#include <gtest/gtest.h>

#include <string>

#include "../PluginTestSupport.h"
#include "common/HelpFile.h"
#include "common/SystemUtils.h"
#include "win/Responder.h"

namespace {

bool Logged(const std::string& text) {
  for (const auto& line : win::responder::Log())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(HelpFileTest, MissingTopicsAndForeignNamesOpenNothing) {
  ASSERT_TRUE(LoadPluginInProcess());
  struct Case {
    const char* topic;
    bool isTopicName;
  } cases[] = {{"NoSuchTopic.htm", true}, {"", true}, {"../secret.htm", false}, {"sub\\x.htm", false}, {"..", false}};
  for (const Case& c : cases) {
    win::responder::ClearLog();
    EXPECT_FALSE(OpenHelpTopic(c.topic)) << c.topic;
    EXPECT_EQ(HelpTopicPath(c.topic).IsEmpty(), !c.isTopicName) << c.topic;
    std::string shown = *c.topic ? c.topic : "index.htm";
    EXPECT_TRUE(Logged("Help topic \"" + shown + "\" is not available")) << c.topic;
  }
  EXPECT_EQ(std::string(HelpTopicPath("UsingPatterns.htm")), std::string(GetModuleFolder()) + "UsingPatterns.htm");
}

}  // namespace
