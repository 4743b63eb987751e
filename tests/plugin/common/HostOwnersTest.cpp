// Owners of host objects give them back on every way out, also when the
// host raises between acquire and release: open files, streams and page
// content are counted after each case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The process's open descriptors: a host file left open keeps one.
size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class HostOwnersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  TempDir dir;
};

TEST_F(HostOwnersTest, ReadHostFileClosesTheFileOnEveryWayOut) {
  const std::string file = dir / "data.bin";
  WriteFile(file, "settings bytes");
  enum class Reader { Reads, Refuses, Raises };
  struct Case {
    const char* name;
    std::string path;
    Reader reader;
    bool ok;
    std::string read;
  };
  const Case cases[] = {
      {"read whole", file, Reader::Reads, true, "settings bytes"},
      {"reader answers false", file, Reader::Refuses, false, "settings bytes"},
      {"host raises while reading", file, Reader::Raises, false, ""},
      {"no such file", dir / "missing.bin", Reader::Reads, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = OpenDescriptors();
    std::string read;
    bool called = false;
    HostPath path(ASGetDefaultFileSys(), ToHostPath(ToWide(CStringA(c.path.c_str()))));
    ASSERT_TRUE(path);
    bool ok = ReadHostFile(path, [&](ASStm stm) {
      called = true;
      if (c.reader == Reader::Raises) ASRaise(genErrGeneral);
      char buffer[64];
      ASTArraySize got = ASStmRead(buffer, 1, sizeof buffer, stm);
      read.assign(buffer, static_cast<size_t>(got));
      return c.reader == Reader::Reads;
    });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(called, c.path == file);
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

TEST_F(HostOwnersTest, FileOwnerClosesOnceAndHandsOn) {
  const std::string file = dir / "f.txt";
  WriteFile(file, "x");
  HostPath path(ASGetDefaultFileSys(), ToHostPath(ToWide(CStringA(file.c_str()))));
  const size_t before = OpenDescriptors();
  ASFile opened = 0;
  ASSERT_EQ(ASFileSysOpenFile(ASGetDefaultFileSys(), path.get(), ASFILE_READ, &opened), 0);
  HostFile first(opened);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  HostFile second(std::move(first));
  EXPECT_FALSE(first);
  first.reset();  // holds nothing: closes nothing
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EXPECT_EQ(CloseHostFile(second), 0);
  EXPECT_FALSE(second);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(CloseHostFile(second), 0);  // nothing left to close
}

TEST_F(HostOwnersTest, PageContentIsGivenBackWhenTheHostRaises) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.CreateNew());
  ASFixedRect media{};
  media.right = 612 * fixedOne;
  media.top = 792 * fixedOne;
  CAcrobatPage page;
  ASSERT_TRUE(doc.CreatePage(page, -1, media));
  const ASExtensionID self = 0;
  bool raised = false;
  DURING
    HostPageContent content(page.GetPage(), self);
    ASSERT_TRUE(content);
    HostElement element(PDEContentCreate());
    ASRaise(genErrGeneral);
    HANDLER
    raised = true;
  END_HANDLER
  EXPECT_TRUE(raised);
  // Held by nobody now: one more acquire is the only holder, and its
  // release leaves none.
  PDPageAcquirePDEContent(page.GetPage(), self);
  EXPECT_EQ(PDPageReleasePDEContent(page.GetPage(), self), 0);

  // Two holders count separately; each gives back its own.
  HostPageContent outer(page.GetPage(), self);
  {
    HostPageContent inner(page.GetPage(), self);
    EXPECT_EQ(inner.get(), outer.get());
  }
  HostPageContent moved(std::move(outer));
  EXPECT_FALSE(outer);
  ASSERT_TRUE(moved);
  moved.reset();
  PDPageAcquirePDEContent(page.GetPage(), self);
  EXPECT_EQ(PDPageReleasePDEContent(page.GetPage(), self), 0);
}

}  // namespace
