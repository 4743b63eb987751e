// The formatting check (scripts/check-format.sh) on a small repository of
// its own, with the project's .clang-format: a file formatted when the tree
// was, an old unformatted one nobody touched since, and the changes each
// case makes after that.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

testsupport::CommandResult Git(const TempDir& root, std::vector<std::string> args) {
  args.insert(args.begin(), {"git", "-C", root.path(), "-c", "user.name=t", "-c", "user.email=t@example.com"});
  return testsupport::Run(args);
}

std::string Commit(const TempDir& root, const std::string& message) {
  EXPECT_EQ(Git(root, {"add", "-A"}).status, 0);
  auto r = Git(root, {"commit", "-q", "-m", message});
  EXPECT_EQ(r.status, 0) << r.err;
  auto head = Git(root, {"rev-parse", "HEAD"});
  return head.out.substr(0, 40);
}

TEST(FormatCheckTest, ChangedFilesKeepTheFormattingAndUntouchedOnesAreNotRead) {
  struct Case {
    const char* name;
    const char* file;  // written after the formatting commit; nullptr: none
    const char* text;
    bool noBase;        // the formatting commit is not in the history
    const char* fault;  // a file the check names; nullptr when it passes
  } cases[] = {
      {"nothing changed", nullptr, nullptr, false, nullptr},
      {"a formatted change", "a.cpp", "int a() { return 2; }\n", false, nullptr},
      {"an unformatted change", "a.cpp", "int a(){return 2;}\n", false, "a.cpp"},
      {"a new unformatted file", "sub/b.h", "int  b ( );\n", false, "sub/b.h"},
      {"an old file touched", "old.cpp", "int  old( ){return 3;}\n", false, "old.cpp"},
      {"no formatting commit known: every file", nullptr, nullptr, true, "old.cpp"},
  };
  for (const Case& c : cases) {
    TempDir root;
    ASSERT_EQ(Git(root, {"init", "-q"}).status, 0);
    std::filesystem::create_directories(root / "scripts");
    std::filesystem::create_directories(root / "sub");
    std::filesystem::copy_file(testsupport::SourceDir() + "/.clang-format", root / ".clang-format");
    std::filesystem::copy_file(testsupport::SourceDir() + "/scripts/check-format.sh", root / "scripts/check-format.sh");
    WriteFile(root / "old.cpp", "int  old( ){return 1;}\n");
    Commit(root, "before the formatting");
    WriteFile(root / "a.cpp", "int a() { return 1; }\n");
    const std::string base = Commit(root, "the formatting");
    WriteFile(root / ".git-blame-ignore-revs", (c.noBase ? std::string(40, 'f') : base) + "\n");
    Commit(root, "after");
    if (c.file) WriteFile(root / c.file, c.text);
    auto r = testsupport::Run({"bash", root / "scripts/check-format.sh"});
    if (!c.fault) {
      EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;
    } else {
      EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
      EXPECT_NE(r.out.find(std::string("--- ") + c.fault), std::string::npos) << c.name << "\n" << r.out;
      EXPECT_NE(r.err.find("not formatted as .clang-format says"), std::string::npos) << c.name << "\n" << r.err;
    }
    // A file the case did not touch is never named.
    if (c.fault && std::string(c.fault) != "old.cpp") {
      EXPECT_EQ(r.out.find("old.cpp"), std::string::npos) << c.name << "\n" << r.out;
    }
  }
}

}  // namespace
