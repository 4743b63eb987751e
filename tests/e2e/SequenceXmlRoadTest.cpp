// Sequence files in XML form that end where no XML may end: inside a tag
// name, an attribute value, a comment, or a UTF-8 character. Each run must
// refuse the file with its name and a reason, end with the status of a
// sequence file that does not read, and never read outside the file's text
// (the sanitizer build reports any such read on stderr and fails the run).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;

namespace {

TEST(SequenceXmlRoad, AFileThatEndsInsideMarkupOrACharacterIsRefusedByName) {
  TempDir dir, home;
  const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workflow title=\"Tidy\">\n";
  struct Case {
    const char* what;
    std::string text;
  };
  std::vector<Case> cases = {
      // The file the fault was found with: an attribute of 0xD1 bytes that
      // is never closed, an odd number of them.
      {"an unclosed attribute of 0xD1 bytes", start + "<Group label=\"" + std::string(31, '\xD1')},
      {"inside a tag name", start + "<Gro"},
      {"inside a tag name, in a character", start + "<Gr\xC3"},
      {"inside an attribute value", start + "<Group label=\"Prep"},
      {"inside an attribute value, in a character", start + "<Group label=\"Pr\xE2\x82"},
      {"inside a comment", start + "<!-- a note"},
      {"inside a comment, in a character", start + "<!-- a note \xF0\x9F\x98"},
      {"a zero byte after a lead byte", start + "<Group label=\"\xD1" + std::string(1, '\0') + "x\"/>"},
  };
  // A lone lead byte as the file's last, across the kinds of lead bytes
  // and the bytes that lead nothing.
  for (unsigned char lead : {0xC0, 0xC2, 0xD1, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF})
    cases.push_back(
        {"a lone lead byte at the end", start + "<Group label=\"" + std::string(1, static_cast<char>(lead))});

  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " (file " + std::to_string(n) + ")");
    const std::string sequence = dir / ("cut" + std::to_string(n) + ".sequ");
    const std::string log = dir / ("run" + std::to_string(n++) + ".log");
    testsupport::WriteFile(sequence, c.text);
    auto run = RunFolinar(home.path(), {"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + log});
    EXPECT_EQ(run.status, kNothingRan) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    const std::vector<std::string> lines = LogLines(log);
    EXPECT_TRUE(Has(lines, "Sequence file failed to load: " + sequence)) << Joined(lines);
    // A reason follows the name, and nothing was played.
    bool reason = false;
    for (const std::string& line : lines) reason = reason || (line.rfind("Reason: ", 0) == 0 && line.size() > 8);
    EXPECT_TRUE(reason) << Joined(lines);
    for (const std::string& line : lines) EXPECT_EQ(line.find("Sequence processed file"), std::string::npos) << line;
    EXPECT_EQ(testsupport::ReadFile(sequence), c.text);
  }
}

}  // namespace
