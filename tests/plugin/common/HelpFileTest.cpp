// The help: one manual whose name follows the module's, opened at its
// contents or at a topic's section through the shell; a missing manual is
// said, naming it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"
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
    EXPECT_EQ(std::string(ToNarrow(CQuirnelApp::HelpFileForModule(ToWide(c.module)))), c.help) << c.module;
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

// The narrow string literals of C++ source text, comments left out: a
// help topic is always one ("UsingPatterns.htm"), the names of files the
// plug-in writes mostly are wide.
std::vector<std::string> NarrowLiterals(const std::string& text) {
  std::vector<std::string> out;
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (text[i] == '\'') {
      for (++i; i < text.size() && text[i] != '\''; ++i)
        if (text[i] == '\\') ++i;
      ++i;
    } else if (text[i] == '"') {
      size_t start = i;
      while (start > 0 && isWord(text[start - 1])) --start;
      const std::string prefix = text.substr(start, i - start);
      if (!prefix.empty() && prefix.back() == 'R') {
        // R"delimiter( ... )delimiter"
        size_t open = text.find('(', i);
        const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
        size_t end = text.find(close, open);
        i = end == std::string::npos ? text.size() : end + close.size();
        continue;
      }
      std::string literal;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') literal += text[i++];
        literal += text[i];
      }
      ++i;
      if (prefix.empty()) out.push_back(literal);
    } else {
      ++i;
    }
  }
  return out;
}

// Every help topic the plug-in's code names (a narrow literal "NAME.htm")
// is a section of the manual the build ships beside the plug-in: the one a
// person's browser shows, not a stand-in. The address the help opens is
// the manual with the topic's name less ".htm" as its fragment.
TEST(HelpFileTest, EveryTopicThePlugInOpensIsASectionOfTheShippedManual) {
  const std::string manual = testsupport::ReadFile(testsupport::BinDir() + "/Folinar.html");
  ASSERT_FALSE(manual.empty()) << "the manual is shipped beside Folinar.api";
  std::set<std::string> ids;
  for (const auto& m : testsupport::RegexFindAll(manual, R"re(<[a-z0-9]+ [^>]*\bid="([^"]+)")re")) ids.insert(m[1]);
  // Files some operations write, named in narrow text; no help opens them.
  const std::set<std::string> written = {"toc", "DuplicatePagesReport", "ReportFile"};
  std::map<std::string, std::string> topics;  // topic -> a source that names it
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::SourceDir() + "/plugin")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    for (const std::string& literal : NarrowLiterals(testsupport::ReadFile(entry.path().string()))) {
      std::vector<std::string> m;
      if (testsupport::RegexSearch(literal, R"(^([A-Za-z0-9_]+)\.htm$)", &m) && !written.count(m[1]))
        topics.emplace(m[1], entry.path().lexically_relative(testsupport::SourceDir()).string());
    }
  }
  // The scan finds the topics of every kind of call: a dialog's Help
  // button, a help link, a topic handed to a base dialog.
  for (const char* known : {"SecuritySettings", "WatchFolder", "JavaScript", "SplitPatternChanges", "MergeFolders"})
    EXPECT_TRUE(topics.count(known)) << known;
  EXPECT_GE(topics.size(), 40u);
  for (const auto& [topic, source] : topics)
    EXPECT_TRUE(ids.count(topic)) << "\"" << topic << ".htm\" (" << source << ") is no section of Folinar.html";
}

}  // namespace
